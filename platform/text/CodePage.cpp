/*
 * Implements the Win32 conversions between multibyte and wide text for three code page values.
 * Each call checks its arguments, makes a view of the input, converts all of it into a temporary
 * string and lets copyOut() measure or copy that. Failures go through fail(), which sets the last
 * error and returns 0. CP_ACP takes the UTF-8 path, in line with GetACP().
 */
#include "platform/kernel.h"
#include "platform/text.h"
#include "platform/utf.h"

#include <cstring>
#include <optional>

namespace {

bool isKnownCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == CP_UTF8 || codePage == CP_WINDOWS_1252;
}

int fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// The size query, the exact fit and the short buffer of both conversions.
template <typename Character>
int copyOut(const std::basic_string<Character>& converted, Character* output, int outputCount)
{
    int needed = static_cast<int>(converted.size());
    // A count of 0 is a size query: the output is not touched and may be null.
    if (outputCount == 0) return needed;
    if (needed > outputCount) return fail(ERROR_INSUFFICIENT_BUFFER);
    // Reached only when all of it fits, so a short buffer stays unwritten. No terminator is added;
    // there is one only if the input included it.
    std::memcpy(output, converted.data(), converted.size() * sizeof(Character));
    return needed;
}

// A count of -1 takes the text up to and including its terminator.
template <typename Character> std::basic_string_view<Character> inputText(const Character* text, int count)
{
    // For "ab", -1 yields three characters with the terminator, while a count of 2 yields just the
    // two.
    if (count != -1) return { text, static_cast<size_t>(count) };
    return { text, std::char_traits<Character>::length(text) + 1 };
}

std::string encodeWindows1252(std::wstring_view text, char defaultChar, bool& usedDefault)
{
    std::string encoded = velmora::platform::toWindows1252(text);
    for (size_t index = 0; index < text.size(); ++index) {
        // Relies on toWindows1252() writing one byte per character, so the indexes match. A '?'
        // whose source was not a question mark is an unmappable character.
        if (encoded[index] != '?' || text[index] == L'?') continue;
        encoded[index] = defaultChar;
        usedDefault = true;
    }
    return encoded;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int byteCount, LPWSTR wide, int wideCount)
{
    if (!isKnownCodePage(codePage)) return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) return fail(ERROR_INVALID_FLAGS);
    // Counts below -1 must be refused before inputText() casts them to size_t. A null output is
    // accepted only for a size query.
    if (multiByte == nullptr || byteCount == 0 || byteCount < -1 || wideCount < 0 || (wide == nullptr && wideCount > 0))
        return fail(ERROR_INVALID_PARAMETER);
    std::string_view input = inputText(multiByte, byteCount);
    if (codePage == CP_WINDOWS_1252) return copyOut(velmora::platform::fromWindows1252(input), wide, wideCount);
    // Without the flag, invalid UTF-8 is not refused: fromUtf8() reads the whole input as
    // Windows-1252 instead.
    if ((flags & MB_ERR_INVALID_CHARS) != 0 && !velmora::platform::isValidUtf8(input))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    return copyOut(velmora::platform::fromUtf8(input), wide, wideCount);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR multiByte, int byteCount,
    LPCSTR defaultChar, BOOL* usedDefaultChar)
{
    if (!isKnownCodePage(codePage)) return fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0) return fail(ERROR_INVALID_FLAGS);
    if (wide == nullptr || wideCount == 0 || wideCount < -1 || byteCount < 0 || (multiByte == nullptr && byteCount > 0))
        return fail(ERROR_INVALID_PARAMETER);
    // Only CP_UTF8 itself refuses these arguments; with CP_ACP the default character is ignored
    // and the flag reports FALSE.
    if (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    std::wstring_view input = inputText(wide, wideCount);
    bool usedDefault = false;
    std::string converted = codePage == CP_WINDOWS_1252
        ? encodeWindows1252(input, defaultChar ? *defaultChar : '?', usedDefault)
        : velmora::platform::toUtf8(input);
    int result = copyOut(converted, multiByte, byteCount);
    // Written after a size query too, but left alone on failure. A result of 0 can only be a
    // failure, because empty input was refused above.
    if (result != 0 && usedDefaultChar != nullptr) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    return result;
}

UINT GetACP()
{
    return CP_UTF8;
}
