// Memory device contexts, object selection and deletion, and the context's text settings.
#include "gdi/GdiObjects.h"

#include <platform/kernel.h>
#include <utility>

using namespace velmora::platform::gdi;

namespace {

// Sets the last error itself, so callers only choose their own failure value.
std::shared_ptr<GdiDeviceContext> contextOf(HDC dc)
{
    auto context = findAs<GdiDeviceContext>(dc, GdiKind::DeviceContext);
    if (!context) SetLastError(ERROR_INVALID_HANDLE);
    return context;
}

} // namespace

HDC CreateCompatibleDC(HDC)
{
    // Every slot is filled here and SelectObject never stores null, which lets FillRect use the
    // bitmap without a test. The starting bitmap is a single pixel, so drawing shows nothing
    // useful until a section is selected.
    auto context = std::make_shared<GdiDeviceContext>();
    context->font = stockFont();
    context->bitmap = stockBitmap();
    context->brush = stockBrush(WHITE_BRUSH);
    return static_cast<HDC>(addObject(context));
}

BOOL DeleteDC(HDC dc)
{
    // The kind is checked first, so a font, bitmap or brush handle cannot be removed through this
    // call.
    if (!contextOf(dc)) return FALSE;
    return removeObject(dc) ? TRUE : FALSE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ handle)
{
    auto context = contextOf(dc);
    auto object = findObject(handle);
    if (!context || !object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Lock order is the context first, then the table, which the lookup at the end takes. Code
    // holding the table's lock must not ask for a context's.
    std::lock_guard<std::mutex> guard(context->lock);
    // Holds the replaced object until return, so its address cannot pass to a new object before
    // the table is asked about it.
    std::shared_ptr<GdiObject> previous;
    // The kind is fixed by each type's constructor, which is what makes the static casts below
    // correct.
    switch (object->kind) {
    case GdiKind::Font:
        previous = std::exchange(context->font, std::static_pointer_cast<GdiFont>(object));
        break;
    case GdiKind::Bitmap:
        previous = std::exchange(context->bitmap, std::static_pointer_cast<GdiBitmap>(object));
        break;
    case GdiKind::Brush:
        previous = std::exchange(context->brush, std::static_pointer_cast<GdiBrush>(object));
        break;
    case GdiKind::DeviceContext:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A previous object that was deleted while selected has no handle any more; the table no longer knows it.
    return findObject(previous.get()) ? previous.get() : nullptr;
}

BOOL DeleteObject(HGDIOBJ handle)
{
    auto object = findObject(handle);
    if (!object || object->kind == GdiKind::DeviceContext) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return removeObject(handle) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int which)
{
    // A value other than the three known brushes gives null. The raw pointer stays good because
    // stockBrush keeps its own reference.
    return stockBrush(which).get();
}

int SetBkMode(HDC dc, int mode)
{
    auto context = contextOf(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    std::lock_guard<std::mutex> guard(context->lock);
    return std::exchange(context->backgroundMode, mode);
}

COLORREF SetTextColor(HDC dc, COLORREF colour)
{
    auto context = contextOf(dc);
    // CLR_INVALID has its top byte set, and stored colours are masked to 24 bits, so a previous
    // colour is never mistaken for failure.
    if (!context) return CLR_INVALID;
    std::lock_guard<std::mutex> guard(context->lock);
    return std::exchange(context->textColour, colour & 0xFFFFFF);
}

UINT SetTextAlign(HDC dc, UINT alignment)
{
    auto context = contextOf(dc);
    if (!context) return GDI_ERROR;
    std::lock_guard<std::mutex> guard(context->lock);
    return std::exchange(context->textAlign, alignment);
}
