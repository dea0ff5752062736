#pragma once
// Prompts for tests: answers come from a script, and every message shown is recorded.
#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/qt/Prompts.h"

namespace plm::test {

struct Shown {
    QString text;
    QString caption;
    bool question = false;  // Yes/No/Cancel or Yes/No rather than OK
    bool cancel = false;    // the question offered Cancel
    QWidget* parent = nullptr;
};

class ScriptedPrompts final : public Prompts {
public:
    std::vector<Shown> shown;
    std::deque<Answer> answers;  // for YesNoCancel and YesNo, taken in order
    // For RunFileDialog, taken in order: return false to cancel, or set dialog.FileName /
    // FilterIndex and return true. Each call records the dialog as it was when run.
    std::deque<std::function<bool(FileDialog&)>> dialogs;
    std::vector<FileDialog> dialogsRun;

    void Message(QWidget* parent, const QString& text, const QString& caption) override {
        shown.push_back({text, caption, false, false, parent});
    }
    Answer YesNoCancel(QWidget* parent, const QString& text, const QString& caption) override {
        shown.push_back({text, caption, true, true, parent});
        return Next(text);
    }
    Answer YesNo(QWidget* parent, const QString& text, const QString& caption) override {
        shown.push_back({text, caption, true, false, parent});
        return Next(text);
    }
    bool RunFileDialog(QWidget*, FileDialog& dialog) override {
        dialogsRun.push_back(dialog);
        if (dialogs.empty()) throw std::logic_error("unscripted dialog");
        auto f = std::move(dialogs.front());
        dialogs.pop_front();
        return f(dialog);
    }

private:
    Answer Next(const QString& text) {
        if (answers.empty()) throw std::logic_error("unscripted question: " + text.toStdString());
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace plm::test
