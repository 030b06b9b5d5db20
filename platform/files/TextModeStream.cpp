/*
 * Wraps a descriptor in a C stream whose reads drop the carriage return of each CR LF pair. The C
 * library calls back into read, write, seek and close, which share one buffer. While bytes are
 * buffered the descriptor stands at the end of the buffer, ahead of the caller, so writing and
 * seeking must move it before the buffer is dropped.
 */
#include "files/TextModeStream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::platform {

FILE* TextModeStream::open(UniqueFd fd, const char* mode)
{
    // The stream object belongs to the FILE once fopencookie succeeds, and close deletes it; on
    // failure it is deleted here.
    auto* stream = new TextModeStream(std::move(fd));
    cookie_io_functions_t functions = {
        [](void* cookie, char* out, size_t size) { return static_cast<TextModeStream*>(cookie)->read(out, size); },
        [](void* cookie, const char* data, size_t size) {
            return static_cast<TextModeStream*>(cookie)->write(data, size);
        },
        [](void* cookie, off64_t* offset, int whence) {
            return static_cast<TextModeStream*>(cookie)->seek(offset, whence);
        },
        [](void* cookie) { return static_cast<TextModeStream*>(cookie)->close(); },
    };
    FILE* file = fopencookie(stream, mode, functions);
    if (file == nullptr) {
        delete stream;
        return nullptr;
    }
    // Unbuffered: the C library would otherwise count positions in the bytes handed to it, which lack the
    // dropped carriage returns. This object buffers the file itself.
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

TextModeStream::TextModeStream(UniqueFd fd)
    : m_fd(std::move(fd))
{
    // Counting starts where the descriptor already stands, or at 0 when it cannot tell, as with a
    // pipe.
    off64_t offset = lseek64(m_fd.get(), 0, SEEK_CUR);
    m_bufferOffset = offset < 0 ? 0 : offset;
}

ssize_t TextModeStream::readMore()
{
    // Callers come here with at most one unread byte, so after the move there is room for at least
    // 4095 more. With m_begin 4095 and m_end 4096, the last byte moves to index 0 and
    // m_bufferOffset grows by 4095.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_bufferOffset += static_cast<off64_t>(m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    for (;;) {
        ssize_t got = ::read(m_fd.get(), m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) m_end += static_cast<size_t>(got);
        return got;
    }
}

ssize_t TextModeStream::read(char* out, size_t size)
{
    size_t produced = 0;
    while (produced < size) {
        if (m_begin == m_end) {
            ssize_t got = readMore();
            // Bytes already produced are reported first; an error with none produced gives -1.
            if (got < 0) return produced > 0 ? static_cast<ssize_t>(produced) : -1;
            if (got == 0) break;
        }
        char character = m_buffer[m_begin];
        // At the end of the file nothing follows, so a final carriage return is kept: "a\r\nb\r"
        // reads as "a\nb\r".
        if (character == '\r' && m_begin + 1 == m_end) {
            // The byte after a carriage return decides whether it stays.
            if (readMore() < 0) return produced > 0 ? static_cast<ssize_t>(produced) : -1;
        }
        ++m_begin;
        if (character == '\r' && m_begin < m_end && m_buffer[m_begin] == '\n') continue;
        out[produced++] = character;
    }
    return static_cast<ssize_t>(produced);
}

// Only the bookkeeping changes here; the descriptor must already stand at offset.
void TextModeStream::dropBuffer(off64_t offset)
{
    m_bufferOffset = offset;
    m_begin = m_end = 0;
}

ssize_t TextModeStream::write(const char* data, size_t size)
{
    // The descriptor has read ahead of the position the caller sees.
    if (m_begin != m_end) {
        // If 4096 bytes were buffered and the caller has taken 10, the descriptor is at 4096 but
        // the write belongs at 10.
        if (lseek64(m_fd.get(), position(), SEEK_SET) < 0) return -1;
        dropBuffer(position());
    }
    size_t written = 0;
    while (written < size) {
        ssize_t put = ::write(m_fd.get(), data + written, size - written);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) break;
        written += static_cast<size_t>(put);
    }
    // The kernel is asked because a descriptor in append mode writes at the end of the file,
    // wherever it stood before.
    off64_t offset = lseek64(m_fd.get(), 0, SEEK_CUR);
    dropBuffer(offset < 0 ? position() + static_cast<off64_t>(written) : offset);
    return written > 0 || size == 0 ? static_cast<ssize_t>(written) : -1;
}

int TextModeStream::seek(off64_t* offset, int whence)
{
    // A pure position query keeps the buffer and needs no seekable descriptor.
    if (whence == SEEK_CUR && *offset == 0) {
        *offset = position();
        return 0;
    }
    off64_t target = *offset;
    // Relative moves start from the caller's position, not from the descriptor's, which may be
    // further on.
    if (whence == SEEK_CUR) target += position();
    if (whence == SEEK_END) {
        struct stat status;
        if (fstat(m_fd.get(), &status) != 0) return -1;
        target += status.st_size;
    }
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (lseek64(m_fd.get(), target, SEEK_SET) < 0) return -1;
    // Dropped only after the move succeeded, so a failed seek leaves the buffered bytes readable.
    dropBuffer(target);
    *offset = target;
    return 0;
}

int TextModeStream::close()
{
    delete this;
    return 0;
}

}  // namespace velmora::platform
