// Writes a canvas as an 8-bit RGB PNG into an open file.
#pragma once

#include "present/Canvas.h"

namespace velmora::platform {

class PngWriter {
public:
    // ERROR_SUCCESS, ERROR_WRITE_FAULT when the file takes no more, ERROR_OUTOFMEMORY when libpng cannot start.
    static DWORD write(const Canvas& canvas, int descriptor);
};

} // namespace velmora::platform
