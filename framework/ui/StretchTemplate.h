// An image cut into a grid of fixed and repeating segments, rendered to any size that keeps the fixed segments:
// the extra width goes to the repeating columns, the extra height to the repeating rows.
//
// The image is cut into pieces once, at the first render: one texture per cell (at least 8 x 8, padded to a power
// of two by repeating the edge pixels; a repeating cell filled with its pattern up to its texture size; none for a
// cell that is fully transparent). Every render then only makes a composite texture whose tile table places those
// shared pieces. A failure to build the pieces is kept: the image is not read again.
#pragma once

#include <memory>
#include <platform/kernel.h>
#include <string>
#include <vector>

class ZanUIDisplay;
class ZanUITexture;

class StretchTemplate {
public:
    struct Segment {
        LONG size;
        bool repeat;
    };

    StretchTemplate(ZanUIDisplay* display, std::wstring imagePath);
    // Releases the pieces.
    ~StretchTemplate();
    StretchTemplate(const StretchTemplate&) = delete;
    StretchTemplate& operator=(const StretchTemplate&) = delete;

    // A comma-separated list of "pixels:kind" entries, kind "no" (fixed) or "repeat"; appended to the columns
    // or the rows. E_FAIL for an empty list, a size below 1 or not a number, or another kind.
    HRESULT parseColumns(const std::wstring& list);
    HRESULT parseRows(const std::wstring& list);

    // A new composite of that size, owned by the caller (released with ZanUITexture::release). E_FAIL for a size
    // the template cannot take or pieces that could not be built; E_OUTOFMEMORY; the decoder's error at the first
    // render.
    HRESULT render(LONG width, LONG height, ZanUITexture** texture);

    const std::wstring& getImagePath() const { return m_imagePath; }
    LONG getTotalWidth() const { return m_columns.total; }
    LONG getTotalHeight() const { return m_rows.total; }
    LONG getFixedWidth() const { return m_columns.fixed; }
    LONG getFixedHeight() const { return m_rows.fixed; }
    // Null for a cell that has no texture (fully transparent) and out of range. For tests and tools.
    ZanUITexture* getPiece(int row, int column) const;

    // The sizes of the segments for a requested total: fixed ones keep theirs, repeating ones share the extra
    // space by their sizes, rounded down, and then get a pixel each in order until the sizes add up. False when
    // the request is below the fixed sum, or differs from the total without a repeating segment.
    static bool distribute(const std::vector<Segment>& segments, LONG requested, std::vector<LONG>* sizes);

private:
    struct Axis {
        std::vector<Segment> segments;
        LONG total = 0;
        LONG fixed = 0;
        bool hasRepeat = false;
    };

    static HRESULT parseSegments(const std::wstring& list, Axis* axis);
    // Decodes the image and cuts it into the pieces; on failure none are kept.
    HRESULT buildPieces();
    void releasePieces();

    ZanUIDisplay* m_display;
    std::wstring m_imagePath;
    Axis m_rows;
    Axis m_columns;
    bool m_prepared = false;
    // Row-major, one per cell.
    std::vector<ZanUITexture*> m_pieces;
    CRITICAL_SECTION m_lock;
};
