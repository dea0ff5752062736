/*
 * Draws a clickable caption and hands it to the desktop. The enter and leave events only set a
 * flag and ask for a repaint; paintEvent then turns that flag and the settings into a colour and
 * an underline. A left click and the menu's open action both end in Click, which emits clicked and
 * passes UrlOpener a web address or a mailto: address built from the caption.
 */
#include "about/THTLabel.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "platform/IniFile.h"

namespace {

// The constructor dereferences the parsed result of these three texts without a check, so each
// must stay a valid "r,g,b".
constexpr const char* kLinkColor = "0,0,255";
constexpr const char* kHoverColor = "255,0,0";
constexpr const char* kVisitedColor = "255,0,255";

}  // namespace

// Each round ORs one number in, 8 bits higher than the last: "255,0,255" gives 0x02FF00FF.
std::optional<uint32_t> ParseColorText(std::string_view text) {
    uint32_t value = 0x02000000u;
    int shift = 0;
    size_t start = 0;
    for (int part = 0; part < 3; ++part) {
        const size_t comma = text.find(',', start);
        // The first two numbers must be followed by a comma and the third must not: "1,2" fails in
        // the second round, "1,2,3,4" in the third.
        if ((part < 2) != (comma != std::string_view::npos)) return std::nullopt;
        const std::string_view piece = text.substr(start, comma == std::string_view::npos
                                                              ? std::string_view::npos
                                                              : comma - start);
        // Two different defaults tell a number from a text that is none.
        const int n = plm::StrToIntDef(piece, -1);
        if (n != plm::StrToIntDef(piece, -2) || n < 0 || n > 255) return std::nullopt;
        value |= static_cast<uint32_t>(n) << shift;
        shift += 8;
        start = comma + 1;
    }
    return value;
}

QColor ToQColor(uint32_t value) {
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

bool IsWebAddress(const QString& caption) {
    return caption.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           caption.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString MailtoAddress(const QString& caption) {
    if (caption.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)) return caption;
    const qsizetype at = caption.indexOf(QLatin1Char('@'));
    // No '@' gives -1 and "@b" gives 0, both refused by at > 0; "a@" has its '@' at the last index
    // and fails the second test.
    const bool address = at > 0 && at < caption.size() - 1 &&
                         caption.indexOf(QLatin1Char('@'), at + 1) < 0 &&
                         !caption.contains(QLatin1Char(' ')) && !caption.contains(QLatin1Char(':'));
    return address ? QStringLiteral("mailto:") + caption : QString();
}

THTLabel::THTLabel(QWidget* parent)
    : QLabel(parent),
      settings_{*ParseColorText(kLinkColor), *ParseColorText(kHoverColor),
                *ParseColorText(kVisitedColor), false} {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    fontColor_ = settings_.LinkColor;
    underline_ = font().underline();

    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    menu_ = new QMenu(this);
    openAction_ = menu_->addAction(tr("開く(&O)"));
    copyAction_ = menu_->addAction(tr("コピー(&C)"));
    menu_->setDefaultAction(openAction_);
    connect(openAction_, &QAction::triggered, this, [this] { Click(); });
    connect(copyAction_, &QAction::triggered, this, [this] { CopyCaption(); });
}

void THTLabel::CopyCaption() { QGuiApplication::clipboard()->setText(text()); }

void THTLabel::Click() {
    fontColor_ = settings_.VisitedColor;
    emit clicked();
    // Read after the signal, so a directly connected slot that changes the caption also changes
    // what is opened.
    const QString caption = text();
    if (IsWebAddress(caption)) {
        if (UrlOpener) UrlOpener(QUrl(caption));
        return;
    }
    // The desktop's URL opener starts the mail program, as it opens web addresses.
    const QString mailto = MailtoAddress(caption);
    if (!mailto.isEmpty() && UrlOpener) UrlOpener(QUrl(mailto));
}

// With HoverUnderline off, the resting state is underlined and hovering leaves underline_ as it
// was; with it on, only hovering underlines.
void THTLabel::paintEvent(QPaintEvent*) {
    if (hovered_) {
        fontColor_ = settings_.HoverColor;
        if (settings_.HoverUnderline) underline_ = true;
    } else {
        fontColor_ = settings_.LinkColor;
        underline_ = !settings_.HoverUnderline;
    }
    QPainter painter(this);
    // A copy: calling setFont on the label here would raise a font change during painting.
    QFont f = font();
    f.setUnderline(underline_);
    painter.setFont(f);
    painter.setPen(ToQColor(fontColor_));
    // QLabel's own painting is not called, so the frame has to be drawn here.
    drawFrame(&painter);
    painter.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

void THTLabel::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QLabel::enterEvent(event);
}

void THTLabel::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QLabel::leaveEvent(event);
}

void THTLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        menu_->popup(event->globalPosition().toPoint());
    } else if (event->button() == Qt::LeftButton) {
        leftPressed_ = true;
    }
    // Accepting the press keeps it from the parent and makes this label receive the release, even
    // outside its rectangle.
    event->accept();
}

void THTLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Releasing outside the label abandons the click.
    const bool click = leftPressed_ && rect().contains(event->position().toPoint());
    leftPressed_ = false;
    if (click) Click();
}

void THTLabel::changeEvent(QEvent* event) {
    // Picks up an underline set after construction, as TFormAbout does with setFont.
    if (event->type() == QEvent::FontChange) underline_ = font().underline();
    QLabel::changeEvent(event);
}
