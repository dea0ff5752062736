/*
 * Holds the expected interface texts of two languages, and the choice of the one in use. The
 * tables are filled by position, so each entry must keep the order of the fields of Language.
 * UseLanguage switches both sides together: the pointer behind CurrentLanguage, and this process's
 * environment, which programs started later can inherit.
 */
#include "tests/e2e/E2eLanguage.h"

#include <cstdlib>

namespace e2e {

const Language kJapanese = {
    "Japanese", "ja",
    "バージョン情報", "警告", "確認", "終了します", "画像ファイルを開く", "画像ファイルを保存する",
    "保存の確認", "(クリップボード)",
    "基本セット読み込み中", "プラグイン読み込み中 -\\", "プラグイン読込完了",
    "「%1」が見つかりません", "開けないファイル形式です",
    "編集中の画像を保存しますか", "はい(&Y)", "いいえ(&N)", "キャンセル",
    "「%1」: パレットの 3 ページ目に追加されます (最大 8 ページ)",
};

const Language kEnglish = {
    "English", "en",
    "About", "Warning", "Confirm", "Exiting", "Open a picture", "Save the picture",
    "Confirm save", "(Clipboard)",
    "Loading the basic sets", "Loading plug-in -\\", "Plug-ins loaded",
    "\"%1\" cannot be found", "This file format cannot be opened",
    "Save the picture you are editing?", "&Yes", "&No", "Cancel",
    "\"%1\": added as page 3 of the palette (at most 8 pages)",
};

namespace {
const Language* current = &kJapanese;
}

std::vector<const Language*> Languages() { return {&kJapanese, &kEnglish}; }

std::string LanguageName(const Language* language) { return language->name; }

void PrintTo(const Language* language, std::ostream* os) { *os << language->name; }

void UseLanguage(const Language& language) {
    current = &language;
    ::setenv("LANGUAGE", language.language, 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
}

const Language& CurrentLanguage() { return *current; }

// Replaces the first %1 only; a text without one comes back unchanged. Fill("\"%1\" cannot be
// found", "a.bmp") gives "a.bmp" in quotes, then cannot be found.
std::string Fill(const char* text, const std::string& arg) {
    std::string s = text;
    const size_t at = s.find("%1");
    if (at != std::string::npos) s.replace(at, 2, arg);
    return s;
}

}  // namespace e2e
