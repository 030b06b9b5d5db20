/*
 * Stores one window handle as 16 hex digits in a file that processes share, or in an in-process
 * atomic when there is no folder for published windows. The path is asked for on each call, so the
 * choice between file and memory is made anew every time. A write fills a temporary file and
 * renames it into place, so a reader finds the old digits or the new ones but no half-written
 * record.
 */
#include "window/ForegroundRecord.h"

#include "window/PublishedWindows.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace velmora::platform {

namespace {

std::atomic<HWND> s_withoutDevice { nullptr };

std::optional<std::filesystem::path> recordFile()
{
    auto windows = PublishedWindows::folder();
    if (!windows) return std::nullopt;
    return *windows / "foreground";
}

} // namespace

HWND ForegroundRecord::get()
{
    auto file = recordFile();
    if (!file) return s_withoutDevice.load();
    int descriptor = open(file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return nullptr;
    char text[32] = {};
    ssize_t got = read(descriptor, text, sizeof text - 1);
    close(descriptor);
    // set writes exactly 16 digits, so a shorter or longer file counts as no window.
    if (got != 16) return nullptr;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 16);
    if (end != text + 16) return nullptr;
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(value));
}

void ForegroundRecord::set(HWND window)
{
    auto file = recordFile();
    if (!file) {
        s_withoutDevice.store(window);
        return;
    }
    if (window == nullptr) {
        unlink(file->c_str());
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%016" PRIxPTR, reinterpret_cast<uintptr_t>(window));
    std::filesystem::path temporary = *file;
    // The process id keeps two processes from writing into the same temporary file.
    temporary += "." + std::to_string(getpid()) + ".tmp";
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return;
    bool written = write(descriptor, text, 16) == 16;
    close(descriptor);
    // On failure the earlier record stays as it was.
    if (!written || rename(temporary.c_str(), file->c_str()) != 0) unlink(temporary.c_str());
}

void ForegroundRecord::forget(HWND window)
{
    if (window != nullptr && get() == window) set(nullptr);
}

} // namespace velmora::platform
