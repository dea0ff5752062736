#pragma once
// A label that looks and behaves like a link in a web page, in a browser's usual link colours:
// clicking it opens its caption through the desktop (a web address, else an e-mail address in
// the desktop's mail program).
#include <QColor>
#include <QLabel>
#include <QString>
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
    // The link's colours and whether hovering underlines it.
    struct Settings {
        uint32_t LinkColor;
        uint32_t HoverColor;
        uint32_t VisitedColor;
        bool HoverUnderline;  // underlined only while hovered
    };
    const Settings& LinkSettings() const { return settings_; }

    explicit THTLabel(QWidget* parent = nullptr);

    // The desktop's URL opener; true when it succeeded. Replaced by tests.
    std::function<bool(const QUrl&)> UrlOpener;

    QMenu* ContextMenu() const { return menu_; }
    QAction* OpenAction() const { return openAction_; }
    QAction* CopyAction() const { return copyAction_; }
    bool Hovered() const { return hovered_; }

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
    QMenu* menu_ = nullptr;
    QAction* openAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    Settings settings_;
    // The pointer is over the label.
    bool hovered_ = false;
    // The font's colour and style as painting leaves them (the style persists between paints).
    uint32_t fontColor_ = 0;
    bool underline_ = false;
    bool leftPressed_ = false;
};
