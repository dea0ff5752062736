"""Decodes an animated WebP, PNG or GIF with PIL, frame by frame, for the tests.

anim_frames.py FILE OUTDIR writes OUTDIR/info.txt (format, size, loop, and each frame's
duration), OUTDIR/frame_N.rgb (each frame as composited by PIL, 8-bit RGB rows) and, for a
GIF, OUTDIR/palette.rgb (its global colour table).
"""
import sys

from PIL import Image


def main():
    path, out = sys.argv[1], sys.argv[2]
    im = Image.open(path)
    lines = ["format %s" % im.format, "size %d %d" % im.size]
    if im.format == "GIF":
        with open(out + "/palette.rgb", "wb") as f:
            f.write(bytes(im.getpalette()))
    frames = getattr(im, "n_frames", 1)
    lines.append("loop %d" % im.info.get("loop", -1))
    for n in range(frames):
        im.seek(n)
        rgb = im.convert("RGB")  # loads the frame, and with it its duration (WebP)
        lines.append("duration %d" % im.info.get("duration", 0))
        with open(out + "/frame_%d.rgb" % n, "wb") as f:
            f.write(rgb.tobytes())
    lines.append("frames %d" % frames)
    with open(out + "/info.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


main()
