// The program's icon on its windows as the desktop reads it: _NET_WM_ICON, read by xprop, on
// the main window, the palette and the about box holds the desktop icons the package installs,
// pixel for pixel, and their class names the desktop entry.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/E2e.h"

namespace {

using e2e::Win;

// What xprop prints for a property of the window.
std::string Xprop(const e2e::XServer& x, const Win& w, const std::string& args) {
    const std::string command =
        "DISPLAY=" + x.DisplayName() + " xprop -id " + std::to_string(w.id) + " " + args;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, n);
    return out;
}

// _NET_WM_ICON's numbers as xprop prints them in decimal: width, height, then width × height
// ARGB values, for each size in turn.
std::vector<unsigned long> IconProperty(const e2e::XServer& x, const Win& w) {
    const std::string out = Xprop(x, w, "-f _NET_WM_ICON 32c _NET_WM_ICON");
    std::vector<unsigned long> values;
    const std::size_t eq = out.find(" = ");
    if (eq == std::string::npos) {
        ADD_FAILURE() << "xprop: " << out;
        return values;
    }
    std::istringstream in(out.substr(eq + 3));
    std::string item;
    while (std::getline(in, item, ',')) values.push_back(std::stoul(item));
    return values;
}

// Each size the property holds, as width → its ARGB values.
std::map<int, std::vector<unsigned long>> Icons(const std::vector<unsigned long>& p) {
    std::map<int, std::vector<unsigned long>> icons;
    for (std::size_t i = 0; i + 2 <= p.size();) {
        const std::size_t w = p[i], h = p[i + 1], count = w * h;
        if (w == 0 || h != w || i + 2 + count > p.size()) {
            ADD_FAILURE() << "a malformed icon at " << i;
            break;
        }
        icons[static_cast<int>(w)].assign(p.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                          p.begin() + static_cast<std::ptrdiff_t>(i + 2 + count));
        i += 2 + count;
    }
    return icons;
}

// The hicolor icon the package installs at that size, as ARGB values.
std::vector<unsigned long> ThemeIcon(int size) {
    const std::string path = e2e::BuildDir() + "/data/icons/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/org.example.porumera.png";
    const QImage image =
        QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.width(), size) << path;
    std::vector<unsigned long> values;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) values.push_back(image.pixel(x, y));
    }
    return values;
}

TEST(Icon, EveryWindowShowsTheProgramsIcon) {
    e2e::XServer x;
    e2e::ProgramFolder folder;
    folder.WritePlacement(0, 0, 480, 320, 620, 400);
    folder.WriteFile("pic.bmp", e2e::EncodeBmp24(e2e::TestPicture(480, 320, 3)));
    e2e::Session s(x, folder, {folder.Path("pic.bmp")}, "ぽるめら - " + folder.Path("pic.bmp"));
    x.ContextMenuItem(s.Main(), 'a', 240, 160);
    const Win about = x.WaitWindow("バージョン情報");
    const struct {
        const char* name;
        Win w;
    } windows[] = {{"main", s.Main()}, {"palette", s.Palette()}, {"about", about}};
    for (const auto& win : windows) {
        SCOPED_TRACE(win.name);
        const std::map<int, std::vector<unsigned long>> icons = Icons(IconProperty(x, win.w));
        ASSERT_EQ(icons.size(), 5u);
        for (const int size : {16, 32, 48, 64, 128}) {
            SCOPED_TRACE(size);
            ASSERT_TRUE(icons.contains(size));
            EXPECT_EQ(icons.at(size), ThemeIcon(size));
        }
        // X11 desktops match the window to the entry (StartupWMClass=porumera) by its class.
        EXPECT_EQ(Xprop(x, win.w, "WM_CLASS"), "WM_CLASS(STRING) = \"porumera\", \"porumera\"\n");
    }
    x.Key("Escape");
    x.WaitGone("バージョン情報");
    EXPECT_EQ(s.Exit(), 0);
}

}  // namespace
