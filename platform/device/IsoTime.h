// Times given to the device tool: "2026-06-21T04:30", with seconds, milliseconds and a zone optional.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>

namespace velmora::device {

// The UTC time of an ISO text; a text without a zone is the device's local time. None when it is no such time.
std::optional<FILETIME> parseIsoTimeAsUtc(const std::string& text);

} // namespace velmora::device
