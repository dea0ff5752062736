#include "about/TFormAbout.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <span>

#include "about/ArtImage.h"
#include "about/THTLabel.h"
#include "picturefiles/Bitmap.h"
#include "platform/qt/UnpaintedColour.h"

const char* const kWebAddress = "http://porumera.example.org/";

namespace {

constexpr int kWidth = 496;
constexpr int kHeight = 250;
constexpr QPoint kMessagePos(212, 216);
constexpr QSize kMessageSize(29, 16);

// A picture compiled into the executable, empty when it is absent or not a bitmap.
QImage ResourcePicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    plm::Surface picture;
    try {
        picture = plm::ReadBitmapMemory(std::span<const uint8_t>(
            reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    } catch (const std::exception&) {
        return {};
    }
    if (picture.Empty()) return {};
    // A deep copy: the surface goes when this returns.
    return QImage(reinterpret_cast<const uchar*>(picture.Row(0)), picture.Width(), picture.Height(),
                  picture.Width() * 4, QImage::Format_RGB32)
        .copy();
}

// Without its picture: that is read when it is first shown (LoadShownPicture).
ArtImage* PictureLabel(QWidget* parent) {
    auto* label = new ArtImage(parent);
    label->setGeometry(0, 0, kWidth, kHeight);
    return label;
}

void WhiteBackground(QWidget* w) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

}  // namespace

TFormAbout::TFormAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setWindowTitle(tr("バージョン情報"));
    setFixedSize(kWidth, kHeight);

    Image = PictureLabel(this);
    Image2 = PictureLabel(this);

    HTLabel = new THTLabel(this);
    HTLabel->setGeometry(288, 152, 192, 12);
    WhiteBackground(HTLabel);
    QFont linkFont = HTLabel->font();
    linkFont.setUnderline(true);
    HTLabel->setFont(linkFont);
    HTLabel->setText(QString::fromUtf8(kWebAddress));

    LabelMessage = new QLabel(this);
    LabelMessage->setTextFormat(Qt::PlainText);
    WhiteBackground(LabelMessage);
    QPalette pal = LabelMessage->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    LabelMessage->setPalette(pal);
    QFont messageFont = LabelMessage->font();
    messageFont.setPixelSize(16);
    LabelMessage->setFont(messageFont);
    SetMessage(QString());

    Button = new QPushButton(QStringLiteral("OK"), this);
    Button->setGeometry(416, 208, 64, 25);
    connect(Button, &QPushButton::clicked, this, &TFormAbout::ButtonClick);

    SetSplashMode(false);
}

void TFormAbout::SetSplashMode(bool splash) {
    Image->setVisible(splash);
    Image2->setVisible(!splash);
    HTLabel->setVisible(!splash);
    Button->setVisible(!splash);
    LabelMessage->setVisible(true);
    if (isVisible()) LoadShownPicture();
}

void TFormAbout::LoadShownPicture() {
    // Only the picture shown is read: the splash never shows the about picture, and the about
    // box never the splash's; each is half a megabyte to decode at start-up.
    const bool splash = Image->isVisibleTo(this);
    ArtImage* shown = splash ? Image : Image2;
    if (shown->Picture().isNull()) {
        shown->SetPicture(ResourcePicture(splash ? QStringLiteral(":/art/splash.bmp")
                                                 : QStringLiteral(":/art/about.bmp")));
    }
}

void TFormAbout::SetMessage(const QString& text) {
    LabelMessage->setText(text);
    const QSize hint = LabelMessage->sizeHint();
    LabelMessage->setGeometry(QRect(kMessagePos, hint.expandedTo(kMessageSize)));
}

void TFormAbout::ButtonClick() { close(); }

void TFormAbout::showEvent(QShowEvent* event) {
    // Centred when first shown, then it stays where it was; never partly off the screen.
    if (!placed_) {
        placed_ = true;
        QRect area;
        const QScreen* screen = nullptr;
        if (QWidget* over = parentWidget()) {
            area = over->window()->frameGeometry();
            screen = over->window()->screen();
        } else {
            screen = QGuiApplication::primaryScreen();
            if (screen) area = screen->geometry();
        }
        if (area.isValid()) {
            QPoint at(area.left() + (area.width() - kWidth) / 2,
                      area.top() + (area.height() - kHeight) / 2);
            if (screen) {
                const QRect avail = screen->availableGeometry();
                at.setX(std::clamp(at.x(), avail.left(),
                                   std::max(avail.left(), avail.right() + 1 - kWidth)));
                at.setY(std::clamp(at.y(), avail.top(),
                                   std::max(avail.top(), avail.bottom() + 1 - kHeight)));
            }
            move(at);
        }
    }
    LoadShownPicture();
    // Until its first paint the box shows its picture's colour, not what was on the screen.
    const QImage& picture = (Image->isVisibleTo(this) ? Image : Image2)->Picture();
    SetUnpaintedColour(*this, picture.isNull() ? qRgb(255, 255, 255) : picture.pixel(0, 0));
    QDialog::showEvent(event);
}
