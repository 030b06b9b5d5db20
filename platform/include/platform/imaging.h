// Image decoding: the imaging factory, the decoded-on-demand images it makes from PNG and JPEG data, and
// bitmaps of a requested size and pixel format drawn from them.
#pragma once

#include "platform/com.h"

DEFINE_GUID(CLSID_ImagingFactory, 0x327ABDA8, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(IID_IImagingFactory, 0x327ABDA7, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(IID_IImage, 0x327ABDA9, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(IID_IBitmapImage, 0x327ABDAA, 0x072B, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);

// The encoded format of an image, in ImageInfo::RawDataFormat.
DEFINE_GUID(ImageFormatPNG, 0xB96B3CAF, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);
DEFINE_GUID(ImageFormatJPEG, 0xB96B3CAE, 0x0728, 0x11D3, 0x9D, 0x7B, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E);

// A pixel format: bits 0-7 an index, bits 8-15 the bits per pixel, the bits above are the flags below.
using PixelFormatID = UINT;

inline constexpr PixelFormatID PixelFormatIndexed = 0x00010000;
inline constexpr PixelFormatID PixelFormatGDI = 0x00020000;
inline constexpr PixelFormatID PixelFormatAlpha = 0x00040000;
inline constexpr PixelFormatID PixelFormatPAlpha = 0x00080000;
inline constexpr PixelFormatID PixelFormatExtended = 0x00100000;
inline constexpr PixelFormatID PixelFormatCanonical = 0x00200000;

inline constexpr PixelFormatID PixelFormatUndefined = 0;
inline constexpr PixelFormatID PixelFormatDontCare = 0;
// Red in the top 5 bits, green in the middle 6, blue in the low 5 of a 16-bit word.
inline constexpr PixelFormatID PixelFormat16bppRGB565 = 0x00021006;
// Blue, green, red bytes; what an opaque image decodes to.
inline constexpr PixelFormatID PixelFormat24bppRGB = 0x00021808;
// A 32-bit word 0xAARRGGBB with straight (not premultiplied) colour.
inline constexpr PixelFormatID PixelFormat32bppARGB = 0x0026200A;
// The same word with the colour premultiplied by the alpha.
inline constexpr PixelFormatID PixelFormat32bppPARGB = 0x000E200B;

inline constexpr UINT GetPixelFormatSize(PixelFormatID format)
{
    return (format >> 8) & 0xFF;
}
inline constexpr bool IsAlphaPixelFormat(PixelFormatID format)
{
    return (format & PixelFormatAlpha) != 0;
}

// ImageInfo::Flags.
enum ImageFlags : UINT {
    ImageFlagsNone = 0,
    ImageFlagsScalable = 0x0001,
    ImageFlagsHasAlpha = 0x0002,
    ImageFlagsHasTranslucent = 0x0004,
    ImageFlagsPartiallyScalable = 0x0008,
    ImageFlagsColorSpaceRGB = 0x0010,
    ImageFlagsColorSpaceCMYK = 0x0020,
    ImageFlagsColorSpaceGRAY = 0x0040,
    ImageFlagsColorSpaceYCBCR = 0x0080,
    ImageFlagsColorSpaceYCCK = 0x0100,
    ImageFlagsHasRealDPI = 0x1000,
    ImageFlagsHasRealPixelSize = 0x2000,
    ImageFlagsReadOnly = 0x00010000,
    ImageFlagsCaching = 0x00020000,
};

struct ImageInfo {
    GUID RawDataFormat;
    // The format the image decodes to: PixelFormat32bppARGB when it carries alpha, else PixelFormat24bppRGB.
    PixelFormatID PixelFormat;
    UINT Width;
    UINT Height;
    UINT TileWidth;
    UINT TileHeight;
    double Xdpi;
    double Ydpi;
    UINT Flags;
};

// IBitmapImage::LockBits flags.
enum ImageLockMode : UINT {
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
    ImageLockModeUserInputBuf = 0x0004,
};

// What a locked bitmap area gives: its size, the distance in bytes from one row to the next (positive, rows run
// top-down) and the address of its top-left pixel.
struct BitmapData {
    UINT Width;
    UINT Height;
    LONG Stride;
    PixelFormatID PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

// Every hint draws with the same filter: an area average when shrinking, bilinear when enlarging.
enum InterpolationHint : UINT {
    InterpolationHintDefault,
    InterpolationHintNearestNeighbor,
    InterpolationHintBilinear,
    InterpolationHintAveraging,
    InterpolationHintBicubic,
};

// An encoded image; its pixels are decoded each time a bitmap is drawn from it.
struct IImage : IUnknown {
    static constexpr const IID& interfaceId = IID_IImage;
    using BaseInterface = IUnknown;
    virtual HRESULT GetImageInfo(ImageInfo* info) = 0;
};

// Decoded pixels in memory, in one pixel format.
struct IBitmapImage : IUnknown {
    static constexpr const IID& interfaceId = IID_IBitmapImage;
    using BaseInterface = IUnknown;
    virtual HRESULT GetSize(SIZE* size) = 0;
    virtual HRESULT GetPixelFormatID(PixelFormatID* format) = 0;
    // A null rectangle locks the whole bitmap. One lock at a time; the pixel format must be the bitmap's own
    // (or PixelFormatDontCare) and the pixels are the bitmap's, so a write lock writes into it directly.
    virtual HRESULT LockBits(const RECT* rect, UINT flags, PixelFormatID format, BitmapData* lockedData) = 0;
    virtual HRESULT UnlockBits(const BitmapData* lockedData) = 0;
};

// The class CLSID_ImagingFactory. Images come from PNG or JPEG data. Errors: E_POINTER and E_INVALIDARG for bad
// arguments; HRESULT_FROM_WIN32(ERROR_BAD_FORMAT) for data that is neither format;
// HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for damaged or truncated data; HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED)
// for a JPEG colour space without an RGB form or a JPEG of more than 500 scans; E_OUTOFMEMORY for an image whose
// decoded pixels would exceed 16 Mpixel (or data above 64 MiB), refused before anything of that size is
// allocated; a stream's or file's own error as it comes.
struct IImagingFactory : IUnknown {
    static constexpr const IID& interfaceId = IID_IImagingFactory;
    using BaseInterface = IUnknown;
    // Reads the stream to its end and keeps the bytes; the stream is not kept.
    virtual HRESULT CreateImageFromStream(IStream* stream, IImage** image) = 0;
    // A device path, mapped like every file name of this platform.
    virtual HRESULT CreateImageFromFile(const WCHAR* fileName, IImage** image) = 0;
    // Decodes the image (a JPEG at the smallest DCT scale that still covers the size) and resamples it to exactly
    // width x height in PixelFormat16bppRGB565, PixelFormat32bppARGB or PixelFormat32bppPARGB.
    virtual HRESULT CreateBitmapFromImage(
        IImage* image, UINT width, UINT height, PixelFormatID format, InterpolationHint hints, IBitmapImage** bitmap)
        = 0;
};
