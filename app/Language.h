#pragma once
// The interface's language: Japanese, the language the texts are written in, for a Japanese
// locale, and English for any other. The choice follows gettext's rules for messages, so
// `LANGUAGE=en` or `LC_MESSAGES=C` work as a user expects from other programs.
#include <QString>

#include <string>

class QCoreApplication;

enum class UiLanguage { Japanese, English };

// The variables the choice reads; an unset variable is "".
struct LocaleEnvironment {
    std::string Language;    // LANGUAGE: a list of languages, "ja:en"
    std::string LcAll;       // LC_ALL
    std::string LcMessages;  // LC_MESSAGES
    std::string Lang;        // LANG
};

// The messages locale is the first set of LC_ALL, LC_MESSAGES and LANG. Unless it is C or
// POSIX (or unset; C.UTF-8 is not C), LANGUAGE's list is read first: its first Japanese or English entry
// decides. Otherwise the messages locale's own language does: Japanese for "ja", else English.
UiLanguage ChooseUiLanguage(const LocaleEnvironment& env);

// The process's own environment.
LocaleEnvironment ProcessLocaleEnvironment();

// Installs the language in the application object: the program's translation (none for
// Japanese), Qt's own Japanese texts for Japanese (standard buttons, file dialogs), the default
// locale (dates and numbers in dialogs), and the translator of the texts from code without Qt.
void InstallUiLanguage(QCoreApplication& app, UiLanguage language);
