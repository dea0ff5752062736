#pragma once
// The splash and about pictures (496×250), with the program's title.
#include <QImage>

namespace art {

constexpr int kWindowWidth = 496;
constexpr int kWindowHeight = 250;

QImage RenderSplash();
// Leaves the places of the link label, the message label and the OK button calm and light.
QImage RenderAbout();

}  // namespace art
