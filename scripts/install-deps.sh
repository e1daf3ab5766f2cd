#!/usr/bin/env bash
# Installs the Debian packages the project needs when they are missing (as root).
set -euo pipefail
here=$(dirname "$0")
mapfile -t wanted < <(grep -v '^#' "$here/debian-packages.txt" | tr -s ' \n' '\n' | grep -v '^$')
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
    echo "Run 'make deps' as root (or install: ${missing[*]})" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
