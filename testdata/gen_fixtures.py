#!/usr/bin/env python3
"""Writes every fixture PDF into the folder given as the only argument.

Each module in fixtures/ defines generate(outdir): it writes its own files (named for the one
behaviour they show) with the helpers of pdfgen. Modules run in name order.
"""

import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_fixtures.py OUTDIR")
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    folder = os.path.join(HERE, "fixtures")
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".py") or name.startswith("_"):
            continue
        spec = importlib.util.spec_from_file_location("fixtures_" + name[:-3],
                                                      os.path.join(folder, name))
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        module.generate(outdir)


if __name__ == "__main__":
    main()
