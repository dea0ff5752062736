#pragma once
// A real start-up against a temporary AppDir holding a copy of the generated data files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

#include "about/TFormAbout.h"
#include "app/LocalPath.h"
#include "app/TMainForm.h"
#include "palette/TToolForm.h"
#include "picturefiles/Bitmap.h"
#include "tests/support/ScriptedPrompts.h"

class MainFormFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        appDir = dir.path() + "/";
        std::filesystem::copy(PORUMERA_BUILD_DIR "/dat", (dir.path() + "/dat").toStdString());
    }

    // Entry's order: splash, main window, palette, about box; then the loading sequence.
    void Start(const QString& fileName = {}, bool runLoading = true) {
        Start(LocalPath(fileName), runLoading);
    }
    // picture: the command line's bytes, whatever they are.
    void Start(const std::string& picture, bool runLoading = true) {
        auto splash = std::make_unique<TFormAbout>();
        splash->SetSplashMode(true);
        splashWatch = splash.get();
        main = std::make_unique<TMainForm>(appDir, picture, prompts);
        tool = std::make_unique<TToolForm>(prompts, main.get());
        about = std::make_unique<TFormAbout>(main.get());
        main->SetWindows(tool.get(), about.get(), std::move(splash));
        if (runLoading) main->FormShow();
    }

    void TearDown() override {
        about.reset();
        tool.reset();
        main.reset();
    }

    // A w×h bitmap whose pixel (x, y) is seed + x + 256·y, written into the AppDir.
    QString WritePicture(const QString& name, int w, int h, uint32_t seed = 0x102030) {
        plm::Surface s(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s.SetPixel(x, y, seed + static_cast<uint32_t>(x + 256 * y));
        const QString path = appDir + name;
        plm::WriteBitmapFile(path.toStdString(), s);
        return path;
    }

    // The dialog answer: choose this name with this filter.
    static std::function<bool(plm::FileDialog&)> Choose(const QString& name, int filter) {
        return [=](plm::FileDialog& d) {
            d.FileName = name;
            d.FilterIndex = filter;
            return true;
        };
    }
    static std::function<bool(plm::FileDialog&)> CancelDialog() {
        return [](plm::FileDialog&) { return false; };
    }
    // Release over the save button after pressing it: the palette runs its dialog.
    void ClickSaveButton() {
        tool->FormMouseMove(250, 98, tool->mapToGlobal(QPoint(250, 98)));
        tool->FormMouseDown(Qt::LeftButton, 250, 98);
        tool->FormMouseUp(Qt::LeftButton);
    }

    // One finished stroke with tool 6 (a single-frame stamp) at (x, y).
    void Stroke(int x, int y) {
        if (tool->PrimaryTool != 6) {
            tool->Page = 1;
            tool->SelectTool(6);
        }
        PaintCanvas& c = main->Canvas();
        c.DXDrawMouseDown(Qt::LeftButton, {}, x, y);
        c.DXDrawMouseUp(Qt::LeftButton, {}, x, y);
    }

    QTemporaryDir dir;
    QString appDir;
    plm::test::ScriptedPrompts prompts;
    TFormAbout* splashWatch = nullptr;
    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TToolForm> tool;
    std::unique_ptr<TFormAbout> about;
};
