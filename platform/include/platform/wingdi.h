// GDI text and bitmaps: memory device contexts, fonts, text measuring and drawing, 16-bit DIB sections and
// solid fills. Glyphs come from FreeType without anti-aliasing; see platform/gdi/README.md.
#pragma once

#include <platform/types.h>
#include <platform/window.h>

using HDC = struct HDC__*;
using HGDIOBJ = void*;
using HFONT = struct HFONT__*;
using HBITMAP = struct HBITMAP__*;

#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1

struct LOGFONTW {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    WCHAR lfFaceName[LF_FACESIZE];
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

#define BI_RGB 0
#define DIB_RGB_COLORS 0

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// Text alignment: only top-left (0) is drawn.
#define TA_TOP 0
#define TA_LEFT 0

// Stock objects.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH

#define GDI_ERROR 0xFFFFFFFFu
#define CLR_INVALID 0xFFFFFFFFu

#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) \
        | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (static_cast<BYTE>(c))
#define GetGValue(c) (static_cast<BYTE>((c) >> 8))
#define GetBValue(c) (static_cast<BYTE>((c) >> 16))

// A memory device context; the reference context is ignored (every context draws into 16-bit bitmaps).
VELMORA_PLATFORM_API HDC CreateCompatibleDC(HDC reference);
VELMORA_PLATFORM_API BOOL DeleteDC(HDC dc);
// Height is the cell height in pixels (its absolute value); weight 700 and above and italic pick the face's
// bold and oblique styles.
VELMORA_PLATFORM_API HFONT CreateFontIndirectW(const LOGFONTW* font);
// Fonts, bitmaps and brushes; the previous object of that kind, or null for an unknown handle.
VELMORA_PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// A stock object is not deleted (FALSE); a selected one loses its handle at once and goes when its context lets
// it go.
VELMORA_PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
VELMORA_PLATFORM_API HGDIOBJ GetStockObject(int object);
VELMORA_PLATFORM_API int SetBkMode(HDC dc, int mode);
VELMORA_PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF colour);
VELMORA_PLATFORM_API UINT SetTextAlign(HDC dc, UINT alignment);
// fit and extents may be null; with fit, the characters whose extent stays within maxExtent are counted.
// extents[i] is the extent of the first i + 1 characters.
VELMORA_PLATFORM_API BOOL GetTextExtentExPointW(
    HDC dc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents, SIZE* size);
VELMORA_PLATFORM_API BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
// The cell's top-left corner at (x, y); options, clip rectangle and spacing are not supported (must be 0/null).
VELMORA_PLATFORM_API BOOL ExtTextOutW(
    HDC dc, int x, int y, UINT options, const RECT* clip, LPCWSTR text, UINT count, const int* spacing);
// 16 bits per pixel, bottom-up (positive height) or top-down; bits point at the pixels the caller reads and
// writes. The section and file mapping arguments must be null and 0.
VELMORA_PLATFORM_API HBITMAP CreateDIBSection(
    HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
VELMORA_PLATFORM_API HBRUSH CreateSolidBrush(COLORREF colour);
VELMORA_PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
