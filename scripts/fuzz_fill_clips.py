#!/usr/bin/env python3
"""Random large pages of fills under clips through every agent, under limits on the address space.

    scripts/fuzz_fill_clips.py BUILD_DIR [--pages N] [--seed S] [--scale K] [--jobs J]
                               [--timeout SECONDS] [--limits KB,KB,...] [--out DIR]

Writes N one-page documents from seeds S, S+1, ... with testdata/fixtures/render_fill_clips.py
(pages up to 2000 x 14400 points, offset boxes, fills of stars, polygons, rectangles and curves
under clips of squares, stars, polygons and rectangles; fills of up to K times the fixture's
pieces, 25 by default) and converts each with ksxagent,
lmxagent and mrxagent of BUILD_DIR under each limit (as "ulimit -v"; 0 runs without one). A run
must end with 0 or 255 (the cannot-read message); a signal, another status or a run that
outlives the time limit is kept in DIR (default fuzz-fill-out) with its output. Prints a summary
line per limit; exit code 1 when anything was kept. Under AddressSanitizer give --limits 0 and
set ASAN_OPTIONS for its own limit (allocator_may_return_null=1:hard_rss_limit_mb=...).
"""
import argparse
import os
import resource
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "testdata"))
sys.path.insert(0, os.path.join(HERE, "..", "testdata", "fixtures"))

import render_fill_clips  # noqa: E402

LARGE = ((2384, 3370), (2000, 14400), (2000, 12048), (300, 9000), (3370, 4768))


def agents(build):
    return {
        "ksxagent": (os.path.join(build, "word", "agent", "ksxagent"),
                     lambda src, out: ["--src=" + src, "--dest=" + os.path.join(out, "out.doc")]),
        "lmxagent": (os.path.join(build, "html", "agent", "lmxagent"),
                     lambda src, out: ["--single", "--src=" + src,
                                       "--dest=" + os.path.join(out, "html")]),
        "mrxagent": (os.path.join(build, "text", "agent", "mrxagent"),
                     lambda src, out: ["--src=" + src, "--dest=" + os.path.join(out, "out.txt")]),
    }


def run(program, args, limit_kb, timeout):
    def limit():
        if limit_kb:
            size = limit_kb * 1024
            resource.setrlimit(resource.RLIMIT_AS, (size, size))
    try:
        p = subprocess.run([program] + args, capture_output=True, timeout=timeout,
                           preexec_fn=limit)
        return p.returncode, p.stdout + p.stderr
    except subprocess.TimeoutExpired:
        return "timeout", b""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--pages", type=int, default=40)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--scale", type=int, default=25)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--timeout", type=float, default=300)
    ap.add_argument("--limits", default="1048576,2000000")
    ap.add_argument("--out", default="fuzz-fill-out")
    opts = ap.parse_args()
    limits = [int(x) for x in opts.limits.split(",")]
    work = tempfile.mkdtemp(prefix="fuzz-fill-")
    inputs = []
    for n in range(opts.pages):
        path = os.path.join(work, "page-%d.pdf" % (opts.seed + n))
        render_fill_clips.random_document(path, opts.seed + n, 1, LARGE, opts.scale)
        inputs.append(path)
    kept = 0
    for limit_kb in limits:
        jobs = [(src, name, prog, make) for src in inputs
                for name, (prog, make) in agents(opts.build).items()]

        def one(job):
            src, name, prog, make = job
            out = tempfile.mkdtemp(dir=work)
            status, text = run(prog, make(src, out), limit_kb, opts.timeout)
            shutil.rmtree(out, ignore_errors=True)
            return src, name, status, text

        with ThreadPoolExecutor(opts.jobs) as pool:
            results = list(pool.map(one, jobs))
        counts = {}
        for src, name, status, text in results:
            counts[status] = counts.get(status, 0) + 1
            if status not in (0, 255):
                kept += 1
                os.makedirs(opts.out, exist_ok=True)
                base = "%s-%s-%s" % (os.path.basename(src)[:-4], name, limit_kb or "none")
                shutil.copy(src, os.path.join(opts.out, base + ".pdf"))
                with open(os.path.join(opts.out, base + ".txt"), "wb") as f:
                    f.write(("status %s\n" % status).encode() + text)
        print("limit %s KB: %d runs, statuses %s"
              % (limit_kb or "none", len(results),
                 ", ".join("%s: %d" % (k, v) for k, v in sorted(counts.items(), key=str))))
    shutil.rmtree(work, ignore_errors=True)
    return 1 if kept else 0


if __name__ == "__main__":
    sys.exit(main())
