/*
 * Keeps the pixels of one bitmap in a single heap block and lends out pointers into it. create
 * sizes and allocates the block, LockBits hands out the address of a rectangle's first pixel
 * without copying anything, and UnlockBits ends that loan. m_locked and m_lockedScan track the one
 * lock that may be open, so a lock must be released before the next is taken.
 */
#include "imaging/BitmapImage.h"

#include "imaging/Resampler.h"

#include <new>

namespace velmora::platform {

namespace {

bool insideBitmap(const RECT& rect, UINT width, UINT height)
{
    // left >= 0 together with left < right makes right positive, and likewise for bottom, so the
    // casts to UINT cannot wrap. Empty rectangles fail too.
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom
        && static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

} // namespace

BitmapImage* BitmapImage::create(UINT width, UINT height, PixelFormatID format)
{
    // Rounds the row up to a multiple of 4: five pixels of 3 bytes are 15, 15 + 3 = 18, and
    // clearing the low two bits gives 16.
    std::size_t stride = (std::size_t { width } * Resampler::bytesPerPixel(format) + 3) & ~std::size_t { 3 };
    std::unique_ptr<BYTE[]> pixels(new (std::nothrow) BYTE[stride * height]);
    if (!pixels) return nullptr;
    // If this allocation fails the constructor does not run, so pixels still owns the block and
    // frees it on return.
    return new (std::nothrow) BitmapImage(width, height, format, stride, std::move(pixels));
}

BitmapImage::BitmapImage(
    UINT width, UINT height, PixelFormatID format, std::size_t stride, std::unique_ptr<BYTE[]> pixels)
    : m_width(width)
    , m_height(height)
    , m_format(format)
    , m_stride(stride)
    , m_pixels(std::move(pixels))
{
}

HRESULT BitmapImage::GetSize(SIZE* size)
{
    if (!size) return E_POINTER;
    size->cx = static_cast<LONG>(m_width);
    size->cy = static_cast<LONG>(m_height);
    return S_OK;
}

HRESULT BitmapImage::GetPixelFormatID(PixelFormatID* format)
{
    if (!format) return E_POINTER;
    *format = m_format;
    return S_OK;
}

HRESULT BitmapImage::LockBits(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* lockedData)
{
    if (!lockedData) return E_POINTER;
    RECT whole { 0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height) };
    RECT area = rect ? *rect : whole;
    if (!insideBitmap(area, m_width, m_height)) return E_INVALIDARG;
    if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || (flags & ImageLockModeUserInputBuf)) {
        return E_INVALIDARG;
    }
    // Pixels are lent as they are stored, so a request for another format is refused, not
    // converted.
    if (format != PixelFormatDontCare && format != m_format) return E_INVALIDARG;
    if (m_locked) return HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION);
    m_locked = true;
    BYTE* scan = m_pixels.get() + static_cast<std::size_t>(area.top) * m_stride
        + static_cast<std::size_t>(area.left) * Resampler::bytesPerPixel(m_format);
    m_lockedScan = scan;
    lockedData->Width = static_cast<UINT>(area.right - area.left);
    lockedData->Height = static_cast<UINT>(area.bottom - area.top);
    // The stride of the whole bitmap even for a narrow area: adding it to Scan0 moves down one
    // row.
    lockedData->Stride = static_cast<LONG>(m_stride);
    lockedData->PixelFormat = m_format;
    lockedData->Scan0 = scan;
    lockedData->Reserved = 0;
    return S_OK;
}

HRESULT BitmapImage::UnlockBits(const BitmapData* lockedData)
{
    if (!lockedData) return E_POINTER;
    // The scan address identifies the lock, so the caller must hand back the Scan0 it was given.
    if (!m_locked || lockedData->Scan0 != m_lockedScan) return E_INVALIDARG;
    m_lockedScan = nullptr;
    m_locked = false;
    return S_OK;
}

} // namespace velmora::platform
