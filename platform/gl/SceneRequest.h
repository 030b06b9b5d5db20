// What `velmora-device scene` sends to the main program (one packet), and how the answer comes: a SceneAnswer
// packet with the length of the text, then the UTF-8 text in packets of at most s_largestPacket bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::platform {

struct SceneRequest {
    static constexpr std::uint32_t s_magic = 0x43535644; // "DVSC"
    static constexpr size_t s_largestPacket = 16384;

    std::uint32_t magic = s_magic;
    std::uint32_t reserved = 0;
};
static_assert(sizeof(SceneRequest) == 8);

struct SceneAnswer {
    static constexpr std::uint32_t s_magic = 0x41535644; // "DVSA"
    // Far more than any screen holds; a longer answer is not believed.
    static constexpr std::uint32_t s_longestText = 4u << 20;

    std::uint32_t magic = s_magic;
    std::uint32_t length = 0;
};
static_assert(sizeof(SceneAnswer) == 8);

} // namespace velmora::platform
