#pragma once
// Message boxes and the open/save dialogs behind one seam. The program uses QtPrompts; tests
// use a scripted one that answers and records what was shown.
#include <QString>
#include <QStringList>

class QWidget;

namespace plm {

enum class Answer { Ok, Yes, No, Cancel };

// The state a Windows common file dialog keeps between uses.
struct FileDialog {
    QString Title;
    // Windows form: "description|patterns|description|patterns…", patterns separated by ';'.
    QString Filter;
    int FilterIndex = 1;  // 1-based, as chosen last
    QString FileName;     // as chosen last; the dialog starts there
    bool IsSave = false;  // save dialogs neither ask before replacing nor add an extension
    // Open dialogs accept a typed name of a file that does not exist.

    // The descriptions, as the dialog shows them.
    QStringList Labels() const;
    // Qt name filters in the same order ("description (*.a *.b)"), which carry the patterns.
    QStringList NameFilters() const;
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // A message box with an OK button.
    virtual void Message(QWidget* parent, const QString& text, const QString& caption) = 0;
    // A message box with Yes, No and Cancel.
    virtual Answer YesNoCancel(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Runs the dialog; on confirmation updates dialog.FileName and FilterIndex and returns true.
    virtual bool RunFileDialog(QWidget* parent, FileDialog& dialog) = 0;
};

// The real message boxes and dialogs (Qt's own, with their Japanese translations).
class QtPrompts final : public Prompts {
public:
    void Message(QWidget* parent, const QString& text, const QString& caption) override;
    Answer YesNoCancel(QWidget* parent, const QString& text, const QString& caption) override;
    bool RunFileDialog(QWidget* parent, FileDialog& dialog) override;
};

}  // namespace plm
