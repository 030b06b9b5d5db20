// Cosine and sine in 16.16 fixed point from two tables of 1024 entries: entry i is 65536 x cos(2 pi i / 1023)
// (sin likewise), truncated toward zero, so entries 0 and 1023 of the cosine are 1.0 and those of the sine 0.
#pragma once

#include <platform/types.h>

namespace TrigonometryTable {

constexpr LONG kPi = 205887;
constexpr LONG kTwoPi = 411774;

// The angle is a 16.16 fraction of a full turn, 0 <= fraction < 1.0; the table index is (fraction x 1023) >> 16.
LONG cosine(LONG fraction);
LONG sine(LONG fraction);

} // namespace TrigonometryTable
