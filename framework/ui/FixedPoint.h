// 16.16 fixed point, the unit of every position, size, scale, angle, colour and texture coordinate of the scene
// graph: 0x10000 is 1.0.
#pragma once

#include <cmath>
#include <cstdint>
#include <platform/types.h>

inline constexpr LONG kFixedOne = 0x10000;
inline constexpr LONG kFixedHalf = 0x8000;

constexpr LONG fixedFromInt(LONG value)
{
    return static_cast<LONG>(static_cast<std::int64_t>(value) * kFixedOne);
}
// Rounded down, as an arithmetic shift rounds.
constexpr LONG fixedToInt(LONG value)
{
    return value >> 16;
}
constexpr LONG fixedMultiply(LONG first, LONG second)
{
    return static_cast<LONG>((static_cast<std::int64_t>(first) * second) >> 16);
}
// 0 for a zero divisor.
constexpr LONG fixedDivide(LONG dividend, LONG divisor)
{
    return divisor == 0 ? 0 : static_cast<LONG>((static_cast<std::int64_t>(dividend) * kFixedOne) / divisor);
}
// numerator / denominator of two whole numbers; 0 for a zero denominator.
constexpr LONG fixedRatio(LONG numerator, LONG denominator)
{
    return denominator == 0 ? 0 : static_cast<LONG>((static_cast<std::int64_t>(numerator) * kFixedOne) / denominator);
}
// The nearest whole unit: add one half, drop the fraction.
constexpr LONG fixedRound(LONG value)
{
    return static_cast<LONG>((static_cast<std::int64_t>(value) + kFixedHalf) & ~std::int64_t { 0xFFFF });
}
inline LONG fixedFromDouble(double value)
{
    return static_cast<LONG>(std::lround(value * kFixedOne));
}
inline double fixedToDouble(LONG value)
{
    return static_cast<double>(value) / kFixedOne;
}
