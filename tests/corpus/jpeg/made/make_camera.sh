#!/usr/bin/env bash
# Makes camera_mm.jpg and camera_ii.jpg: testorig.jpg's pixels with what a camera or phone
# writes beside them (exiftool, libimage-exiftool-perl; the profile by camera_icc.py).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert ../libjpeg-turbo/testorig.jpg -resize 40x26 "$work/thumb.jpg"
/usr/bin/python3 camera_icc.py >"$work/big.icc"
tags=(-Make=PorumeraCam "-Model=PC-1 Test" "-Software=porumera fixture"
      "-DateTimeOriginal=2026:12:20 14:30:15" "-CreateDate=2026:12:20 14:30:15"
      "-ModifyDate=2026:12:20 14:31:00" -SubSecTimeOriginal=250 -OffsetTimeOriginal=+09:00
      -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -FocalLength=4.2 -ExifImageWidth=227
      -ExifImageHeight=149 -Artist=テスト "-ImageDescription=Tokyo Tower"
      -GPSLatitude=35.658581 -GPSLatitudeRef=N -GPSLongitude=139.745433 -GPSLongitudeRef=E
      -GPSAltitude=40.5 -GPSAltitudeRef=0 -GPSTimeStamp=05:30:15 -GPSDateStamp=2026:12:20
      -InteropIndex=R98 "-ThumbnailImage<=$work/thumb.jpg")
# Big-endian, turned a quarter clockwise, a 66 KB profile in two APP2 chunks.
exiftool -q -o camera_mm.jpg -ExifByteOrder=MM -Orientation#=6 "${tags[@]}" \
  "-ICC_Profile<=$work/big.icc" ../libjpeg-turbo/testorig.jpg
# Little-endian, turned a quarter anticlockwise, sRGB in one chunk.
exiftool -q -o camera_ii.jpg -ExifByteOrder=II -Orientation#=8 "${tags[@]}" \
  "-ICC_Profile<=/usr/share/color/icc/ghostscript/srgb.icc" ../libjpeg-turbo/testorig.jpg
