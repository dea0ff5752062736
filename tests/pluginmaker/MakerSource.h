#pragma once
// Source folders for the maker's tests, made with Qt's own PNG writer, and a run of the maker
// on them as the command line runs it.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pluginmaker/PluginMaker.h"

namespace makertest {

namespace fs = std::filesystem;

// A distinct opaque colour for each picture: variant v (1..8), frame f (1..8), s for the
// subtractive folder.
inline uint32_t Colour(int v, int f, bool s = false) {
    return static_cast<uint32_t>(v * 30) << 16 | static_cast<uint32_t>(f * 30) << 8 | (s ? 0xC0 : 0x40);
}

class Source {
public:
    explicit Source(fs::path root) : root_(std::move(root)) {
        fs::create_directories(root_);
        Text("title.txt", "テスト\n");
        Text("size.txt", "16 16\n");
    }
    void Text(const std::string& rel, const std::string& text) const {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    void Picture(const std::string& rel, const QImage& image) const {
        fs::create_directories((root_ / rel).parent_path());
        ASSERT_TRUE(image.save(QString::fromStdString((root_ / rel).string()), "PNG")) << rel;
    }
    void Solid(const std::string& rel, uint32_t colour, int w = 16, int h = 16) const {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor::fromRgb(0xFF000000u | colour));
        Picture(rel, image);
    }
    // tool<t>/variant1.png … variant<n>.png
    void Single(int t, int n, const std::string& sub = "") const {
        for (int v = 1; v <= n; ++v) {
            Solid("tool" + std::to_string(t) + sub + "/variant" + std::to_string(v) + ".png",
                  Colour(v, 0, !sub.empty()));
        }
    }
    // tool<t>/variant<v>/frame1.png … frame<n>.png
    void Animated(int t, int v, int n, const std::string& sub = "") const {
        for (int f = 1; f <= n; ++f) {
            Solid("tool" + std::to_string(t) + sub + "/variant" + std::to_string(v) + "/frame" +
                      std::to_string(f) + ".png",
                  Colour(v, f, !sub.empty()));
        }
    }
    std::string Path() const { return root_.string(); }

private:
    fs::path root_;
};

struct MakerRun {
    int status;
    std::string out, err;
};

// startup: the folders start-up reads; the last is the default output.
inline MakerRun Make(const std::vector<std::string>& args,
              const std::vector<PluginFolder>& startup = {{"/nonexistent", false}}) {
    std::ostringstream out, err;
    const int status = RunPluginMaker(args, startup, out, err);
    return {status, out.str(), err.str()};
}

// Every tool kind, and the repetition rules, at 16 × 16 patterns.
inline void FullSource(const Source& s) {
    s.Single(1, 8);                             // single frame, all variants
    s.Single(2, 1);                             // single frame, variant 1 for all
    s.Single(2, 2, "/subtractive");             // subtractive: 1, 2, then variant 1 again
    for (int v = 1; v <= 8; ++v) s.Animated(3, v, 8);  // animated, every frame
    s.Animated(4, 1, 3);                        // frames 4..8 repeat frame 3
    s.Animated(4, 3, 8);                        // variant 2 missing: repeats variant 1
    s.Animated(4, 8, 2, "/subtractive");        // variant 8's subtractive frames
    s.Single(5, 8);
    s.Single(6, 8);
}


}  // namespace makertest
