/*
 * Cuts a skin image into a grid of pieces along parsed column and row segments and puts them
 * together at a requested size: segments marked no keep their size and the repeating ones share
 * the rest. parseColumns and parseRows must run first; the first render then decodes the file and
 * builds the piece textures, and later calls reuse them. The result is a composite whose tiles
 * point to the pieces, so only tile positions and sizes depend on the request. render works under
 * the lock, while the parse methods and getPiece take none.
 */
#include "framework/ui/StretchTemplate.h"

#include "framework/base/FileStream.h"
#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/FixedPoint.h"
#include "framework/ui/TexturePixels.h"
#include "framework/ui/TextureSizing.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <platform/comptr.h>
#include <platform/imaging.h>

using velmora::platform::ComPtr;

namespace {

// Pieces are at least this many pixels a side.
constexpr UINT kSmallestPiece = 8;
// A piece whose alpha is everywhere at least this counts as opaque, one whose alpha is everywhere below the
// other as fully transparent.
constexpr BYTE kOpaqueAlpha = 224;
constexpr BYTE kTransparentAlpha = 5;
// A segment or a side longer than this is no skin image; it also keeps every sum far from overflowing.
constexpr LONG kLongestSide = 0x7FFF;

// The image drawn at its own size in one format, handed over as a tightly packed copy.
struct DecodedImage {
    UINT width = 0;
    UINT height = 0;
    std::unique_ptr<WORD[]> colour;
    // Null when the image has no alpha.
    std::unique_ptr<BYTE[]> alpha;
};

// The locked pixels are valid only during copy, which must take what it needs and returns false
// when memory ran out.
template <typename Copy> HRESULT drawImage(IImagingFactory& factory, IImage& image, PixelFormatID format, Copy copy)
{
    ImageInfo info {};
    HRESULT result = image.GetImageInfo(&info);
    if (FAILED(result)) return result;
    ComPtr<IBitmapImage> bitmap;
    result = factory.CreateBitmapFromImage(
        &image, info.Width, info.Height, format, InterpolationHintDefault, bitmap.address());
    if (FAILED(result)) return result;
    BitmapData locked {};
    if (result = bitmap->LockBits(nullptr, ImageLockModeRead, format, &locked); FAILED(result)) return result;
    bool copied = copy(locked);
    bitmap->UnlockBits(&locked);
    return copied ? S_OK : E_OUTOFMEMORY;
}

// The image is drawn a second time when it has alpha, since the 565 format carries none; otherwise
// decoded->alpha stays null and buildPieces makes pieces without alpha.
HRESULT decode(IImagingFactory& factory, const std::wstring& path, DecodedImage* decoded)
{
    IStream* rawStream = nullptr;
    if (HRESULT result = createFileStream(path.c_str(), &rawStream); FAILED(result)) return result;
    ComPtr<IStream> stream = ComPtr<IStream>::adopt(rawStream);
    ComPtr<IImage> image;
    if (HRESULT result = factory.CreateImageFromStream(stream.get(), image.address()); FAILED(result)) return result;
    ImageInfo info {};
    if (HRESULT result = image->GetImageInfo(&info); FAILED(result)) return result;
    decoded->width = info.Width;
    decoded->height = info.Height;
    HRESULT result = drawImage(factory, *image.get(), PixelFormat16bppRGB565, [&](const BitmapData& locked) {
        decoded->colour = TexturePixels::colourOf(locked, info.Width, info.Height);
        return decoded->colour != nullptr;
    });
    if (FAILED(result) || !(info.PixelFormat & (PixelFormatAlpha | PixelFormatPAlpha))) return result;
    return drawImage(factory, *image.get(), PixelFormat32bppARGB, [&](const BitmapData& locked) {
        bool opaque = true;
        decoded->alpha = TexturePixels::alphaOf(locked, info.Width, info.Height, &opaque);
        return decoded->alpha != nullptr;
    });
}

// One cell copied into a texture buffer: content row i is image row y + (i mod h), its w pixels from x repeated
// until the content width is filled; each row then runs on to the texture width with its last pixel, and the
// rows below the content repeat the last content row.
template <typename Pixel>
std::unique_ptr<Pixel[]> cut(const Pixel* image, UINT imageWidth, UINT x, UINT y, UINT w, UINT h, UINT contentWidth,
    UINT contentHeight, UINT textureWidth, UINT textureHeight)
{
    std::unique_ptr<Pixel[]> piece(new (std::nothrow) Pixel[static_cast<size_t>(textureWidth) * textureHeight]);
    if (!piece) return nullptr;
    for (UINT row = 0; row < textureHeight; ++row) {
        Pixel* target = &piece[static_cast<size_t>(row) * textureWidth];
        // Rows are filled from the top, so the last content row is complete, padding included,
        // before it is copied. contentHeight must be at least 1.
        if (row >= contentHeight) {
            std::copy_n(&piece[static_cast<size_t>(contentHeight - 1) * textureWidth], textureWidth, target);
            continue;
        }
        const Pixel* source = &image[static_cast<size_t>(y + row % h) * imageWidth + x];
        for (UINT column = 0; column < contentWidth; ++column)
            target[column] = source[column % w];
        // With 5 content pixels in a texture 8 wide, columns 5 to 7 take the value of column 4.
        std::fill(target + contentWidth, target + textureWidth, target[contentWidth - 1]);
    }
    return piece;
}

} // namespace

StretchTemplate::StretchTemplate(ZanUIDisplay* display, std::wstring imagePath)
    : m_display(display)
    , m_imagePath(std::move(imagePath))
{
    InitializeCriticalSection(&m_lock);
}

StretchTemplate::~StretchTemplate()
{
    releasePieces();
    DeleteCriticalSection(&m_lock);
}

HRESULT StretchTemplate::parseColumns(const std::wstring& list)
{
    return parseSegments(list, &m_columns);
}

HRESULT StretchTemplate::parseRows(const std::wstring& list)
{
    return parseSegments(list, &m_rows);
}

// The list "10:no,20:repeat,10:no" gives three segments with total 40 and fixed 20. Entries are
// added to what the axis already holds, so each axis takes one list, before the first render.
HRESULT StretchTemplate::parseSegments(const std::wstring& list, Axis* axis)
{
    size_t start = 0;
    // The <= lets an empty list and the end of a trailing comma through as an empty entry, which
    // the colon check refuses.
    while (start <= list.size()) {
        size_t end = std::min(list.find(L',', start), list.size());
        std::wstring entry = list.substr(start, end - start);
        size_t colon = entry.find(L':');
        if (colon == std::wstring::npos || colon == 0) return E_FAIL;
        LONG size = 0;
        for (size_t index = 0; index < colon; ++index) {
            wchar_t digit = entry[index];
            if (digit < L'0' || digit > L'9') return E_FAIL;
            size = size * 10 + (digit - L'0');
            // Checked after each digit, so size is at most 32767 before the next step and size *
            // 10 cannot overflow.
            if (size > kLongestSide) return E_FAIL;
        }
        std::wstring kind = entry.substr(colon + 1);
        bool repeat = kind == L"repeat";
        if (size < 1 || (!repeat && kind != L"no")) return E_FAIL;
        if (axis->total + size > kLongestSide) return E_FAIL;
        axis->segments.push_back({ size, repeat });
        axis->total += size;
        if (repeat) {
            axis->hasRepeat = true;
        } else {
            axis->fixed += size;
        }
        start = end + 1;
    }
    return axis->segments.empty() ? E_FAIL : S_OK;
}

// Segments 10:no, 7:repeat, 6:no, 7:repeat at a requested 41 leave 25 for the repeats: each gets 7
// * 25 / 14 = 12, the sum is 40, and the first repeat takes the missing pixel, for 10, 13, 6, 12.
bool StretchTemplate::distribute(const std::vector<Segment>& segments, LONG requested, std::vector<LONG>* sizes)
{
    LONG total = 0;
    LONG fixed = 0;
    for (const Segment& segment : segments) {
        total += segment.size;
        if (!segment.repeat) fixed += segment.size;
    }
    // Without a repeating segment only the exact total fits; with one, requested may go down to
    // fixed, where the repeats get 0.
    if (requested < fixed || (total == fixed && requested != total)) return false;
    sizes->clear();
    LONG sum = 0;
    for (const Segment& segment : segments) {
        LONG size = segment.size;
        if (segment.repeat) {
            size = static_cast<LONG>(static_cast<std::int64_t>(segment.size) * (requested - fixed) / (total - fixed));
        }
        sizes->push_back(size);
        sum += size;
    }
    // The shares were rounded down, so each repeating segment lacks less than a pixel.
    for (size_t index = 0; index < segments.size() && sum < requested; ++index) {
        if (!segments[index].repeat) continue;
        ++(*sizes)[index];
        ++sum;
    }
    return sum == requested;
}

HRESULT StretchTemplate::render(LONG width, LONG height, ZanUITexture** texture)
{
    if (texture == nullptr) return E_POINTER;
    *texture = nullptr;
    CriticalSectionLock lock(m_lock);
    // Sizes are checked before the pieces are built, so an impossible request neither decodes the
    // file nor uses up the single attempt.
    if (width < m_columns.fixed || height < m_rows.fixed) return E_FAIL;
    if ((!m_columns.hasRepeat && width != m_columns.total) || (!m_rows.hasRepeat && height != m_rows.total))
        return E_FAIL;
    if (!m_prepared) {
        // Set before the attempt, so a failed build is not repeated: the first call returns its
        // error, later ones find no pieces and return E_FAIL.
        m_prepared = true;
        if (HRESULT result = buildPieces(); FAILED(result)) return result;
    }
    if (m_pieces.empty()) return E_FAIL;

    std::vector<LONG> columnWidths;
    std::vector<LONG> rowHeights;
    if (!distribute(m_columns.segments, width, &columnWidths) || !distribute(m_rows.segments, height, &rowHeights))
        return E_OUTOFMEMORY;
    size_t columns = columnWidths.size();
    size_t count = columns * rowHeights.size();
    std::unique_ptr<ZanUITextureTile[]> tiles(new (std::nothrow) ZanUITextureTile[count]);
    auto* composite = new (std::nothrow) ZanUITexture(m_display);
    if (!tiles || composite == nullptr) {
        if (composite) composite->release();
        return E_OUTOFMEMORY;
    }
    LONG y = 0;
    for (size_t row = 0; row < rowHeights.size(); ++row) {
        LONG x = 0;
        for (size_t column = 0; column < columns; ++column) {
            // Pieces and tiles share the index row * columns + column; a null texture marks a
            // fully transparent cell, which still takes up its place.
            ZanUITextureTile& tile = tiles[row * columns + column];
            tile.texture = m_pieces[row * columns + column];
            tile.x = x;
            tile.y = y;
            tile.width = columnWidths[column];
            tile.height = rowHeights[row];
            x += columnWidths[column];
        }
        y += rowHeights[row];
    }
    composite->setContent(static_cast<UINT>(width), static_cast<UINT>(height), kFixedOne, kFixedOne);
    composite->setTiles(std::move(tiles), static_cast<int>(count));
    *texture = composite;
    return S_OK;
}

ZanUITexture* StretchTemplate::getPiece(int row, int column) const
{
    int columns = static_cast<int>(m_columns.segments.size());
    // A column past the end must be refused here, since its index would fall into the next row; a
    // row past the end is caught by the size check below. Null also stands for a transparent cell
    // and for pieces not built.
    if (row < 0 || column < 0 || column >= columns || m_pieces.empty()) return nullptr;
    size_t index = static_cast<size_t>(row * columns + column);
    return index < m_pieces.size() ? m_pieces[index] : nullptr;
}

HRESULT StretchTemplate::buildPieces()
{
    IImagingFactory* factory = m_display ? m_display->getImagingFactory() : nullptr;
    if (factory == nullptr) return E_FAIL;
    DecodedImage image;
    if (HRESULT result = decode(*factory, m_imagePath, &image); FAILED(result)) return result;
    // The cells are cut by segment sums, so a mismatch would make cut read beyond the decoded
    // pixels or leave some out.
    if (static_cast<LONG>(image.width) != m_columns.total || static_cast<LONG>(image.height) != m_rows.total)
        return E_FAIL;

    UINT y = 0;
    for (const Segment& row : m_rows.segments) {
        UINT x = 0;
        for (const Segment& column : m_columns.segments) {
            UINT w = static_cast<UINT>(column.size);
            UINT h = static_cast<UINT>(row.size);
            // A 20-pixel segment gets a texture 32 wide. If it repeats, its content is all 32
            // pixels, the 20 followed by the first 12 again; otherwise the content stays 20 and
            // the rest is padding.
            UINT textureWidth = std::max(TextureSizing::powerOfTwoAtLeast(w), kSmallestPiece);
            UINT textureHeight = std::max(TextureSizing::powerOfTwoAtLeast(h), kSmallestPiece);
            UINT contentWidth = column.repeat ? textureWidth : w;
            UINT contentHeight = row.repeat ? textureHeight : h;
            std::unique_ptr<WORD[]> colour = cut(
                image.colour.get(), image.width, x, y, w, h, contentWidth, contentHeight, textureWidth, textureHeight);
            std::unique_ptr<BYTE[]> alpha;
            if (image.alpha) {
                alpha = cut(image.alpha.get(), image.width, x, y, w, h, contentWidth, contentHeight, textureWidth,
                    textureHeight);
            }
            if (!colour || (image.alpha && !alpha)) {
                releasePieces();
                return E_OUTOFMEMORY;
            }
            ZanUITexture* piece = nullptr;
            if (alpha) {
                const BYTE* begin = alpha.get();
                const BYTE* end = begin + static_cast<size_t>(textureWidth) * textureHeight;
                // Padding only copies content pixels, so it does not change the extremes. Both are
                // taken before alpha.reset frees the buffer.
                BYTE highest = *std::max_element(begin, end);
                BYTE lowest = *std::min_element(begin, end);
                if (lowest >= kOpaqueAlpha) alpha.reset();
                if (highest < kTransparentAlpha) {
                    // The null entry keeps the grid's index in step, and x must move on here
                    // because continue skips the step at the end.
                    m_pieces.push_back(nullptr);
                    x += w;
                    continue;
                }
            }
            HRESULT result = m_display->createTextureFromRgb565(
                contentWidth, contentHeight, textureWidth, textureHeight, colour.get(), alpha.get(), &piece);
            // On failure the unique pointers still own the buffers and free them; they let go only
            // after success.
            if (FAILED(result)) {
                releasePieces();
                return result;
            }
            // The display has the buffers now.
            colour.release();
            alpha.release();
            piece->setImageName(m_imagePath);
            m_pieces.push_back(piece);
            x += w;
        }
        y += static_cast<UINT>(row.size);
    }
    return S_OK;
}

// Gives back the template's reference to each piece. After a build that broke off, the emptied
// list keeps render from using a partial grid.
void StretchTemplate::releasePieces()
{
    for (ZanUITexture* piece : m_pieces) {
        if (piece) piece->release();
    }
    m_pieces.clear();
}
