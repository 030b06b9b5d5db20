// The objects behind GDI handles. A handle is the object's address, valid while the object is in the live table;
// a device context holds its selected objects by reference, so deleting a selected object only takes its handle
// away and the object goes when the context lets it go.
#pragma once

#include "gdi/FontLibrary.h"

#include <memory>
#include <mutex>
#include <platform/wingdi.h>
#include <vector>

namespace velmora::platform::gdi {

enum class GdiKind { Font, Bitmap, Brush, DeviceContext };

struct GdiObject {
    explicit GdiObject(GdiKind objectKind, bool isStock = false)
        : kind(objectKind)
        , stock(isStock)
    {
    }
    virtual ~GdiObject() = default;
    const GdiKind kind;
    const bool stock;
};

struct GdiFont final : GdiObject {
    GdiFont()
        : GdiObject(GdiKind::Font)
    {
    }
    LOGFONTW logFont {};
    std::shared_ptr<SizedFace> face;
    int cellHeight = 0;
};

// A 16-bit DIB section: rows of an even number of pixels, bottom-up unless made with a negative height.
struct GdiBitmap final : GdiObject {
    explicit GdiBitmap(bool isStock = false)
        : GdiObject(GdiKind::Bitmap, isStock)
    {
    }
    LONG width = 0;
    LONG height = 0;
    bool bottomUp = true;
    LONG stride = 0; // pixels per row
    std::vector<WORD> pixels;

    // The pixel of a row counted from the top; null outside the bitmap.
    WORD* at(LONG x, LONG y)
    {
        if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
        LONG row = bottomUp ? height - 1 - y : y;
        return &pixels[static_cast<std::size_t>(row) * stride + x];
    }
};

struct GdiBrush final : GdiObject {
    GdiBrush(COLORREF brushColour, bool isStock, bool isNull)
        : GdiObject(GdiKind::Brush, isStock)
        , colour(brushColour)
        , hollow(isNull)
    {
    }
    const COLORREF colour;
    const bool hollow;
};

struct GdiDeviceContext final : GdiObject {
    GdiDeviceContext()
        : GdiObject(GdiKind::DeviceContext)
    {
    }
    // One thread at a time draws through a context.
    std::mutex lock;
    std::shared_ptr<GdiFont> font;
    std::shared_ptr<GdiBitmap> bitmap;
    std::shared_ptr<GdiBrush> brush;
    int backgroundMode = OPAQUE;
    COLORREF textColour = 0;
    UINT textAlign = TA_TOP | TA_LEFT;
};

// The 5-5-5 pixel of a colour, as a 16-bit DIB stores it.
inline WORD pixelOf(COLORREF colour)
{
    return static_cast<WORD>(((GetRValue(colour) >> 3) << 10) | ((GetGValue(colour) >> 3) << 5) | (GetBValue(colour) >> 3));
}

// The live table.
HGDIOBJ addObject(std::shared_ptr<GdiObject> object);
std::shared_ptr<GdiObject> findObject(HGDIOBJ handle);
// Takes a non-stock object out of the table; false for an unknown or stock handle.
bool removeObject(HGDIOBJ handle);
template <typename T> std::shared_ptr<T> findAs(HGDIOBJ handle, GdiKind kind)
{
    auto object = findObject(handle);
    if (!object || object->kind != kind) return nullptr;
    return std::static_pointer_cast<T>(object);
}
// The stock objects a new context starts with.
std::shared_ptr<GdiFont> stockFont();
std::shared_ptr<GdiBitmap> stockBitmap();
std::shared_ptr<GdiBrush> stockBrush(int which);

} // namespace velmora::platform::gdi
