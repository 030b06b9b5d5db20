// Reads address-book exports (vCard 2.1, 3.0 and 4.0) into contact records.
#pragma once

#include "platform/pimstore.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

struct VCardParseResult {
    std::vector<ContactRecord> contacts;
    std::vector<std::string> messages;
};

class VCardParser {
public:
    // Pictures larger than this, once decoded, are dropped; the contact is kept.
    static constexpr size_t kMaximumPictureBytes = 1024 * 1024;

    // Never fails: what cannot be read is skipped with a message.
    static VCardParseResult parse(std::string_view text);
};

} // namespace velmora::platform
