#pragma once
#include <optional>
#include <string>

#include "picturefiles/AnimationSave.h"

// The file name a confirmed save dialog leads to: the bitmap filter (1) appends ".bmp" unless
// the name already ends so, the JPEG filter (2) appends ".jpg" unless it ends in ".jpg" or
// ".jpeg", the PNG filter (3) appends ".png" unless it ends in ".png", the WebP filter (4)
// appends ".webp" unless it ends in ".webp"; the animation filters append ".webp" (5), ".png"
// (6) and ".gif" (7) in the same way; any other filter changes nothing. Extensions compare
// without regard to case.
std::string CorrectSaveExtension(const std::string& fileName, int filterIndex);

// The extension from the last '.' of the file-name part, lower-cased ("" when there is none).
std::string LowerExtension(const std::string& path);

// True when the path's extension is ".jpg" or ".jpeg" (any case): such files are written as JPEG.
bool IsJpegPath(const std::string& path);

// True when the path's extension is ".png" (any case): such files are written as PNG.
bool IsPngPath(const std::string& path);

// True when the path's extension is ".webp" (any case): such files are written as WebP.
bool IsWebpPath(const std::string& path);

// The animation the save dialog's filter writes (5 WebP, 6 PNG, 7 GIF), whatever the file is
// called; nothing for the still filters, whose format follows the extension.
std::optional<AnimationFormat> AnimationFilterFormat(int filterIndex);
