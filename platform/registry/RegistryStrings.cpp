// Wide text and the UTF-16LE bytes that string values hold.
#include <cstring>

#include "platform/registry.h"
#include "platform/utf.h"

namespace velmora::platform {

namespace {

void appendText(std::vector<BYTE>& bytes, std::wstring_view text)
{
    std::string encoded = toUtf16Le(text);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    bytes.push_back(0);
    bytes.push_back(0);
}

// The length in bytes of the text starting at offset: up to its 2-byte terminator or the end of the whole
// code units.
size_t textLength(const BYTE* data, size_t size, size_t offset)
{
    size_t end = offset;
    while (end + 1 < size && (data[end] != 0 || data[end + 1] != 0)) end += 2;
    return std::min(end, size & ~size_t{1}) - offset;
}

}  // namespace

std::vector<BYTE> registryStringBytes(std::wstring_view text)
{
    std::vector<BYTE> bytes;
    appendText(bytes, text);
    return bytes;
}

std::vector<BYTE> registryMultiStringBytes(const std::vector<std::wstring>& texts)
{
    std::vector<BYTE> bytes;
    for (const std::wstring& text : texts) appendText(bytes, text);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::wstring registryStringFromBytes(const BYTE* data, DWORD size)
{
    if (data == nullptr) return {};
    size_t length = textLength(data, size, 0);
    return fromUtf16Le(std::string_view(reinterpret_cast<const char*>(data), length));
}

std::vector<std::wstring> registryMultiStringFromBytes(const BYTE* data, DWORD size)
{
    std::vector<std::wstring> texts;
    if (data == nullptr) return texts;
    size_t offset = 0;
    while (offset + 1 < size) {
        size_t length = textLength(data, size, offset);
        if (length == 0) break;
        texts.push_back(fromUtf16Le(std::string_view(reinterpret_cast<const char*>(data) + offset, length)));
        offset += length + 2;
    }
    return texts;
}

}  // namespace velmora::platform
