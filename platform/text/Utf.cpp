/*
 * Converts between wide strings with one code point per character and UTF-8, Windows-1252 or
 * UTF-16LE bytes; code points above 0xFFFF are stored in a single wchar_t, which therefore has to
 * be 32 bits wide. decodeOne() serves both the UTF-8 check and the decoding, and appendUtf8() the
 * encoding. The conversions report no errors: what does not fit becomes U+FFFD or '?', and
 * fromUtf8() rereads invalid input as Windows-1252.
 */
#include "platform/utf.h"

namespace velmora::platform {

namespace {

// Windows-1252 bytes 0x80..0x9F; 0 marks the five unassigned ones, which map to themselves.
constexpr char16_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr wchar_t kReplacement = 0xFFFD;

// Surrogates, 0xD800 to 0xDFFF, are not characters by themselves and are excluded.
bool isScalar(char32_t c) { return c < 0x110000 && (c < 0xD800 || c > 0xDFFF); }

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when it is invalid.
size_t decodeOne(std::string_view text, size_t i, char32_t& out)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        out = lead;
        return 1;
    }
    size_t length;
    char32_t value;
    // The high bits of the lead byte give the length, its low bits the top of the value. A stray
    // continuation byte (10xxxxxx) or a lead from 0xF8 up matches no branch.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // within bounds.
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    static constexpr char32_t kMinimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, such as C0 80, whose value 0 is below the two-byte minimum 0x80, as
    // well as encoded surrogates and values above 0x10FFFF.
    if (value < kMinimum[length] || !isScalar(value)) return 0;
    out = value;
    return length;
}

// Expects a scalar value, which the caller has to ensure. U+00E9 becomes C3 A9: 0xC0 | 3, then
// 0x80 | 0x29.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::string toUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // The replacement keeps the output valid UTF-8 whatever the input holds.
        appendUtf8(out, isScalar(c) ? c : char32_t{kReplacement});
    }
    return out;
}

bool isValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        size_t length = decodeOne(text, i, c);
        // Must return here, since adding a length of 0 would never advance the loop.
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::wstring fromUtf8(std::string_view text)
{
    // One bad byte changes the reading of the whole text: C3 A9 FF gives three characters, not an
    // é and an error. The check also ensures that decodeOne() cannot return 0 in the loop below.
    if (!isValidUtf8(text)) return fromWindows1252(text);
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c;
        i += decodeOne(text, i, c);
        out += static_cast<wchar_t>(c);
    }
    return out;
}

std::wstring fromWindows1252(std::string_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char b = static_cast<unsigned char>(ch);
        // Only 0x80 to 0x9F need the table; other bytes equal their code point.
        if (b >= 0x80 && b <= 0x9F && kHigh1252[b - 0x80] != 0)
            out += static_cast<wchar_t>(kHigh1252[b - 0x80]);
        else
            out += static_cast<wchar_t>(b);
    }
    return out;
}

std::string toWindows1252(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        // Code points 0x80 to 0x9F are left out because those bytes mostly mean other characters.
        // Each path adds exactly one byte per character, which encodeWindows1252() in CodePage.cpp
        // depends on.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            out += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        for (int k = 0; k < 32; ++k) {
            char16_t entry = kHigh1252[k];
            // Searches the table backwards: U+20AC is found at 0 and gives byte 0x80. An
            // unassigned slot matches its own code point, so U+0081 gives 0x81 and every byte
            // survives a round trip.
            if ((entry != 0 && entry == c) || (entry == 0 && c == static_cast<char32_t>(0x80 + k))) {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        out += mapped;
    }
    return out;
}

std::string toUtf16Le(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size() * 2);
    // Writes the low byte first. No byte order mark is put in front.
    auto unit = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    for (wchar_t w : text) {
        char32_t c = static_cast<char32_t>(w);
        if (!isScalar(c)) c = kReplacement;
        if (c >= 0x10000) {
            // Splits the 20 remaining bits into two units: U+1F600 leaves 0xF600, whose upper part
            // 0x3D gives D83D and whose lower part 0x200 gives DE00.
            c -= 0x10000;
            unit(static_cast<char16_t>(0xD800 + (c >> 10)));
            unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            unit(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring fromUtf16Le(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    auto unitAt = [&](size_t i) {
        return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                     (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    // An odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char16_t u = unitAt(i);
        // The second test makes sure that a whole unit follows before it is read.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char16_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low surrogate; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        // A surrogate without its partner becomes U+FFFD and uses up only itself, so the unit
        // after it is decoded on its own.
        out += (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : static_cast<wchar_t>(u);
    }
    return out;
}

}  // namespace velmora::platform
