/*
 * Carries the path between the record's fixed UTF-16 field and wide strings, by way of
 * little-endian bytes in both directions, and cuts a program path down to its folder.
 */
#include "framework/host/PanelInfo.h"

#include <algorithm>
#include <iterator>
#include <platform/utf.h>

std::wstring panelInfoPath(const PanelInfo& info)
{
    const char16_t* end = std::find(std::begin(info.path), std::end(info.path), u'\0');
    std::string bytes;
    for (const char16_t* unit = info.path; unit != end; ++unit) {
        bytes.push_back(static_cast<char>(*unit & 0xFF));
        bytes.push_back(static_cast<char>(*unit >> 8));
    }
    return velmora::platform::fromUtf16Le(bytes);
}

void setPanelInfoPath(PanelInfo& info, std::wstring_view path)
{
    std::string bytes = velmora::platform::toUtf16Le(path);
    // Two bytes make one unit; at most MAX_PATH - 1 units are copied, which leaves room for the
    // terminator.
    size_t units = std::min(bytes.size() / 2, std::size(info.path) - 1);
    for (size_t index = 0; index < units; ++index) {
        // The BYTE casts stop sign extension where char is signed: bytes E9 00 must give 0x00E9,
        // not 0xFFE9.
        info.path[index] = static_cast<char16_t>(
            static_cast<BYTE>(bytes[2 * index]) | (static_cast<BYTE>(bytes[2 * index + 1]) << 8));
    }
    info.path[units] = u'\0';
}

std::wstring folderOfPath(std::wstring_view path)
{
    size_t backslash = path.rfind(L'\\');
    return backslash == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, backslash + 1));
}
