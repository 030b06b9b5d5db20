/*
 * Draws numbers from a seeded engine, keeping the low 15 bits of each (0 to 32767), and can derive
 * a seed from the clock.
 */
#include "music/library/ShuffleGenerator.h"

#include <platform/kernel.h>
#include <platform/time.h>

ShuffleGenerator::ShuffleGenerator(std::uint32_t seed)
    : m_engine(seed)
{
}

std::uint32_t ShuffleGenerator::clockSeed()
{
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    return now.dwLowDateTime ^ now.dwHighDateTime ^ GetTickCount();
}

std::uint32_t ShuffleGenerator::draw15()
{
    return static_cast<std::uint32_t>(m_engine()) & 0x7FFF;
}
