// Writes the built-in data files (into the folder given first), the window pictures (into the
// folder given second) and, when a third folder and an application id are given, the desktop
// icons as <folder>/<n>x<n>/apps/<id>.png (the hicolor theme's layout); with a fifth folder
// also the sample source folder of a plug-in set into it. The output depends on nothing but
// this program and its fonts.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "data/IconArt.h"
#include "data/PaletteArt.h"
#include "data/SamplePlugin.h"
#include "data/ToolArt.h"
#include "data/WindowArt.h"
#include "picturefiles/Bitmap.h"

namespace {

void Write(const std::string& folder, const std::string& name, const QImage& image) {
    plm::WriteBitmapFile(folder + "/" + name, art::ToSurface(image));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: %s DAT_FOLDER ART_FOLDER [ICON_FOLDER APP_ID [SAMPLE_PLUGIN_FOLDER]]\n",
                     argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string dat = argv[1];
    const std::string pictures = argv[2];
    try {
        Write(dat, "plm.dat", art::RenderSkin());
        for (const art::ToolSetArt& set : art::BuiltinSets()) {
            Write(dat, set.page, art::RenderPage(set));
            for (size_t i = 0; i < set.tools.size(); ++i) {
                Write(dat, set.letter + std::to_string(i + 1) + ".dat",
                      art::RenderSheet(set.tools[i]));
            }
        }
        Write(pictures, "splash.bmp", art::RenderSplash());
        Write(pictures, "about.bmp", art::RenderAbout());
        Write(pictures, "thumb.bmp", art::RenderThumb());
        if (argc >= 5) {
            for (const int size : art::kIconSizes) {
                const QString folder = QString::fromLocal8Bit(argv[3]) +
                                       QStringLiteral("/%1x%1/apps").arg(size);
                const QString file =
                    folder + QLatin1Char('/') + QString::fromLocal8Bit(argv[4]) + ".png";
                if (!QDir().mkpath(folder) || !art::RenderIcon(size).save(file, "PNG")) {
                    throw std::runtime_error("cannot write " + file.toStdString());
                }
            }
        }
        if (argc == 6) art::WriteSamplePluginSource(argv[5]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
