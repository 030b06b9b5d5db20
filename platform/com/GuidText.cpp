// Identifiers as braced text: "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}".
#include "platform/com.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// 32 digits, 4 dashes and 2 braces; the terminator is not counted.
constexpr std::size_t s_textLength = 38;

// Accepts both cases: L'c' and L'C' both give 2 + 10 = 12.
std::optional<unsigned> hexDigit(wchar_t character)
{
    if (character >= L'0' && character <= L'9') return character - L'0';
    if (character >= L'a' && character <= L'f') return character - L'a' + 10;
    if (character >= L'A' && character <= L'F') return character - L'A' + 10;
    return std::nullopt;
}

// Reads the hexadecimal digits of text, skipping its dashes, into bytes in text order.
bool readHexBytes(std::wstring_view text, BYTE* bytes)
{
    // The text may hold at most 32 digits, because the index is not checked against the 16 bytes.
    // parseGuid ensures this through the fixed length and the four dashes.
    std::size_t byteIndex = 0;
    bool highHalf = true;
    for (wchar_t character : text) {
        if (character == L'-') continue;
        std::optional<unsigned> digit = hexDigit(character);
        if (!digit) return false;
        if (highHalf) {
            // The first digit is assigned, not ORed, since the caller's buffer is uninitialised:
            // "A7" stores 0xA0 and then 0xA7.
            bytes[byteIndex] = static_cast<BYTE>(*digit << 4);
        } else {
            bytes[byteIndex++] |= static_cast<BYTE>(*digit);
        }
        highHalf = !highHalf;
    }
    return byteIndex == 16;
}

std::optional<GUID> parseGuid(LPCOLESTR text)
{
    if (!text) return std::nullopt;
    std::wstring_view view(text);
    if (view.size() != s_textLength || view.front() != L'{' || view.back() != L'}') return std::nullopt;
    // Positions count the opening brace: groups of 8, 4, 4 and 4 digits put the dashes at 9, 14,
    // 19 and 24.
    for (std::size_t dash : { 9u, 14u, 19u, 24u }) {
        if (view[dash] != L'-') return std::nullopt;
    }
    // With the dashes in place, any further dash leaves fewer than 32 digits and fails the reading.
    BYTE bytes[16];
    if (!readHexBytes(view.substr(1, s_textLength - 2), bytes)) return std::nullopt;
    GUID guid {};
    // The first three fields are numbers, so they are built from the most significant byte down,
    // whatever the machine's byte order. The last eight bytes stay in text order.
    guid.Data1 = (DWORD { bytes[0] } << 24) | (DWORD { bytes[1] } << 16) | (DWORD { bytes[2] } << 8) | bytes[3];
    guid.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid.Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    std::copy(bytes + 8, bytes + 16, guid.Data4);
    return guid;
}

// The two public parsers differ only in their code for malformed text, which includes null text.
// On that failure the output becomes GUID_NULL.
HRESULT guidFromString(LPCOLESTR text, GUID* guid, HRESULT badText)
{
    if (!guid) return E_INVALIDARG;
    std::optional<GUID> parsed = parseGuid(text);
    *guid = parsed.value_or(GUID_NULL);
    return parsed ? S_OK : badText;
}

} // namespace

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID classId)
{
    return guidFromString(text, classId, CO_E_CLASSSTRING);
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid)
{
    return guidFromString(text, iid, E_INVALIDARG);
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int bufferSize)
{
    // A return of 0 means nothing was written; success returns 39, which counts the terminator.
    if (!buffer || bufferSize < static_cast<int>(s_textLength + 1)) return 0;
    std::swprintf(buffer, s_textLength + 1, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2],
        guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return static_cast<int>(s_textLength + 1);
}
