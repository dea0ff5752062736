#pragma once
// What the canvas reads from and sets on the tool palette. The main window adapts the palette
// to it, so the canvas knows no palette window.
class PaletteLink {
public:
    virtual ~PaletteLink() = default;
    // Tool indices 0..47, or -1 for none.
    virtual int PrimaryTool() const = 0;
    virtual int SecondaryTool() const = 0;
    // 0..7, from the three variant switches.
    virtual int VariantNumber() const = 0;
    virtual int GetOpacity() const = 0;    // 5..255
    virtual int GetBrushSize() const = 0;  // 20..200
    // Clamp and quantise as the sliders do; they do not repaint.
    virtual void SetOpacity(int opacity) = 0;
    virtual void SetBrushSize(int size) = 0;
    virtual void RepaintPalette() = 0;
};
