#!/usr/bin/env bash
# Converts the sample document with every agent that has been built.
set -euo pipefail
build=$1
out=$2
mkdir -p "$out"
sample="$build/testdata/sample.pdf"
[ -f "$sample" ] || { echo "no sample document at $sample" >&2; exit 1; }
echo "Sample document: $sample"
pdfinfo "$sample" | grep -E '^(Pages|Page size)'
ran=0
if [ -x "$build/text/agent/mrxagent" ]; then
    "$build/text/agent/mrxagent" --src="$sample" --dest="$out/sample.txt"
    echo "mrxagent -> $out/sample.txt"; ran=1
fi
if [ -x "$build/word/agent/ksxagent" ]; then
    for mode in 0 1 2; do
        "$build/word/agent/ksxagent" --src="$sample" --dest="$out/sample-mode$mode.doc" --mode=$mode
        echo "ksxagent --mode=$mode -> $out/sample-mode$mode.doc"
    done
    "$build/word/agent/ksxagent" --src="$sample" --dest="$out/sample.doc"
    echo "ksxagent (Optimized, the default) -> $out/sample.doc"
    ran=1
fi
if [ -x "$build/html/agent/lmxagent" ]; then
    "$build/html/agent/lmxagent" --src="$sample" --dest="$out/sample-html"
    echo "lmxagent -> $out/sample-html/index.html (frameset: open it through a web server)"
    # One HTML file: it names its page pictures as files beside it, so they go into $out too.
    single=$(mktemp -d)
    "$build/html/agent/lmxagent" --src="$sample" --dest="$single" --single
    mv "$single/index.html" "$out/sample-single.html"
    mv "$single"/page_*.jpg "$out/"
    rmdir "$single"
    echo "lmxagent --single -> $out/sample-single.html"
    ran=1
fi
[ $ran -eq 1 ] || echo "No agent is built yet."
