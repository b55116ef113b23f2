#!/usr/bin/env bash
# Renders the application icon images (16, 32, 48 and 256 pixels) from resources/logo.svg:
# the logo on a dark rounded tile. The PNGs are committed; the build never runs this.
# Needs rsvg-convert (librsvg2-bin, installed by scripts/setup.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
logo="$here/resources/logo.svg"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The logo's drawing without its <?xml?> and <svg> wrapper.
body="$(sed -e '/<?xml/d' -e '/<svg/d' -e '/<\/svg>/d' "$logo")"

cat > "$tmp/icon.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" width="200" height="200" viewBox="0 0 200 200">
  <rect x="0" y="0" width="200" height="200" rx="40" fill="#1c1c1d"/>
  <g transform="translate(16 16) scale(0.84)">
$body
  </g>
</svg>
SVG

for size in 16 32 48 256; do
  rsvg-convert -w "$size" -h "$size" "$tmp/icon.svg" -o "$tmp/icon_$size.png"
  # Plain 8-bit RGBA without dates or text chunks, so a re-run gives the same bytes.
  convert "$tmp/icon_$size.png" -strip -define png:color-type=6 "PNG32:$here/resources/icon_$size.png"
done
echo "icons written to $here/resources"
