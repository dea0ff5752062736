#pragma once
#include "platform/Rect.h"
#include "platform/Surface.h"
#include "toolsets/ToolTable.h"

// Draws frame n of tool t into d over r at opacity o: the subtractive pass (pattern n + 8 at o
// when the tool has separate subtractive patterns, else pattern n at o − 1), then the additive
// pass of pattern n at o.
void DrawToolFrame(const ToolTable& tools, int t, int n, plm::Surface& d, const plm::Rect& r,
                   int o);

// Frame n of tool t has a pattern on its sheet for one pass at least: drawing it can change a
// pixel.
bool ToolFrameDraws(const ToolTable& tools, int t, int n);

// The subtractive pass's alpha at opacity o: o with separate subtractive patterns, else o − 1.
int SubtractiveAlpha(int splitMasks, int o);
