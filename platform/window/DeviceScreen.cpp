/*
 * Stores the screen size as a line of text and reads it back on each request, so no copy is kept
 * in memory. A missing, unreadable or out-of-range value gives the default size. Writing goes
 * through a temporary file that is renamed into place, and both directions apply the same limits.
 */
#include "window/DeviceScreen.h"

#include "platform/device.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace velmora::platform {

SIZE DeviceScreen::size()
{
    auto state = stateFolder();
    return state ? read(*state / "screen") : s_defaultSize;
}

bool DeviceScreen::setSize(SIZE size)
{
    if (!isValid(size)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    auto state = stateFolder();
    if (!state) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    std::error_code error;
    // A failure here is not reported by itself; it shows when the file cannot be opened below.
    std::filesystem::create_directories(*state, error);
    std::string path = (*state / "screen").string();
    // The process id keeps two processes that write at the same time out of each other's temporary
    // file.
    std::string temporary = path + "." + std::to_string(getpid()) + ".tmp";
    std::string text = std::to_string(size.cx) + " " + std::to_string(size.cy) + "\n";
    // O_TRUNC clears what an earlier run left under this name, and O_NOFOLLOW makes the open fail
    // if the name is a symbolic link.
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    bool written = write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(descriptor);
    // The rename replaces the old file in one step, so a reader finds either the old size or the
    // new one, not half a line.
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        return false;
    }
    return true;
}

SIZE DeviceScreen::read(const std::filesystem::path& file)
{
    int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return s_defaultSize;
    char text[64] = {};
    // One byte less than the array is read, so the text stays terminated for sscanf.
    ssize_t got = ::read(descriptor, text, sizeof text - 1);
    close(descriptor);
    if (got <= 0) return s_defaultSize;
    SIZE size {};
    char extra = 0;
    long width = 0;
    long height = 0;
    // The last field catches trailing text: "480 800" gives 2 fields, "480 800 x" gives 3 and is
    // refused.
    int fields = std::sscanf(text, "%ld %ld %c", &width, &height, &extra);
    // Compared as long, before the cast to a possibly narrower LONG could change the value. The
    // lower limit is left to isValid.
    if (fields != 2 || width > s_largestSide || height > s_largestSide) return s_defaultSize;
    size = SIZE { static_cast<LONG>(width), static_cast<LONG>(height) };
    return isValid(size) ? size : s_defaultSize;
}

bool DeviceScreen::isValid(SIZE size)
{
    return size.cx >= 1 && size.cy >= 1 && size.cx <= s_largestSide && size.cy <= s_largestSide;
}

SIZE screenSize()
{
    return DeviceScreen::size();
}

bool setScreenSize(SIZE size)
{
    return DeviceScreen::setSize(size);
}

} // namespace velmora::platform

int GetSystemMetrics(int index)
{
    using velmora::platform::DeviceScreen;
    switch (index) {
    case SM_CXSCREEN:
        return DeviceScreen::size().cx;
    case SM_CYSCREEN:
        return DeviceScreen::size().cy;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 8;
    default:
        return 0;
    }
}
