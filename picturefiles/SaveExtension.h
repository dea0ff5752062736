#pragma once
#include <string>

// The file name a confirmed save dialog leads to: the bitmap filter (1) appends ".bmp" unless
// the name already ends so, the JPEG filter (2) appends ".jpg" unless it ends in ".jpg" or
// ".jpeg", the PNG filter (3) appends ".png" unless it ends in ".png", the WebP filter (4)
// appends ".webp" unless it ends in ".webp"; any other filter changes nothing. Extensions compare without regard to case.
std::string CorrectSaveExtension(const std::string& fileName, int filterIndex);

// The extension from the last '.' of the file-name part, lower-cased ("" when there is none).
std::string LowerExtension(const std::string& path);

// True when the path's extension is ".jpg" or ".jpeg" (any case): such files are written as JPEG.
bool IsJpegPath(const std::string& path);

// True when the path's extension is ".png" (any case): such files are written as PNG.
bool IsPngPath(const std::string& path);

// True when the path's extension is ".webp" (any case): such files are written as WebP.
bool IsWebpPath(const std::string& path);
