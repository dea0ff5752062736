/*
 * Classifies paths and completes file names by their text alone, with every extension test going
 * through LowerExtension, so the literals compared must be lower case and include the dot.
 */
#include "picturefiles/SaveExtension.h"

#include <algorithm>
#include <cctype>

std::string LowerExtension(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // A dot before the name belongs to a folder: "/a.b/c" has its dot at 2 and its name at 5,
    // giving "".
    if (dot == std::string::npos || dot < name) return {};
    std::string ext = path.substr(dot);
    // Bytes from 0x80 up pass unchanged, so UTF-8 sequences stay whole whatever the locale.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : c; });
    return ext;
}

bool IsJpegPath(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return ext == ".jpg" || ext == ".jpeg";
}

bool IsPngPath(const std::string& path) { return LowerExtension(path) == ".png"; }

bool IsWebpPath(const std::string& path) { return LowerExtension(path) == ".webp"; }

std::string CorrectSaveExtension(const std::string& fileName, int filterIndex) {
    const std::string ext = LowerExtension(fileName);
    switch (filterIndex) {
        case 1:
            // A different extension is kept, not replaced: "a.png" becomes "a.png.bmp".
            return ext == ".bmp" ? fileName : fileName + ".bmp";
        case 2:
            return ext == ".jpg" || ext == ".jpeg" ? fileName : fileName + ".jpg";
        case 3:
        // Still and animation filters share an extension here; AnimationFilterFormat tells them
        // apart, so both switches must number filters alike.
        case 6:
            return ext == ".png" ? fileName : fileName + ".png";
        case 4:
        case 5:
            return ext == ".webp" ? fileName : fileName + ".webp";
        case 7:
            return ext == ".gif" ? fileName : fileName + ".gif";
        default:
            return fileName;
    }
}

std::optional<AnimationFormat> AnimationFilterFormat(int filterIndex) {
    switch (filterIndex) {
        case 5:
            return AnimationFormat::WebP;
        case 6:
            return AnimationFormat::Png;
        case 7:
            return AnimationFormat::Gif;
        default:
            return std::nullopt;
    }
}
