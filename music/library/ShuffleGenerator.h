// The random draws of the shuffled play order: 15 bits at a time, from a seed chosen once per start (the clock in
// the program, a fixed one in tests), so that each start shuffles differently.
#pragma once

#include <cstdint>
#include <random>

class ShuffleGenerator {
public:
    explicit ShuffleGenerator(std::uint32_t seed);

    // A seed from the wall clock and the tick count.
    static std::uint32_t clockSeed();

    // 0 to 0x7FFF.
    std::uint32_t draw15();

private:
    std::minstd_rand m_engine;
};
