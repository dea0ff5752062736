#pragma once
// A label that looks and behaves like a link in a web page, in the colours of the user's
// browser settings: clicking it opens its caption (a web address, else an e-mail address, with
// the registered mail command or else the desktop's mail program).
#include <QColor>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

class QAction;
class QMenu;

// "r,g,b" (three integers 0..255 by the platform's integer conversion) as the colour value
// r | g << 8 | b << 16 | 0x02000000 (palette-relative RGB). Nothing for any other text.
std::optional<uint32_t> ParseColorText(std::string_view text);
// The painting colour of such a value (its low three bytes).
QColor ToQColor(uint32_t value);

// A registered command with its "%1" placeholder removed: a quoted "%1" loses the character
// before it too (normally a space), five characters in all; else a bare %1 and the character
// before it.
QString RemovePlaceholder(QString command);
// A command line split the way Windows splits one into a program and its arguments: the
// program path runs to the first blank unless quoted (then it may hold blanks); arguments
// follow the backslash and quote rules.
QStringList SplitCommandLine(const QString& command);

// A caption the label opens as a web address: one starting with "http://" or "https://", in
// any case.
bool IsWebAddress(const QString& caption);
// The mailto: address of a caption taken as an e-mail address: the caption itself when it
// starts with "mailto:" (any case), "mailto:" and the caption for a plain address (one '@'
// with text on both sides, no blank or ':'), empty for anything else.
QString MailtoAddress(const QString& caption);

class THTLabel : public QLabel {
    Q_OBJECT

public:
    // Settings shared by every label: the last created label's reading wins.
    struct Settings {
        uint32_t LinkColor;
        uint32_t HoverColor;
        uint32_t VisitedColor;
        bool HoverUnderline;  // "Use Anchor Hover Color" is "yes"
    };
    static const Settings& SharedSettings();

    explicit THTLabel(QWidget* parent = nullptr);

    // The desktop's URL opener; true when it succeeded. Replaced by tests.
    std::function<bool(const QUrl&)> UrlOpener;
    // Starts a program with arguments, without a shell; true when it started. Replaced by tests.
    std::function<bool(const QString& program, const QStringList& args)> RunCommand;

    QMenu* ContextMenu() const { return menu_; }
    QAction* OpenAction() const { return openAction_; }
    QAction* CopyAction() const { return copyAction_; }
    static bool Hovered();

    // Visited colour, the ordinary click, then opens the caption.
    void Click();
    void CopyCaption();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void RunRegistered(const std::optional<std::string>& command);

    QMenu* menu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    // The font's colour and style as painting leaves them (the style persists between paints).
    uint32_t fontColor_ = 0;
    bool underline_ = false;
    bool leftPressed_ = false;
};
