#!/usr/bin/env bash
# Screenshots of every wizard page for review: runs the GUI tests (which drive the wizards page
# by page) on a virtual X server, with MW_WIZARD_SCREENSHOTS set, so that every page the wizard
# shows is saved as "<program>-<nn>-page<id>.png".
#
#   scripts/wizard-screenshots.sh [BUILD] [OUTDIR] [LABEL-REGEX]
#
# Defaults: build, out/screenshots, "gui|wizard". Needs xvfb-run (package xvfb) and xauth.
set -euo pipefail
build=${1:-build}
out=${2:-out/screenshots}
labels=${3:-gui|wizard}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The test programs of those labels, as CTest knows them.
mapfile -t programs < <(ctest --test-dir "$build" -N -L "$labels" --show-only=json-v1 |
    python3 -c 'import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    if cmd:
        print(cmd[0])')
[ ${#programs[@]} -gt 0 ] || { echo "no GUI tests found in $build" >&2; exit 1; }

status=0
for p in "${programs[@]}"; do
    echo "== $(basename "$p")"
    # Each test program names its own screenshots; a real X server (xcb) draws them.
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb MW_WIZARD_SCREENSHOTS="$out" \
        timeout 300 "$p" >"$out/$(basename "$p").log" 2>&1 || { echo "   failed (see $out/$(basename "$p").log)"; status=1; }
done
ls "$out"/*.png 2>/dev/null | sed 's/^/   /' || true
exit $status
