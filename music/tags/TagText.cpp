/*
 * Turns the raw bytes of tag fields into wide strings and numbers. Both converters stop at a zero
 * or at the end of the field, whichever comes first, so a field filled to its last byte needs no
 * terminator.
 */
#include "music/tags/TagText.h"

#include "framework/base/TextConversion.h"

#include <algorithm>
#include <cwchar>
#include <platform/text.h>
#include <platform/utf.h>

namespace {

constexpr DWORD kLargestTrackNumber = 0xFFFF;

} // namespace

std::wstring codePageTagText(UINT codePage, const BYTE* bytes, size_t count)
{
    const BYTE* end = std::find(bytes, bytes + count, BYTE { 0 });
    int length = static_cast<int>(end - bytes);
    if (length == 0) return {};
    const auto* text = reinterpret_cast<const char*>(bytes);
    int needed = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring result(static_cast<size_t>(needed), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, result.data(), needed);
    return result;
}

std::wstring utf16TagText(const BYTE* bytes, size_t count, bool bigEndian)
{
    // Both byte orders are gathered as little-endian, so one conversion serves them.
    std::string littleEndian;
    littleEndian.reserve(count & ~size_t { 1 });
    for (size_t index = 0; index + 1 < count; index += 2) {
        BYTE low = bigEndian ? bytes[index + 1] : bytes[index];
        BYTE high = bigEndian ? bytes[index] : bytes[index + 1];
        if (low == 0 && high == 0) break;
        littleEndian.push_back(static_cast<char>(low));
        littleEndian.push_back(static_cast<char>(high));
    }
    return velmora::platform::fromUtf16Le(littleEndian);
}

void trimBlanks(std::wstring& text)
{
    if (text.empty()) return;
    trimText(text.data());
    // The trim works in place on the terminated buffer, so the size is taken again from the new
    // terminator.
    text.resize(std::wcslen(text.c_str()));
}

WORD leadingTrackNumber(std::wstring_view text)
{
    size_t position = 0;
    while (position < text.size() && (text[position] == L' ' || (text[position] >= L'\t' && text[position] <= L'\r')))
        ++position;
    DWORD number = 0;
    // Holding the value at 65536 keeps the next multiplication within a DWORD however many digits
    // follow: "70000" is held at 65536 and returned as 65535, "7/12" gives 7.
    for (; position < text.size() && text[position] >= L'0' && text[position] <= L'9'; ++position)
        number = std::min(number * 10 + static_cast<DWORD>(text[position] - L'0'), kLargestTrackNumber + 1);
    return static_cast<WORD>(std::min(number, kLargestTrackNumber));
}
