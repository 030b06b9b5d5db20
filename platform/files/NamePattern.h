// The name patterns of searches: '*' any run of characters, '?' one character, case ignored.
#pragma once

#include <string_view>

namespace velmora::platform {

// "*" and "*.*" match every name, with or without a dot.
bool matchesNamePattern(std::wstring_view name, std::wstring_view pattern);

}  // namespace velmora::platform
