#pragma once
// Message boxes and the open/save dialogs behind one seam. The program uses QtPrompts; tests
// use a scripted one that answers and records what was shown.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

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
    // A message box with Yes and No; No is the default, and closing the box answers No.
    virtual Answer YesNo(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Runs the dialog; on confirmation updates dialog.FileName and FilterIndex and returns true.
    virtual bool RunFileDialog(QWidget* parent, FileDialog& dialog) = 0;
};

// The real message boxes and dialogs (Qt's own, with their Japanese translations).
// The file dialogs list any folder without reading a file in it (a named pipe or /proc/kmsg
// would never answer), and never start in a pseudo file system such as /proc.
class QtPrompts final : public Prompts {
public:
    void Message(QWidget* parent, const QString& text, const QString& caption) override;
    Answer YesNoCancel(QWidget* parent, const QString& text, const QString& caption) override;
    Answer YesNo(QWidget* parent, const QString& text, const QString& caption) override;
    bool RunFileDialog(QWidget* parent, FileDialog& dialog) override;

    // A message box asked for without a parent (the general error report, say) is centred
    // on this window while it is shown.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

private:
    QWidget* Owner(QWidget* parent) const;

    QPointer<QWidget> mainWindow_;
};

// The folder a file dialog starts in for a file name: the name's folder when it exists and
// is an ordinary one, else the user's Pictures folder (XDG_PICTURES_DIR) when it exists and
// is not the home folder itself, else the home folder. A folder of the kernel's own file
// systems (/proc, /sys, /dev and the like) is never one to start in: its files are not
// pictures, and some of them block whoever reads them.
QString DialogStartFolder(const QString& fileName);

}  // namespace plm
