// Pixels of one format in memory, as the imaging factory draws them; locked to be read or written in place. A
// bitmap is used by one thread at a time.
#pragma once

#include "platform/comobject.h"
#include "platform/imaging.h"

#include <memory>

namespace velmora::platform {

class BitmapImage final : public ComObject<IBitmapImage> {
public:
    // Null when the pixels cannot be allocated. Rows start 4-byte aligned; the pixels are left uninitialised.
    static BitmapImage* create(UINT width, UINT height, PixelFormatID format);

    UINT width() const { return m_width; }
    UINT height() const { return m_height; }
    PixelFormatID format() const { return m_format; }
    std::size_t stride() const { return m_stride; }
    BYTE* pixels() { return m_pixels.get(); }

    HRESULT GetSize(SIZE* size) override;
    HRESULT GetPixelFormatID(PixelFormatID* format) override;
    HRESULT LockBits(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* lockedData) override;
    HRESULT UnlockBits(const BitmapData* lockedData) override;

private:
    BitmapImage(UINT width, UINT height, PixelFormatID format, std::size_t stride, std::unique_ptr<BYTE[]> pixels);

    UINT m_width;
    UINT m_height;
    PixelFormatID m_format;
    std::size_t m_stride;
    std::unique_ptr<BYTE[]> m_pixels;
    bool m_locked = false;
    void* m_lockedScan = nullptr;
};

} // namespace velmora::platform
