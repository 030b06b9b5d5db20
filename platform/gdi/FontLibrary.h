// FreeType faces and monochrome glyphs for the GDI calls. A face name resolves through fontconfig to an
// installed family; the default name "Tahoma" and every name that is not installed resolve to the pinned
// DejaVu Sans family, loaded from its files, so widths are the same on every machine.
//
// Every FreeType call runs under one lock: fonts are used from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora::platform::gdi {

// One glyph drawn without anti-aliasing: one byte per pixel (0 or 1), rows from the top.
struct MonoGlyph {
    int advance = 0; // whole pixels
    int left = 0; // from the pen position
    int top = 0; // rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<std::uint8_t> pixels;
};

// A face at one cell height; cheap to share between font objects.
class SizedFace {
public:
    virtual ~SizedFace() = default;
    // Pixels from the cell's top to the baseline, and from the baseline to the cell's bottom.
    virtual int ascent() const = 0;
    virtual int descent() const = 0;
    // Rows below the baseline of the underline's top and its thickness; rows above the baseline of the
    // strike-out's top and its thickness.
    virtual int underlinePosition() const = 0;
    virtual int underlineThickness() const = 0;
    virtual int strikeoutPosition() const = 0;
    virtual int strikeoutThickness() const = 0;
    // The glyph of a character (the face's missing-glyph box when it lacks it); the advance alone is cheaper.
    virtual std::shared_ptr<const MonoGlyph> glyph(char32_t character) const = 0;
    virtual int advance(char32_t character) const = 0;
    // The file the face was loaded from.
    virtual const std::string& file() const = 0;
};

// Null only when not even the pinned family can be loaded. A cell height below 1 counts as 1, above 2048 as 2048.
std::shared_ptr<SizedFace> openFace(const std::wstring& name, bool bold, bool italic, int cellHeight);

} // namespace velmora::platform::gdi
