/*
 * Loops around the plain write and read system calls, which may move fewer bytes than asked, and
 * goes on from the count reached so far.
 */
#include "power/FileBytes.h"

#include <cerrno>
#include <unistd.h>

namespace velmora::platform {

bool writeAllBytes(int descriptor, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t result = write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result < 0) return false;
        // A write of 0 bytes sets no errno, so EIO gives the caller a reason and keeps the loop
        // from spinning.
        if (result == 0) {
            errno = EIO;
            return false;
        }
        written += static_cast<size_t>(result);
    }
    return true;
}

std::string readBytesUpTo(int descriptor, size_t limit)
{
    std::string bytes(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        ssize_t result = read(descriptor, bytes.data() + got, limit - got);
        if (result < 0 && errno == EINTR) continue;
        // End of file and a real error both stop here; the caller gets the bytes read so far,
        // perhaps none.
        if (result <= 0) break;
        got += static_cast<size_t>(result);
    }
    bytes.resize(got);
    return bytes;
}

} // namespace velmora::platform
