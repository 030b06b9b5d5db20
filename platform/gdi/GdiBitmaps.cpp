// 16-bit DIB sections, solid brushes and rectangle fills.
#include "gdi/GdiObjects.h"

#include <algorithm>
#include <new>
#include <platform/kernel.h>

using namespace velmora::platform::gdi;

namespace {

// The largest side a section may have; larger requests are refused rather than allocated.
constexpr LONG kLargestSide = 8192;

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    // Cleared before the checks, so a caller reads null here after any failure below.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr || offset != 0
        || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || info->bmiHeader.biPlanes != 1
        || info->bmiHeader.biBitCount != 16 || info->bmiHeader.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG width = info->bmiHeader.biWidth;
    LONG height = info->bmiHeader.biHeight;
    // The sign of the height only chooses the row order, so it is noted before being dropped: -480
    // gives a top-down bitmap of 480 rows.
    bool bottomUp = height > 0;
    if (height < 0) height = -height;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bitmap = std::shared_ptr<GdiBitmap>(new (std::nothrow) GdiBitmap());
    if (!bitmap) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    bitmap->width = width;
    bitmap->height = height;
    // The stride counts pixels, not bytes: a width of 5 gives 6, which is 12 bytes a row.
    bitmap->bottomUp = bottomUp;
    // Rows are padded to whole 32-bit words.
    bitmap->stride = (width + 1) & ~1;
    try {
        // One side of the product is widened first. The zero fill makes a new section black.
        bitmap->pixels.assign(static_cast<std::size_t>(bitmap->stride) * height, 0);
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // The caller writes straight into the vector's storage, so pixels must not be resized while
    // the bitmap lives.
    if (bits != nullptr) *bits = bitmap->pixels.data();
    return static_cast<HBITMAP>(addObject(bitmap));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    auto brush = std::make_shared<GdiBrush>(colour & 0xFFFFFF, false, false);
    return static_cast<HBRUSH>(addObject(brush));
}

int FillRect(HDC dc, const RECT* rect, HBRUSH handle)
{
    auto context = findAs<GdiDeviceContext>(dc, GdiKind::DeviceContext);
    auto brush = findAs<GdiBrush>(handle, GdiKind::Brush);
    if (!context || !brush || rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // SelectObject swaps the bitmap under this same lock, so the reference taken below stays good
    // until the fill ends.
    std::lock_guard<std::mutex> guard(context->lock);
    if (brush->hollow) return 1;
    GdiBitmap& bitmap = *context->bitmap;
    // Right and bottom are exclusive: 2,1,5,3 fills columns 2 to 4 of rows 1 and 2. Clamping keeps
    // at() from returning null in the loop, and an empty or outlying rectangle runs no loop yet
    // still returns 1.
    LONG left = std::max<LONG>(rect->left, 0);
    LONG top = std::max<LONG>(rect->top, 0);
    LONG right = std::min<LONG>(rect->right, bitmap.width);
    LONG bottom = std::min<LONG>(rect->bottom, bitmap.height);
    WORD pixel = pixelOf(brush->colour);
    for (LONG y = top; y < bottom; ++y)
        for (LONG x = left; x < right; ++x) *bitmap.at(x, y) = pixel;
    return 1;
}
