// The text mode of C run-time streams: a carriage return right before a line feed is dropped on reading, as
// files written on other systems end their lines so. Writing passes bytes unchanged (lines end with a line
// feed here). Positions stay byte offsets of the file, so ftell and fseek agree with the file's contents.
#pragma once

#include <array>
#include <cstdio>

#include "files/UniqueFd.h"

namespace velmora::platform {

class TextModeStream {
public:
    // A stream over fd in the fopen mode (the descriptor already opened for it); null with errno set.
    static FILE* open(UniqueFd fd, const char* mode);

private:
    explicit TextModeStream(UniqueFd fd);

    ssize_t read(char* out, size_t size);
    ssize_t write(const char* data, size_t size);
    int seek(off64_t* offset, int whence);
    int close();

    // Appends more of the file to the buffer (after moving what is left to its front); bytes read, -1 on error.
    ssize_t readMore();
    off64_t position() const { return m_bufferOffset + static_cast<off64_t>(m_begin); }
    void dropBuffer(off64_t offset);

    UniqueFd m_fd;
    std::array<char, 4096> m_buffer = {};
    size_t m_begin = 0;
    size_t m_end = 0;
    off64_t m_bufferOffset = 0;  // the file offset of m_buffer[0]
};

}  // namespace velmora::platform
