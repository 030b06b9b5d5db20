// The one datagram the processes of a device send each other about their windows. Only values travel: a
// receiver checks the size, the magic, the sender's user and that the window is one of its own.
#pragma once

#include <cstdint>

namespace velmora::platform {

enum class RemoteRequestKind : std::uint32_t {
    Post = 1, // post message, wParam, lParam to window
    Activate = 2, // window becomes the foreground window; otherWindow was it before
    Deactivate = 3, // window stops being the foreground window; otherWindow follows it
};

struct RemoteRequest {
    static constexpr std::uint32_t s_magic = 0x4E495756; // "VWIN"

    std::uint32_t magic = s_magic;
    RemoteRequestKind kind = RemoteRequestKind::Post;
    std::uint64_t window = 0;
    std::uint64_t otherWindow = 0;
    std::uint32_t message = 0;
    std::uint32_t reserved = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};
static_assert(sizeof(RemoteRequest) == 48);

} // namespace velmora::platform
