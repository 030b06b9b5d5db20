/*
 * Finds a font file for a family name and style, and serves metrics and one-bit glyphs of it at a
 * given cell height. A request resolves the name through fontconfig, falls back to a pinned
 * family, opens the file once and then makes or reuses a sized face for that file and height.
 * Sized faces of one file share a single FreeType face, so each must activate its own size before
 * loading anything. One process-wide lock covers the library, its tables and the glyph caches.
 */
#include "gdi/FontLibrary.h"
#include "platform/utf.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SIZES_H

namespace velmora::platform::gdi {
namespace {

constexpr const char* kPinnedFolder = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kPinnedFamily = "DejaVu Sans";
constexpr int kLargestCell = 1024;
// Sized faces kept for reuse; font fitting tries many sizes, so the table is emptied when it grows past this.
constexpr std::size_t kSizedFaceLimit = 128;

// The mutex is not recursive: code that holds it must not call glyph or advance, nor drop the last
// reference to a sized face. openFace takes it before the library is first built, so it outlives
// the cached faces at exit.
std::mutex& freetypeLock()
{
    static std::mutex lock;
    return lock;
}

int roundToInt(double value) { return static_cast<int>(std::lround(value)); }

// Everything below runs under freetypeLock.
class Library {
public:
    static Library& get()
    {
        static Library library;
        return library;
    }

    FT_Library freetype() const { return m_freetype; }

    // The face of a file, opened once for the process.
    FT_Face face(const std::string& file)
    {
        auto found = m_faces.find(file);
        if (found != m_faces.end()) return found->second;
        FT_Face face = nullptr;
        // A file that cannot be opened is remembered as null too, so it is not tried again on
        // later requests.
        if (m_freetype == nullptr || FT_New_Face(m_freetype, file.c_str(), 0, &face) != 0) face = nullptr;
        // Bitmap-only fonts are turned down because a cell may have any height up to the limit.
        if (face != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) == 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        m_faces.emplace(file, face);
        return face;
    }

    // The file of an installed family with that name and style; empty when fontconfig knows no such family.
    std::string installedFile(const std::string& family, bool bold, bool italic)
    {
        // The style is part of the key, since bold and italic usually live in files of their own.
        // An empty answer is stored as well, which spares a repeated search for a missing family.
        auto key = std::make_tuple(family, bold, italic);
        auto found = m_resolved.find(key);
        if (found != m_resolved.end()) return found->second;
        std::string file = matchFile(family, bold, italic);
        m_resolved.emplace(key, file);
        return file;
    }

    // Keyed by file and cell height, so different names that resolve to the same file share one
    // sized face.
    std::map<std::tuple<std::string, int>, std::shared_ptr<SizedFace>>& sizedFaces() { return m_sized; }

private:
    Library()
    {
        // Without FreeType every face lookup gives null, and openFace then returns null instead of
        // failing here.
        if (FT_Init_FreeType(&m_freetype) != 0) m_freetype = nullptr;
    }

    // The installed fonts without the system's configuration files: no aliases or substitutions, so a family
    // is found only under its own name (and the configuration parser's leaks stay out of the process).
    static FcConfig* loadFontFolders()
    {
        FcConfig* config = FcConfigCreate();
        if (config == nullptr) return nullptr;
        for (const char* folder : { "/usr/share/fonts", "/usr/local/share/fonts" })
            FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder));
        return config;
    }

    // Asks fontconfig for the nearest font and accepts it only if the family agrees. Weight and
    // slant are not compared afterwards, so a family without a bold file may answer with its
    // regular one.
    std::string matchFile(const std::string& family, bool bold, bool italic)
    {
        // The folders are scanned at the first search that needs them, and the result serves all
        // later ones.
        if (m_fontconfig == nullptr) m_fontconfig = loadFontFolders();
        if (m_fontconfig == nullptr) return {};
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr) return {};
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Fills in the properties left open above, which FcFontMatch expects to be done before it
        // compares fonts.
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(m_fontconfig, pattern, &result);
        FcPatternDestroy(pattern);
        std::string file;
        if (match != nullptr) {
            FcChar8* matchedFamily = nullptr;
            FcChar8* matchedFile = nullptr;
            // fontconfig always finds something; only the family that was asked for counts.
            if (FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily) == FcResultMatch
                && FcStrCmpIgnoreCase(matchedFamily, reinterpret_cast<const FcChar8*>(family.c_str())) == 0
                && FcPatternGetString(match, FC_FILE, 0, &matchedFile) == FcResultMatch)
                file = reinterpret_cast<const char*>(matchedFile);
            // The matched strings belong to this pattern, so the file name had to be copied before
            // it goes.
            FcPatternDestroy(match);
        }
        return file;
    }

    FT_Library m_freetype = nullptr;
    FcConfig* m_fontconfig = nullptr;
    std::map<std::string, FT_Face> m_faces;
    std::map<std::tuple<std::string, bool, bool>, std::string> m_resolved;
    std::map<std::tuple<std::string, int>, std::shared_ptr<SizedFace>> m_sized;
};

class FreeTypeSizedFace final : public SizedFace {
public:
    FreeTypeSizedFace(FT_Face face, FT_Size size, std::string file, int cellHeight)
        : m_face(face)
        , m_size(size)
        , m_file(std::move(file))
    {
        // The table belongs to the face and is null when the font has none.
        const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        // The Windows metrics win when their sum is above zero; otherwise the face's own values
        // are used, where the descender is normally negative and so changes sign.
        double ascender = os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0 ? os2->usWinAscent
                                                                                      : face->ascender;
        double descender = os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0 ? os2->usWinDescent
                                                                                       : -face->descender;
        // With no usable metrics at all, the em is split 80 to 20, which also keeps the division
        // below from hitting zero.
        if (ascender + descender <= 0) {
            ascender = face->units_per_EM * 0.8;
            descender = face->units_per_EM * 0.2;
        }
        // The cell (ascent plus descent) is the requested height, as a positive font height asks.
        double emPixels = cellHeight * face->units_per_EM / (ascender + descender);
        FT_Activate_Size(m_size);
        // Sizes are in 64ths of a point, and at 72 dpi a point is a pixel. For a cell of 20, 2048
        // units per em and metrics 1900 and 500, emPixels is about 17.07 and the size passed is
        // 1092.
        FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(emPixels * 64)), 72, 72);
        double scale = emPixels / face->units_per_EM;
        // In that example 1900 units scale to 15.83, so the ascent is 16 and the descent 4. Taking
        // the descent as the remainder makes the two add up to the cell exactly, whatever the
        // rounding did.
        m_ascent = std::clamp(roundToInt(ascender * scale), 1, cellHeight);
        m_descent = cellHeight - m_ascent;
        m_underlineThickness = std::max(1, roundToInt(face->underline_thickness * scale));
        // FreeType gives the middle of the line, negative below the baseline. Flipping the sign
        // and taking off half the thickness gives the distance down to its top edge, at least 1 so
        // that it stays clear of the baseline.
        m_underlinePosition = std::max(1, roundToInt(-face->underline_position * scale) - m_underlineThickness / 2);
        if (os2 != nullptr && os2->yStrikeoutSize > 0) {
            m_strikeoutThickness = std::max(1, roundToInt(os2->yStrikeoutSize * scale));
            m_strikeoutPosition = roundToInt(os2->yStrikeoutPosition * scale) + m_strikeoutThickness / 2;
        } else {
            // Fonts without strikeout data borrow the underline's thickness and a place a third of
            // the way up the ascent.
            m_strikeoutThickness = m_underlineThickness;
            m_strikeoutPosition = m_ascent / 3;
        }
    }

    ~FreeTypeSizedFace() override
    {
        // Whoever lets go of the last reference must not hold the lock, or this would wait for
        // itself.
        std::lock_guard<std::mutex> guard(freetypeLock());
        FT_Done_Size(m_size);
    }

    int ascent() const override { return m_ascent; }
    int descent() const override { return m_descent; }
    int underlinePosition() const override { return m_underlinePosition; }
    int underlineThickness() const override { return m_underlineThickness; }
    int strikeoutPosition() const override { return m_strikeoutPosition; }
    int strikeoutThickness() const override { return m_strikeoutThickness; }
    const std::string& file() const override { return m_file; }

    std::shared_ptr<const MonoGlyph> glyph(char32_t character) const override
    {
        std::lock_guard<std::mutex> guard(freetypeLock());
        return loadLocked(character);
    }

    int advance(char32_t character) const override
    {
        std::lock_guard<std::mutex> guard(freetypeLock());
        // Advances may be known from an earlier measurement or from a glyph drawn before, so both
        // tables are asked before the font is.
        auto known = m_advances.find(character);
        if (known != m_advances.end()) return known->second;
        auto glyph = m_glyphs.find(character);
        if (glyph != m_glyphs.end()) return glyph->second->advance;
        // Measuring needs the hinted advance only, not the bitmap.
        int advance = 0;
        FT_Activate_Size(m_size);
        // The same mono target as in loadLocked keeps measured and drawn widths equal. A failed
        // load counts as width 0 and is remembered.
        if (FT_Load_Glyph(m_face, FT_Get_Char_Index(m_face, character), FT_LOAD_TARGET_MONO) == 0)
            advance = static_cast<int>((m_face->glyph->advance.x + 32) >> 6);
        m_advances.emplace(character, advance);
        return advance;
    }

private:
    // The caller must hold the lock: this changes the shared face's active size and its glyph slot
    // as well as the cache.
    std::shared_ptr<const MonoGlyph> loadLocked(char32_t character) const
    {
        auto found = m_glyphs.find(character);
        if (found != m_glyphs.end()) return found->second;
        auto glyph = std::make_shared<MonoGlyph>();
        FT_Activate_Size(m_size);
        // A character the font lacks gives index 0, which loads the font's missing-glyph shape.
        FT_UInt index = FT_Get_Char_Index(m_face, character);
        if (FT_Load_Glyph(m_face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
            FT_GlyphSlot slot = m_face->glyph;
            // Advances come in 64ths of a pixel; adding 32 rounds to the nearest, so 480 (7.5
            // pixels) becomes 8.
            glyph->advance = static_cast<int>((slot->advance.x + 32) >> 6);
            const FT_Bitmap& bitmap = slot->bitmap;
            // A space has an advance but no bitmap, so it keeps its width and has no pixels.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO && bitmap.buffer != nullptr) {
                glyph->left = slot->bitmap_left;
                glyph->top = slot->bitmap_top;
                glyph->width = static_cast<int>(bitmap.width);
                glyph->rows = static_cast<int>(bitmap.rows);
                // The slot is overwritten by the next load, so the pixels are copied out, one
                // element for each.
                glyph->pixels.resize(static_cast<std::size_t>(glyph->width) * glyph->rows);
                for (int row = 0; row < glyph->rows; ++row) {
                    // Rows are pitch bytes apart, which can be more than the width needs. Bits run
                    // from the highest down: column 10 is in byte 1, shifted right by 5.
                    const unsigned char* source = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
                    for (int column = 0; column < glyph->width; ++column)
                        glyph->pixels[static_cast<std::size_t>(row) * glyph->width + column]
                            = (source[column >> 3] >> (7 - (column & 7))) & 1;
                }
            }
        }
        // Glyphs of huge sizes are not kept: a few of them would fill the memory.
        if (glyph->pixels.size() <= 64 * 1024) m_glyphs.emplace(character, glyph);
        return glyph;
    }

    // Held without ownership: the library keeps opened faces for the life of the process, while
    // m_size belongs to this object.
    FT_Face m_face;
    FT_Size m_size;
    std::string m_file;
    int m_ascent = 0;
    int m_descent = 0;
    int m_underlinePosition = 0;
    int m_underlineThickness = 1;
    int m_strikeoutPosition = 0;
    int m_strikeoutThickness = 1;
    mutable std::unordered_map<char32_t, std::shared_ptr<const MonoGlyph>> m_glyphs;
    mutable std::unordered_map<char32_t, int> m_advances;
};

std::string pinnedFile(Library& library, bool bold, bool italic)
{
    static const char* const kStyles[4] = { "DejaVuSans.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-Bold.ttf",
        "DejaVuSans-BoldOblique.ttf" };
    // Bold counts 2 and italic 1, so bold italic picks entry 3; the order of the table must match.
    std::string file = std::string(kPinnedFolder) + kStyles[(bold ? 2 : 0) + (italic ? 1 : 0)];
    // The fixed path comes first; fontconfig is asked for the same family only when that file
    // cannot be used.
    if (library.face(file) != nullptr) return file;
    return library.installedFile(kPinnedFamily, bold, italic);
}

} // namespace

std::shared_ptr<SizedFace> openFace(const std::wstring& name, bool bold, bool italic, int cellHeight)
{
    // A height of zero or less becomes 1, so the scaling in the sized face works with a positive
    // cell.
    cellHeight = std::clamp(cellHeight, 1, kLargestCell);
    std::unique_lock<std::mutex> guard(freetypeLock());
    Library& library = Library::get();
    std::string family = velmora::platform::toUtf8(name);
    std::string file;
    if (!family.empty() && FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(family.c_str()),
                               reinterpret_cast<const FcChar8*>("Tahoma")) != 0)
        file = library.installedFile(family, bold, italic);
    // A resolved file may still fail to open or hold no scalable outlines, and then the pinned
    // family takes over as if the name were unknown.
    if (file.empty() || library.face(file) == nullptr) file = pinnedFile(library, bold, italic);
    FT_Face face = file.empty() ? nullptr : library.face(file);
    if (face == nullptr) return nullptr;

    auto& sized = library.sizedFaces();
    auto key = std::make_tuple(file, cellHeight);
    auto found = sized.find(key);
    if (found != sized.end()) return found->second;
    FT_Size size = nullptr;
    if (FT_New_Size(face, &size) != 0) return nullptr;
    // From here the sized face owns the FT_Size and releases it in its destructor.
    auto created = std::make_shared<FreeTypeSizedFace>(face, size, file, cellHeight);
    // At 128 entries the whole table is emptied and the new face becomes its first entry.
    if (sized.size() >= kSizedFaceLimit) {
        // The faces' destructors take the lock themselves; the ones still in use live on with their users.
        auto dropped = std::move(sized);
        // A map that was moved from has no guaranteed contents, so it is cleared before reuse.
        sized.clear();
        sized.emplace(key, created);
        // The lock must be released before dropped goes out of scope at the return, because that
        // may run the faces' destructors.
        guard.unlock();
        return created;
    }
    sized.emplace(key, created);
    return created;
}

} // namespace velmora::platform::gdi
