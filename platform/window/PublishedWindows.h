// The top-level windows of every process of the device, one small file each in "<runtime folder>/windows",
// beside the socket of each process that owns some. The folder is private to the user (0700).
#pragma once

#include "platform/window.h"
#include "window/ProcessIdentity.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::platform {

struct PublishedWindow {
    HWND handle = nullptr;
    ProcessIdentity owner;
    DWORD threadId = 0;
    std::wstring className;
    std::wstring title;
};

class PublishedWindows {
public:
    // "<runtime folder>/windows", made on first use; none without a device.
    static std::optional<std::filesystem::path> folder();

    // Writes (or rewrites) a window of this process; also makes sure the process listens for requests.
    static void publish(const PublishedWindow& window);
    static void unpublish(HWND window);

    // A window of another running process. Files of ended processes are removed on the way.
    static std::optional<PublishedWindow> find(HWND window);
    // Every window of the other running processes, in the order of their handles.
    static std::vector<PublishedWindow> others();

    // The file text of a window, and back; text that is not such a record gives none.
    static std::string format(const PublishedWindow& window);
    static std::optional<PublishedWindow> parse(const std::string& text);

private:
    static std::optional<PublishedWindow> readLive(const std::filesystem::path& file);
    static void removeStale(const std::filesystem::path& file, const PublishedWindow& window);
};

std::string windowFileName(HWND window);

} // namespace velmora::platform
