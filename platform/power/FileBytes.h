// Whole reads and writes of the small files of the power area, resumed after signals.
#pragma once

#include <cstddef>
#include <string>

namespace velmora::platform {

// False, with errno set, when not every byte could be written.
bool writeAllBytes(int descriptor, const std::string& bytes);
// The bytes up to the end of the file, at most limit of them.
std::string readBytesUpTo(int descriptor, size_t limit);

} // namespace velmora::platform
