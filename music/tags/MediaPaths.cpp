/*
 * Derives display names and hashes from paths. getDisplayName cuts the directory, then the
 * extension if the media type is known, then the length.
 */
#include "music/tags/MediaPaths.h"

#include "music/tags/MediaTypeTable.h"

#include <platform/text.h>

namespace {

constexpr size_t kLongestDisplayName = MAX_PATH - 1;

} // namespace

HRESULT getDisplayName(const wchar_t* path, size_t length, std::wstring* text)
{
    if (!path || !text) return E_FAIL;
    std::wstring_view name = fileNameOf(std::wstring_view(path, length));
    if (mediaTypeFromPath(path, length) != kMediaTypeUnknown) name = stripExtension(name);
    *text = name.substr(0, kLongestDisplayName);
    return S_OK;
}

// Multiplies by 33 and adds, wrapping at 32 bits: "a" gives 5381 * 33 + 97 = 177670. Null text
// hashes like empty text.
DWORD hashPathNoCase(const wchar_t* text, size_t length, bool caseSensitive)
{
    DWORD hash = 5381;
    if (!text) return hash;
    for (size_t index = 0; index < length; ++index) {
        wchar_t character = caseSensitive ? text[index] : velmora::platform::toLowerCase(text[index]);
        hash = hash * 33 + static_cast<DWORD>(character);
    }
    return hash;
}

std::wstring_view fileNameOf(std::wstring_view path)
{
    size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

std::wstring_view stripExtension(std::wstring_view name)
{
    size_t dot = name.rfind(L'.');
    // A leading dot is no extension: ".mp3" stays whole, while "a.b.mp3" becomes "a.b".
    return dot == std::wstring_view::npos || dot == 0 ? name : name.substr(0, dot);
}
