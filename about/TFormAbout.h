#pragma once
// The about box, which with other parts shown is also the splash screen while the data load.
#include <QDialog>
#include <QString>

#include "about/ArtImage.h"

class QLabel;
class QPushButton;
class THTLabel;

// The address the about box's link opens.
extern const char* const kWebAddress;

class TFormAbout : public QDialog {
    Q_OBJECT

public:
    // A frameless, always-on-top 496×250 box. With a parent it is a secondary window centred on
    // the parent's window when first shown; without one, centred on the screen. Later showings
    // leave it where it is. It is kept inside the screen's available area. It starts as the
    // about box.
    explicit TFormAbout(QWidget* parent = nullptr);

    // Splash: only Image and LabelMessage; about box: Image2, HTLabel, LabelMessage and Button.
    void SetSplashMode(bool splash);
    // LabelMessage shows text, growing to the right from its place to fit it.
    void SetMessage(const QString& text);

    void ButtonClick();

    ArtImage* Image = nullptr;   // the splash picture
    ArtImage* Image2 = nullptr;  // the about picture
    THTLabel* HTLabel = nullptr;
    QLabel* LabelMessage = nullptr;
    QPushButton* Button = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void LoadShownPicture();

    bool placed_ = false;
};
