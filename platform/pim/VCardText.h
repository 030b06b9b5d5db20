// The value codings of vCard properties: quoted-printable, base64, data URIs, character sets and escapes.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform::vcard {

// Undoes =XX; a broken escape stays as written.
std::string decodeQuotedPrintable(std::string_view text);
// Ignores white space; none for any other character outside the alphabet or for more than maximumBytes.
std::optional<std::vector<BYTE>> decodeBase64(std::string_view text, size_t maximumBytes);
// "data:[type][;base64],payload"; none for anything else or a broken payload.
std::optional<std::vector<BYTE>> decodeDataUri(std::string_view text, size_t maximumBytes);
// Bytes in the named character set (empty: UTF-8) to UTF-8; text that is not valid in it is read as
// Windows-1252. changed tells that the fallback was used.
std::string toUtf8Text(std::string_view bytes, std::string_view charset, bool* changed);
// Splits a structured value at unescaped semicolons and undoes \\ \, \; \n.
std::vector<std::string> splitComponents(std::string_view text);
std::string unescape(std::string_view text);
std::string trim(std::string_view text);
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

} // namespace velmora::platform::vcard
