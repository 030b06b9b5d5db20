// Reads the encoded bytes of an image from a stream or a file, within the encoded-size budget.
#pragma once

#include "platform/com.h"

#include <vector>

namespace velmora::platform {

class ImageSource {
public:
    // Reads to the end of the stream; its error as it comes, E_OUTOFMEMORY beyond the budget.
    static HRESULT readStream(IStream* stream, std::vector<BYTE>& bytes);
    // A device path; the file's error as an HRESULT.
    static HRESULT readFile(LPCWSTR fileName, std::vector<BYTE>& bytes);
};

} // namespace velmora::platform
