#pragma once
// Texts a user reads, from code without Qt (the readers and writers, the error sentences, the
// plug-in checker). The Japanese source goes through the translator the program installs at
// start, which gives it in the interface's language; without one it stays as written (the fuzz
// build, the library tests).
//
// lupdate reads TranslateText as QCoreApplication::translate (its -tr-function-alias
// translate+=TranslateText), so these texts are in the .ts with the Qt ones.
#include <initializer_list>
#include <string>

namespace plm {

// Context and Japanese source (UTF-8) -> the text to show (UTF-8).
using TextTranslator = std::string (*)(const char* context, const char* source);

// Installed once at start, before any other thread runs; nullptr removes it.
void SetTextTranslator(TextTranslator translator);

// The source in the interface's language.
std::string TranslateText(const char* context, const char* source);

// The text with %1 to %9 replaced by the arguments in order (a translation may move them).
std::string FillText(const std::string& text, std::initializer_list<std::string> args);

}  // namespace plm
