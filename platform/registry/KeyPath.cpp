/*
 * Splits a sub-key path into names kept in the caller's spelling; case is folded only when below
 * builds the stored path for a lookup.
 */
#include "registry/KeyPath.h"

#include "platform/text.h"
#include "platform/utf.h"

namespace velmora::platform {

LONG KeyPath::parse(LPCWSTR subKey, KeyPath& path)
{
    path.m_names.clear();
    if (subKey == nullptr) return ERROR_SUCCESS;
    std::wstring_view rest(subKey);
    while (!rest.empty()) {
        size_t end = rest.find(L'\\');
        // For "\A\\B" the first and third pieces are empty and skipped, leaving A and B; with no
        // further backslash the whole rest is the last name.
        std::wstring_view name = rest.substr(0, end);
        if (name.size() > MaximumNameLength) return ERROR_INVALID_PARAMETER;
        if (!name.empty()) path.m_names.emplace_back(name);
        if (end == std::wstring_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return ERROR_SUCCESS;
}

std::string KeyPath::fold(std::wstring_view name)
{
    std::wstring folded(name);
    for (wchar_t& character : folded) character = caseFold(character);
    return toUtf8(folded);
}

std::string KeyPath::below(const std::string& base) const
{
    std::string path = base;
    for (const std::wstring& name : m_names) path += '\\' + fold(name);
    return path;
}

}  // namespace velmora::platform
