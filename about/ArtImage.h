#pragma once
// A picture drawn at its own size in logical pixels. On a HiDPI screen every pixel becomes a
// crisp block of the device pixel ratio (QLabel would smooth it instead).
#include <QImage>
#include <QWidget>

class ArtImage : public QWidget {
public:
    explicit ArtImage(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetPicture(QImage picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};
