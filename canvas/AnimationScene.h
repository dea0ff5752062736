#pragma once
// Everything the eight frames of the picture's animation are drawn from, taken on the GUI
// thread so that the frames can be drawn on another while the program goes on: a copy of the
// picture as opened, the recorded strokes, and the patterns they draw as the tool table hands
// them out (each variant's patterns in a surface of their own that no one changes, shared
// with the table while it holds them; the table itself is only asked on the GUI thread).
#include <map>
#include <utility>
#include <vector>

#include "canvas/StrokeRecord.h"
#include "platform/Rect.h"
#include "platform/Surface.h"
#include "toolsets/ToolTable.h"

class AnimationScene {
public:
    static constexpr int Frames = 8;

    AnimationScene(const ToolTable& tools, const plm::Surface& base,
                   std::vector<RecordedStroke> strokes);

    int Width() const { return base_.Width(); }
    int Height() const { return base_.Height(); }
    // Some stroke on the picture has an animated tool.
    bool Moves() const { return !moving_.Empty(); }
    // Outside this rectangle every frame is the same (empty when nothing moves).
    const plm::Rect& Moving() const { return moving_; }

    // Frame f (0…7) into out, sized to the picture: the picture as opened, then every stroke
    // in order with its animated tools moved on f frames. Frame 0 is the picture on screen.
    // Safe to call from several threads at once.
    void DrawFrame(int f, plm::Surface& out) const;

private:
    // Frame n of tool t as DrawToolFrame draws it, from the frame taken.
    void DrawTakenFrame(int t, int n, int o, plm::Surface& d, const plm::Rect& r) const;

    plm::Surface base_;
    std::vector<RecordedStroke> strokes_;
    plm::Rect moving_;
    std::vector<int> splitMasks_;
    // By (tool, pattern number); opacity is applied when drawing.
    std::map<std::pair<int, int>, ToolTable::Frame> frames_;
};
