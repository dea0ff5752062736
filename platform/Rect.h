/*
 * Holds a rectangle as four edges, half open so that width is right minus left and adjoining
 * rectangles share an edge but no point.
 */
#pragma once

namespace plm {

// Left and top inclusive, right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Negative when the edges are reversed, which Empty reports as empty.
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool Empty() const { return left >= right || top >= bottom; }
    constexpr bool Contains(int x, int y) const {
        return x >= left && x < right && y >= top && y < bottom;
    }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace plm
