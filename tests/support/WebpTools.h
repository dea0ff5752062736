#pragma once
// libwebp's own tools as the independent reference for WebP: pictures with alpha handed to
// cwebp, img2webp and webpmux as PAM files, and dwebp's decode read back from PAM. The
// tools' paths come from the build (CWEBP, DWEBP, WEBPMUX, IMG2WEBP).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace webptools {

// A picture with its alpha, as the tools read and write it (PAM, RGB_ALPHA).
struct Rgba {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;  // r, g, b, a per pixel
    const uint8_t* At(int x, int y) const {
        return &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
    }
};

// The picture's colours with an alpha that runs through every value when `alpha` is set.
inline Rgba WithAlpha(const plm::Surface& s, bool alpha) {
    Rgba out{s.Width(), s.Height(), {}};
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t v = s.Pixel(x, y);
            out.bytes.insert(out.bytes.end(),
                             {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                              static_cast<uint8_t>(v),
                              static_cast<uint8_t>(alpha ? (x * 7 + y * 13) % 256 : 255)});
        }
    }
    return out;
}

inline void WritePam(const std::string& path, const Rgba& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P7\nWIDTH " << p.width << "\nHEIGHT " << p.height
        << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    out.write(reinterpret_cast<const char*>(p.bytes.data()),
              static_cast<std::streamsize>(p.bytes.size()));
}

inline Rgba ReadPam(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    Rgba p;
    std::string line;
    while (std::getline(in, line) && line != "ENDHDR") {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "WIDTH") words >> p.width;
        if (key == "HEIGHT") words >> p.height;
    }
    p.bytes.resize(static_cast<std::size_t>(p.width) * p.height * 4);
    in.read(reinterpret_cast<char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    EXPECT_TRUE(in) << "dwebp wrote no picture to " << path;
    return p;
}

// Runs a tool's command line; a failure names it.
inline void Tool(const std::string& command) {
    ASSERT_EQ(std::system((command + " >/dev/null 2>&1").c_str()), 0) << command;
}

// dwebp's decode of a still file.
inline Rgba Dwebp(const std::string& webp) {
    Tool(std::string(DWEBP) + " " + webp + " -pam -o " + webp + ".pam");
    return ReadPam(webp + ".pam");
}

// Flattened over white, as a paint program shows it: (c·a + 255·(255 − a) + 127) div 255.
inline plm::Surface OverWhite(const Rgba& p) {
    plm::Surface out(p.width, p.height);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const uint8_t* s = p.At(x, y);
            const auto over = [a = unsigned{s[3]}](unsigned c) {
                return (c * a + 255 * (255 - a) + 127) / 255;
            };
            out.SetPixel(x, y, over(s[0]) << 16 | over(s[1]) << 8 | over(s[2]));
        }
    }
    return out;
}

}  // namespace webptools
