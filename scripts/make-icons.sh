#!/usr/bin/env bash
# Renders packaging/icons/vantrel.svg to the PNG sizes and the Windows .ico
# that are kept beside it. Run after changing the SVG.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/lib.sh"
install_packages librsvg2-bin imagemagick
cd "$root/packaging/icons"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" vantrel.svg -o "vantrel-$size.png"
done
convert vantrel-16.png vantrel-32.png vantrel-48.png vantrel-256.png vantrel.ico
