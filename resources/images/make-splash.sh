#!/bin/sh
# Draws Splash.png with ImageMagick and the bundled monospace fonts.
set -e
here=$(cd "$(dirname "$0")" && pwd)
fonts="$here/../fonts"
hex=$(python3 -c 'import random
random.seed(7)
print("\n".join(" ".join("%02X" % random.randrange(256) for _ in range(16)) for _ in range(14)))')
convert -size 520x300 gradient:'#22303f'-'#142029' \
  \( -size 520x300 xc:none -font "$fonts/DejaVuSansMono.ttf" -pointsize 13 -fill '#ffffff0d' \
     -annotate +30+40 "$hex" \) -composite \
  -fill '#e8a33c' -draw "rectangle 40,118 46,186" \
  -font "$fonts/DejaVuSansMono-Bold.ttf" -pointsize 46 -fill '#f2f5f7' -annotate +62+160 'Orvo Editor' \
  -font "$fonts/DejaVuSansMono.ttf" -pointsize 15 -fill '#aab8c4' \
  -annotate +64+184 'Binary and text files, side by side' \
  -fill '#5a6b7a' -draw "rectangle 0,296 520,300" -fill '#e8a33c' -draw "rectangle 0,296 180,300" \
  -depth 8 -strip PNG24:"$here/Splash.png"
