/*
 * Keeps the table of the two built-in tool sets and turns its entries into pixels. RenderPattern
 * calls a tool's draw function for one variant and frame, and RenderSheet tiles those cells into
 * one image. A tool's animated flag alone decides the sheet's layout.
 */
#include "data/ToolArt.h"

namespace art {

// Built on the first call and kept, so the reference stays valid. Callers pick tools by position,
// so reordering entries changes what they get.
const std::array<ToolSetArt, 2>& BuiltinSets() {
    static const std::array<ToolSetArt, 2> sets{{
        {QStringLiteral("きらめきアニメ"),
         "a0.dat",
         "a",
         {{{"firework", true, DrawFirework},
           {"twinkle", true, DrawTwinkle},
           {"swirl", true, DrawSwirl},
           {"bloom", true, DrawBloom},
           {"falling", true, DrawFalling},
           {"bubbles", true, DrawBubbles}}}},
        {QStringLiteral("スタンプ"),
         "b0.dat",
         "b",
         {{{"star", false, DrawStar},
           {"heart", false, DrawHeart},
           {"flower", false, DrawFlower},
           {"snowflake", false, DrawSnowflake},
           {"note", false, DrawNote},
           {"moon", false, DrawMoon}}}},
    }};
    return sets;
}

QImage RenderPattern(const ToolArt& tool, int v, int f) {
    QImage img = BlackImage(kPattern, kPattern);
    {
        // The painter's scope ends before the borders are blackened, as that step edits the same
        // image.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        tool.draw(p, Schemes()[static_cast<size_t>(v)], v, f);
    }
    // A glow may reach the edge; the edge stays black so neighbours never bleed in.
    BlackenCellBorders(img, kPattern, kPattern, 2);
    return img;
}

QImage RenderSheet(const ToolArt& tool) {
    const int frames = tool.animated ? kFrames : 1;
    const int columns = tool.animated ? kFrames : kVariants;
    const int rows = tool.animated ? kVariants : 1;
    QImage sheet = BlackImage(columns * kPattern, rows * kPattern);
    QPainter p(&sheet);
    for (int v = 0; v < kVariants; ++v) {
        for (int f = 0; f < frames; ++f) {
            // Animated, v 2 and f 3 give k 19: column 3, row 2. Single-frame, v 5 gives column 5,
            // row 0.
            const int k = tool.animated ? v * kFrames + f : v;
            p.drawImage((k % columns) * kPattern, (k / columns) * kPattern,
                        RenderPattern(tool, v, f));
        }
    }
    return sheet;
}

}  // namespace art
