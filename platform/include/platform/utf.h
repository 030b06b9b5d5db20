// Conversions between wide text and UTF-8 used at every byte edge of the platform.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace velmora::platform {

// Wide text to UTF-8; unpaired surrogates and invalid code points become U+FFFD.
VELMORA_PLATFORM_API std::string toUtf8(std::wstring_view text);
// UTF-8 to wide text; a text that is not valid UTF-8 is decoded as Windows-1252 as a whole.
VELMORA_PLATFORM_API std::wstring fromUtf8(std::string_view text);
// Strict UTF-8 check.
VELMORA_PLATFORM_API bool isValidUtf8(std::string_view text);
// Windows-1252 bytes to wide text and back ('?' for what the code page cannot hold).
VELMORA_PLATFORM_API std::wstring fromWindows1252(std::string_view text);
VELMORA_PLATFORM_API std::string toWindows1252(std::wstring_view text);
// UTF-16LE bytes (2 per code unit) and wide text.
VELMORA_PLATFORM_API std::string toUtf16Le(std::wstring_view text);
VELMORA_PLATFORM_API std::wstring fromUtf16Le(std::string_view bytes);

}  // namespace velmora::platform
