// BSTR: a 32-bit byte length, then the characters, then a terminator; the pointer names the characters.
#include "platform/comdispatch.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace {

using LengthPrefix = std::uint32_t;

// The largest character count whose byte length still fits the prefix.
constexpr UINT s_maximumLength = (std::numeric_limits<LengthPrefix>::max() - sizeof(OLECHAR)) / sizeof(OLECHAR);

// The allocation begins at the prefix, so one step back from the characters gives both the stored
// length and the pointer that free needs.
LengthPrefix* prefixOf(BSTR text)
{
    return reinterpret_cast<LengthPrefix*>(text) - 1;
}

// Lays out prefix, characters and terminator in one block and returns the address just past the
// prefix. A null source gives length zeroed characters.
BSTR allocate(const OLECHAR* source, UINT length)
{
    // Keeps characterBytes within 32 bits, so the cast into the prefix cannot truncate it.
    if (length > s_maximumLength) return nullptr;
    std::size_t characterBytes = std::size_t { length } * sizeof(OLECHAR);
    void* block = std::malloc(sizeof(LengthPrefix) + characterBytes + sizeof(OLECHAR));
    if (!block) return nullptr;
    auto* prefix = static_cast<LengthPrefix*>(block);
    *prefix = static_cast<LengthPrefix>(characterBytes);
    auto* text = reinterpret_cast<OLECHAR*>(prefix + 1);
    if (source) {
        // Copies by count: embedded null characters survive, and the source must have length
        // readable characters.
        std::memcpy(text, source, characterBytes);
    } else {
        std::memset(text, 0, characterBytes);
    }
    text[length] = L'\0';
    return text;
}

} // namespace

BSTR SysAllocString(const OLECHAR* text)
{
    if (!text) return nullptr;
    std::size_t length = std::wcslen(text);
    // Checked before the cast to UINT, which could wrap a huge length to a small one.
    if (length > s_maximumLength) return nullptr;
    return allocate(text, static_cast<UINT>(length));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length)
{
    return allocate(text, length);
}

void SysFreeString(BSTR text)
{
    if (text) std::free(prefixOf(text));
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *prefixOf(text) : 0;
}

// Derived from the stored byte length, not by looking for a terminator, so a text with a null in
// its middle keeps its full length.
UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

BOOL SysReAllocStringLen(BSTR* text, const OLECHAR* source, UINT length)
{
    if (!text) return FALSE;
    // A new block first: the source may lie inside the old text.
    BSTR replacement = allocate(source, length);
    if (!replacement) return FALSE;
    // The old text goes only once its replacement exists, so on failure *text is still valid and
    // still the caller's.
    SysFreeString(*text);
    *text = replacement;
    return TRUE;
}

BOOL SysReAllocString(BSTR* text, const OLECHAR* source)
{
    // A null source makes an empty string, not a null pointer.
    if (!source) return SysReAllocStringLen(text, nullptr, 0);
    std::size_t length = std::wcslen(source);
    if (length > s_maximumLength) return FALSE;
    return SysReAllocStringLen(text, source, static_cast<UINT>(length));
}
