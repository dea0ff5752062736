#pragma once
// An animation file decoded by an independent decoder: PIL under Debian's /usr/bin/python3
// (libwebp's own animation decoder for WebP), and libwebp's webpmux for the frame table.
// PORUMERA_ANIM_FRAMES_PY names tests/support/anim_frames.py.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace testsupport {

struct DecodedAnimation {
    std::string format;
    int loop = -1;
    // One per 120 ms: a decoded frame lasting longer (a decoder may merge equal frames) is
    // repeated.
    std::vector<plm::Surface> frames;
    std::vector<int> durations;     // as decoded
    std::vector<uint32_t> palette;  // a GIF's global colours
};

// Runs a command; its standard output, or a failure.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        ADD_FAILURE() << "cannot run " << command;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    const int status = ::pclose(p);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Decodes file, with work files in dir.
inline DecodedAnimation DecodeWithPil(const std::string& file, const std::string& dir) {
    RunCommand("/usr/bin/python3 '" PORUMERA_ANIM_FRAMES_PY "' '" + file + "' '" + dir + "' 2>&1");
    DecodedAnimation d;
    std::ifstream info(dir + "/info.txt");
    int w = 0, h = 0;
    int index = 0;
    for (std::string line; std::getline(info, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "format") in >> d.format;
        if (key == "size") in >> w >> h;
        if (key == "loop") in >> d.loop;
        if (key != "duration") continue;
        int duration = 0;
        in >> duration;
        d.durations.push_back(duration);
        const std::vector<uint8_t> rgb = ReadBytes(dir + "/frame_" + std::to_string(index++) + ".rgb");
        EXPECT_EQ(rgb.size(), static_cast<size_t>(w) * h * 3);
        if (rgb.size() != static_cast<size_t>(w) * h * 3) break;
        plm::Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
                s.SetPixel(x, y, uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2]);
            }
        for (int k = 0; k < std::max(1, (duration + 60) / 120); ++k) d.frames.push_back(s);
    }
    const std::vector<uint8_t> palette = ReadBytes(dir + "/palette.rgb");
    for (size_t k = 0; k + 2 < palette.size(); k += 3)
        d.palette.push_back(uint32_t{palette[k]} << 16 | uint32_t{palette[k + 1]} << 8 | palette[k + 2]);
    return d;
}

inline int Distance2(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) {
        const int c = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
        d += c * c;
    }
    return d;
}

// Pixels of a GIF frame that are not a palette colour nearest to the reference pixel (squared
// RGB distance): within the palette's error, none is.
inline int64_t OffPalettePixels(const plm::Surface& decoded, const plm::Surface& reference,
                                const std::vector<uint32_t>& palette) {
    const std::set<uint32_t> colours(palette.begin(), palette.end());
    std::map<uint32_t, int> nearest;  // reference colour: its distance to the palette
    int64_t off = 0;
    for (int y = 0; y < reference.Height(); ++y)
        for (int x = 0; x < reference.Width(); ++x) {
            const uint32_t want = reference.Pixel(x, y);
            auto [it, fresh] = nearest.try_emplace(want, 1 << 30);
            if (fresh)
                for (uint32_t p : palette) it->second = std::min(it->second, Distance2(p, want));
            const uint32_t got = decoded.Pixel(x, y);
            if (!colours.count(got) || Distance2(got, want) > it->second) ++off;
        }
    return off;
}

}  // namespace testsupport
