// A sub-key path as callers write it: names between backslashes, where leading, trailing and repeated
// backslashes do not count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace velmora::platform {

class KeyPath {
public:
    // The longest key name the registry keeps.
    static constexpr size_t MaximumNameLength = 255;
    // The longest value name.
    static constexpr size_t MaximumValueNameLength = 16383;

    // ERROR_SUCCESS, or ERROR_INVALID_PARAMETER for a name that is too long. A null path is empty.
    static LONG parse(LPCWSTR subKey, KeyPath& path);
    // The form in which names are stored for lookups: folded case, UTF-8.
    static std::string fold(std::wstring_view name);

    bool empty() const { return m_names.empty(); }
    const std::vector<std::wstring>& names() const { return m_names; }
    // The stored path of this path below the key stored as base.
    std::string below(const std::string& base) const;

private:
    std::vector<std::wstring> m_names;
};

}  // namespace velmora::platform
