#include "about/ArtImage.h"

#include <QPainter>

void ArtImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void ArtImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Nearest neighbour: the scale to device pixels must not blur the art.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRect(QPoint(0, 0), picture_.size()), picture_);
}
