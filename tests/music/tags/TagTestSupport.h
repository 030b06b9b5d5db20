// Byte fixtures for the tag parser tests, written as real files below a temporary device.
#pragma once

#include "music/tags/MediaTagInfo.h"
#include "support/TempDevice.h"

#include <cstdint>
#include <string>

namespace velmora::test {

std::string bigEndian(std::uint64_t value, int bytes);
std::string littleEndian(std::uint64_t value, int bytes);
// UTF-16LE bytes of a text, without a terminator.
std::string utf16(const std::wstring& text);

struct ParseOutcome {
    HRESULT result;
    MediaTagInfo tags;
};

// A temporary device whose files the parsers read by device path.
class TagFiles {
public:
    // Writes the file "\name" and parses it with the parser of its extension.
    ParseOutcome parse(const std::string& name, const std::string& bytes);
    // The device path of a file written below the root.
    std::wstring write(const std::string& name, const std::string& bytes);

private:
    TempDevice m_device;
};

} // namespace velmora::test
