#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the application icon's PNG sizes from its SVG (needs rsvg-convert, Debian librsvg2-bin).
set -e
cd "$(dirname "$0")/.."
for n in 16 32 48 64 128 256; do
  mkdir -p "icons/${n}x${n}"
  rsvg-convert -w "$n" -h "$n" org.veltrum.Veltrum.svg -o "icons/${n}x${n}/org.veltrum.Veltrum.png"
done
