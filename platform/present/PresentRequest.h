// What the device tool asks of the main program's presentation, one request per packet on a local
// sequenced-packet socket, and the answer to each. Only values travel, plus, with a screenshot, the descriptor of
// the file the tool opened for it, so the main program writes nowhere the tool could not.
#pragma once

#include <cstdint>

namespace velmora::platform {

enum class PresentRequestKind : std::uint32_t {
    Screenshot = 1, // the next frame as PNG into the attached file
    SoftKeys = 2, // the answer's text: one line per button, "enabled|grey|hidden<TAB>label"
    StylusDown = 3, // x, y in device-screen coordinates
    StylusMove = 4,
    StylusUp = 5,
    KeyDown = 6, // value: the virtual key
    KeyUp = 7,
    Character = 8, // value: a UTF-16 code unit
    ScreenChanged = 9, // the device screen's size was changed: take it now
};

struct PresentRequest {
    static constexpr std::uint32_t s_magic = 0x52505644; // "DVPR"

    std::uint32_t magic = s_magic;
    PresentRequestKind kind = PresentRequestKind::SoftKeys;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t value = 0;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(PresentRequest) == 24);

struct PresentReply {
    static constexpr std::uint32_t s_magic = 0x50525644; // "DVRP"
    static constexpr std::uint32_t s_largestText = 2048;

    std::uint32_t magic = s_magic;
    std::uint32_t error = 0; // ERROR_SUCCESS or the Windows error of the failure
    std::int32_t width = 0; // of the screenshot
    std::int32_t height = 0;
    std::uint32_t textLength = 0; // UTF-8 bytes of text that follow the record in the same packet
};
static_assert(sizeof(PresentReply) == 20);

} // namespace velmora::platform
