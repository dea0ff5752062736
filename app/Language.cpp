/*
 * Chooses the interface language from the locale variables and puts it into effect in Qt. The
 * choice depends on nothing but the four strings passed to it, so it can be made before an
 * application object exists. Installing needs that object, which becomes the translator's parent,
 * and ends by handing code without Qt a plain function that looks its texts up through the same
 * translators.
 */
#include "app/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdlib>
#include <string_view>

#include "platform/Translate.h"

namespace {

// "ja_JP.UTF-8@x" -> "ja".
std::string_view LanguagePart(std::string_view locale) {
    // Without any of the three characters the search gives npos and substr returns the whole
    // string, so a bare "ja" stays "ja".
    return locale.substr(0, locale.find_first_of("_.@"));
}

// As gettext: C.UTF-8 is not the C locale here, its characters are not ASCII alone.
bool IsCLocale(std::string_view locale) {
    return locale.empty() || locale == "C" || locale == "POSIX";
}

std::string Variable(const char* name) {
    const char* v = std::getenv(name);
    // getenv gives null for an unset variable, which std::string must not be built from; unset and
    // set to nothing thus look the same to ChooseUiLanguage.
    return v ? std::string(v) : std::string();
}

std::string TranslateWithQt(const char* context, const char* source) {
    return QCoreApplication::translate(context, source).toStdString();
}

}  // namespace

UiLanguage ChooseUiLanguage(const LocaleEnvironment& env) {
    const std::string& messages =
        !env.LcAll.empty() ? env.LcAll : !env.LcMessages.empty() ? env.LcMessages : env.Lang;
    if (!IsCLocale(messages)) {
        std::string_view list = env.Language;
        while (!list.empty()) {
            const size_t colon = list.find(':');
            // With "fr:en_GB:ja", "fr" is passed over and "en_GB" is cut to "en" and decides, so
            // "ja" is never reached.
            const std::string_view entry = LanguagePart(list.substr(0, colon));
            if (entry == "ja") return UiLanguage::Japanese;
            if (entry == "en") return UiLanguage::English;
            // After the last entry colon is npos, and npos + 1 would wrap to 0 and read the same
            // list for ever; the empty view ends the loop.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    return LanguagePart(messages) == "ja" ? UiLanguage::Japanese : UiLanguage::English;
}

LocaleEnvironment ProcessLocaleEnvironment() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

void InstallUiLanguage(QCoreApplication& app, UiLanguage language) {
    // Owned by the application object, which outlives every window.
    auto* translator = new QTranslator(&app);
    if (language == UiLanguage::Japanese) {
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"),
                             QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(translator);
        }
    } else {
        // English with the user's own conventions where the locale is English (en_GB), else
        // American English. Qt's own texts are English already.
        const QLocale system = QLocale::system();
        QLocale::setDefault(system.language() == QLocale::English
                                ? system
                                : QLocale(QLocale::English, QLocale::UnitedStates));
        if (translator->load(QStringLiteral(":/i18n/porumera_en.qm"))) {
            QCoreApplication::installTranslator(translator);
        }
    }
    plm::SetTextTranslator(&TranslateWithQt);
}
