#!/usr/bin/env python3
"""Mutation fuzzing of the engine and the page renderer, meant for a sanitizer build.

    scripts/fuzz_engine.py BUILD_DIR [--runs N] [--jobs J] [--seed S] [--timeout SECONDS]
                           [--out DIR]

Takes the generated fixtures of BUILD_DIR/testdata, writes N mutated copies (byte flips, cut
files, repeated or deeply nested tokens, deep calculator functions, long chains of
references) and runs each through BUILD_DIR/PDFR/pdfr-trace (every page) and
BUILD_DIR/PDFR/pdfr-render (page 1), each run with a time limit. A run that ends with a signal,
a sanitizer report or an exit code other than 0 or 1 is a crash, and a run that outlives the
limit a hang: the input is kept in DIR (default fuzz-out) with the tool's standard error.
Prints a summary; exit code 1 when anything was kept. Not part of the test suite: crashers it
finds become fixtures of their own.
"""
import argparse
import glob
import os
import random
import re
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

TOKENS = [b"[", b"<<", b"{", b"q ", b"Q ", b"BT ", b"ET ", b"(", b"/", b"R ", b"0 0 R ",
          b"1e309 ", b"-2147483649 ", b"99999999999999999999 ", b"stream\n", b"endobj\n"]


def mutate(data, rng):
    data = bytearray(data)
    for _ in range(rng.randint(1, 4)):
        kind = rng.randrange(8)
        pos = rng.randrange(max(len(data), 1))
        if kind == 0 and data:  # flip bytes
            for _ in range(rng.randint(1, 16)):
                data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1:  # cut the file
            data = data[:pos]
        elif kind == 2:  # a token repeated many times
            tok = rng.choice(TOKENS)
            data[pos:pos] = tok * rng.choice((10, 1000, 20000, 100000))
        elif kind == 3:  # a deep calculator function in place of a number
            depth = rng.choice((300, 5000, 100000))
            m = re.search(rb"\d+(\.\d+)?", bytes(data[pos:]))
            if m:
                a = pos + m.start()
                data[a:pos + m.end()] = b"{" * depth + b"}" * depth
        elif kind == 4:  # nested arrays and dictionaries
            depth = rng.choice((200, 600, 50000))
            data[pos:pos] = b"[" * depth + b"]" * depth if rng.random() < 0.5 else \
                b"<</A " * depth + b">>" * depth
        elif kind == 5:  # a chunk copied elsewhere
            a = rng.randrange(max(len(data), 1))
            chunk = data[a:a + rng.randint(1, 400)]
            data[pos:pos] = chunk
        elif kind == 6:  # object numbers changed: references to elsewhere or themselves
            refs = list(re.finditer(rb"(\d+) 0 R", bytes(data)))
            if refs:
                m = rng.choice(refs)
                data[m.start(1):m.end(1)] = str(rng.randrange(1, 40)).encode()
        else:  # a name of a known key swapped
            for a, b in ((b"/Length", b"/Lengt"), (b"/Type", b"/FunctionType 4 /Type"),
                         (b"/Width", b"/Width 2147483647 /W"), (b"/DeviceRGB", b"/Pattern")):
                if rng.random() < 0.3:
                    data = bytearray(bytes(data).replace(a, b, 1))
    return bytes(data)


def run_one(args, tools, path, index, out):
    kept = []
    for name, cmd in tools:
        try:
            p = subprocess.run(cmd(path), capture_output=True, timeout=args.timeout,
                               env=dict(os.environ, QT_QPA_PLATFORM="offscreen",
                                        ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"))
            bad = p.returncode not in (0, 1) or b"runtime error" in p.stderr or \
                b"Sanitizer" in p.stderr
            why = "exit %d" % p.returncode if bad else None
            err = p.stderr
        except subprocess.TimeoutExpired:
            why, err = "hang", b""
        if why:
            dest = os.path.join(out, "%s-%05d" % (name, index))
            with open(dest + ".pdf", "wb") as f, open(path, "rb") as src:
                f.write(src.read())
            with open(dest + ".txt", "wb") as f:
                f.write(why.encode() + b"\n" + err[-20000:])
            kept.append((name, why))
    return kept


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--runs", type=int, default=3000)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=20)
    ap.add_argument("--out", default="fuzz-out")
    args = ap.parse_args()
    seeds = sorted(glob.glob(os.path.join(args.build, "testdata", "*.pdf")))
    seeds = [s for s in seeds if os.path.getsize(s) < 200000]
    if not seeds:
        sys.exit("no fixtures in %s/testdata" % args.build)
    trace = os.path.join(args.build, "PDFR", "pdfr-trace")
    render = os.path.join(args.build, "PDFR", "pdfr-render")
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="fuzz-")
    tools = [("trace", lambda p: [trace, p, "--no-links"]),
             ("render", lambda p: [render, p, "1", p + ".jpg"])]
    inputs = []
    for i in range(args.runs):
        src = rng.choice(seeds)
        with open(src, "rb") as f:
            data = mutate(f.read(), rng)
        path = os.path.join(work, "m%05d.pdf" % i)
        with open(path, "wb") as f:
            f.write(data)
        inputs.append((i, path))
    kept = []
    with ThreadPoolExecutor(args.jobs) as pool:
        for found in pool.map(lambda t: run_one(args, tools, t[1], t[0], args.out), inputs):
            kept.extend(found)
    for _, path in inputs:
        for p in (path, path + ".jpg"):
            if os.path.exists(p):
                os.remove(p)
    os.rmdir(work)
    print("%d mutated files, %d tool runs, %d kept in %s" % (len(inputs), 2 * len(inputs),
                                                              len(kept), args.out))
    for name, why in kept:
        print("  %s: %s" % (name, why))
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main())
