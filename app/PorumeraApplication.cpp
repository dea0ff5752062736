#include "app/PorumeraApplication.h"

#include <QFont>
#include <exception>
#include <new>

#include "platform/qt/Prompts.h"

QString ApplicationTitle() { return QStringLiteral("ぽるめら"); }

void ReportGeneralError(plm::Prompts& prompts, const char* what) {
    prompts.Message(nullptr, QString::fromUtf8(what), ApplicationTitle());
}

PorumeraApplication::PorumeraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PorumeraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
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
    return false;
}

void InstallUi(QApplication& app, UiLanguage language) {
    InstallUiLanguage(app, language);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL PGothic")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}
