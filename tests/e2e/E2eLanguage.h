#pragma once
// The interface's language a journey runs in. A journey that checks texts runs once per
// language (TEST_P over Languages()); the texts it expects come from the language's table
// here, written out for each language, never read from the program's translation.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Language {
    const char* name;      // the test's suffix
    const char* language;  // LANGUAGE the program starts with (LC_ALL is C.UTF-8)
    // Window titles.
    const char* about;
    const char* warning;
    const char* confirm;
    const char* ending;
    const char* openTitle;
    const char* saveTitle;
    const char* replaceTitle;  // the question before a save over a file
    // What the caption names in place of a file.
    const char* clipboard;
    // The splash's progress.
    const char* loadingBuiltin;
    const char* loadingPlugin;  // followed by the description's name
    const char* pluginsLoaded;
    // Messages.
    const char* notFound;  // %1: the path
    const char* unreadable;
    // The question before unsaved strokes are left, and the buttons of a question.
    const char* saveQuestion;
    const char* yes;
    const char* no;
    const char* cancel;
    // What --make-plugin says of a set it made that becomes the palette's third page (of at
    // most eight); %1: its description file.
    const char* madeSetIsPage3;
};

extern const Language kJapanese;
extern const Language kEnglish;
// Both, Japanese first.
std::vector<const Language*> Languages();
// The test name's suffix for a language.
std::string LanguageName(const Language* language);
// How a test's parameter is printed: its name.
void PrintTo(const Language* language, std::ostream* os);

// From now on in this test process: programs started (the program, the text references)
// speak this language, and the journeys' helpers expect its texts.
void UseLanguage(const Language& language);
// The language in use; Japanese unless a journey chose another.
const Language& CurrentLanguage();

// A journey's fixture for running it once per language: the programs it starts speak the
// parameter's language, t holds the texts expected in it, and the journeys after it in the
// same process are back in Japanese.
class InLanguage : public ::testing::TestWithParam<const Language*> {
protected:
    void SetUp() override { UseLanguage(*GetParam()); }
    void TearDown() override { UseLanguage(kJapanese); }
    const Language& t = *GetParam();
};

// The instantiation's test names: the language's name.
struct LanguageTestName {
    std::string operator()(const ::testing::TestParamInfo<const Language*>& info) const {
        return LanguageName(info.param);
    }
};

// text with its %1 replaced by arg.
std::string Fill(const char* text, const std::string& arg);

}  // namespace e2e
