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
