/*
 * Gives the program its icon, desktop name and font, and turns an exception that escapes an event
 * handler into a message box. Every such report goes through ReportGeneralError, by the prompts
 * set with SetPrompts or, while none are set, by real message boxes made on the spot.
 */
#include "app/PorumeraApplication.h"

#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <exception>
#include <new>

#include "platform/qt/Prompts.h"

QString ApplicationTitle() { return QStringLiteral("ぽるめら"); }

QIcon ProgramIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        // Read as PNG and nothing else: QIcon::addFile (and a reader left to find the format)
        // asks every image plug-in whether it reads the file, loading each at start-up.
        QImageReader reader(QStringLiteral(":/icons/%1x%1/apps/" PORUMERA_APP_ID ".png").arg(size),
                            "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        // A size that cannot be read is left out, and the icon is built from the others.
        if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

void SetProgramIdentity() {
    QGuiApplication::setDesktopFileName(QStringLiteral(PORUMERA_APP_ID));
    QGuiApplication::setWindowIcon(ProgramIcon());
}

void ReportGeneralError(plm::Prompts& prompts, const char* what) {
    // The text is read as UTF-8, which is why notify converts its translated messages with toUtf8
    // first. The box has no parent, as the failing handler may belong to any window.
    prompts.Message(nullptr, QString::fromUtf8(what), ApplicationTitle());
}

PorumeraApplication::PorumeraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PorumeraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it has to be caught before the general handler
        // to get its translated text instead of what().
        plm::QtPrompts fallback;
        const QByteArray text =
            QCoreApplication::translate("PorumeraApplication", "メモリが足りません。").toUtf8();
        ReportGeneralError(prompts_ ? *prompts_ : fallback, text.constData());
    } catch (const std::exception& e) {
        plm::QtPrompts fallback;
        ReportGeneralError(prompts_ ? *prompts_ : fallback, e.what());
    } catch (...) {
        plm::QtPrompts fallback;
        const QByteArray text =
            QCoreApplication::translate("PorumeraApplication", "予期しないエラーが起きました。")
                .toUtf8();
        ReportGeneralError(prompts_ ? *prompts_ : fallback, text.constData());
    }
    // Reached only after an exception: the event is reported as not handled and the event loop
    // carries on.
    return false;
}

void InstallUi(QApplication& app, UiLanguage language) {
    InstallUiLanguage(app, language);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL PGothic")});
    // A size in pixels, unlike one in points, does not change with the screen's resolution
    // setting.
    font.setPixelSize(12);
    QApplication::setFont(font);
}
