#!/usr/bin/env bash
# Screenshots of every wizard page for review: runs the GUI tests (which drive the wizards page
# by page) on a virtual X server with a window manager, with MW_WIZARD_SCREENSHOTS set, so that
# every page a wizard shows is saved, with the window's frame and caption, as
# "<program>-s<session>-<nn>-page<id>.png": one picture per page shown, numbered per session
# (each run of a wizard inside one test program is a session of its own).
#
#   scripts/wizard-screenshots.sh [BUILD] [OUTDIR] [LABEL-REGEX]
#
# Defaults: build, out/screenshots, "gui|wizard". Needs xvfb-run (package xvfb), xauth and, for
# the frames, the window manager openbox (without it the pictures show the windows unframed).
set -euo pipefail
build=${1:-build}
out=${2:-out/screenshots}
labels=${3:-gui|wizard}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb xauth)" >&2; exit 1; }
command -v openbox >/dev/null || echo "openbox is missing: the pictures will have no frames" >&2
mkdir -p "$out"
out=$(cd "$out" && pwd)
# Pictures of an earlier run would mix with this one's.
rm -f "$out"/*-s[0-9]*-[0-9]*-page*.png

# The test programs of those labels, as CTest knows them.
mapfile -t programs < <(ctest --test-dir "$build" -N -L "$labels" --show-only=json-v1 |
    python3 -c 'import json, sys
for t in json.load(sys.stdin)["tests"]:
    cmd = t.get("command") or []
    if cmd:
        print(cmd[0])')
[ ${#programs[@]} -gt 0 ] || { echo "no GUI tests found in $build" >&2; exit 1; }

# Inside the X server: the window manager first (it frames the windows mapped after it is up),
# then the program on the xcb platform.
run_framed='
if command -v openbox >/dev/null; then
    openbox --sm-disable >/dev/null 2>&1 &
    wm=$!
    # Up once it has announced itself on the root window (at most about 5 s).
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
        sleep 0.1
    done
fi
status=0
env -u QT_QPA_PLATFORM QT_QPA_PLATFORM=xcb "$@" || status=$?
[ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
exit $status'

status=0
for p in "${programs[@]}"; do
    echo "== $(basename "$p")"
    xvfb-run -a -s "-screen 0 1280x1024x24" \
        env MW_WIZARD_SCREENSHOTS="$out" bash -c "$run_framed" framed \
        timeout 300 "$p" >"$out/$(basename "$p").log" 2>&1 || { echo "   failed (see $out/$(basename "$p").log)"; status=1; }
done
ls "$out"/*.png 2>/dev/null | sed 's/^/   /' || true
exit $status
