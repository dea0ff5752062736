#pragma once
// The palette draws its controls itself, so assistive technology learns about them from here:
// the palette's accessible interface has one child per region, with a Japanese name, the
// sliders' values and the switches' and cells' checked states.
#include <QString>

class QAccessibleInterface;
class TToolForm;

// Registers the interface factory for TToolForm; later calls do nothing.
void InstallPaletteAccessibility();

// The accessible name of region n (0..15).
QString RegionAccessibleName(int n);

// What the tooltip beside the pointer says over region n, also its accessible description: a
// tool cell's name, what a page arrow, switch or button does, a slider's name and value. Empty
// for the background.
QString RegionToolTip(const TToolForm& form, int n);
// A value as the sliders and the wheel show it while they change it: "不透明度 255",
// "大きさ 99".
QString OpacityValueText(int opacity);
QString SizeValueText(int size);
