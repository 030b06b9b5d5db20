#include "framework/ui/TrigonometryTable.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kEntries = 1024;
constexpr int kSteps = kEntries - 1;

using Table = std::array<LONG, kEntries>;

// Values that are whole numbers in exact arithmetic (cos 2pi/3 = -0.5) come out a hair off in double precision;
// they are taken whole before the truncation, so every entry is the truncation of the exact value.
LONG truncated(double value)
{
    double scaled = value * 65536.0;
    double nearest = std::round(scaled);
    if (std::fabs(scaled - nearest) < 1e-6) return static_cast<LONG>(nearest);
    return static_cast<LONG>(std::trunc(scaled));
}

Table makeTable(double (*function)(double))
{
    Table table {};
    for (int index = 0; index < kEntries; ++index)
        table[index] = truncated(function(2.0 * std::numbers::pi * index / kSteps));
    return table;
}

int indexOf(LONG fraction)
{
    auto index = static_cast<int>((static_cast<LONGLONG>(fraction) * kSteps) >> 16);
    if (index < 0) return 0;
    return index < kEntries ? index : kEntries - 1;
}

} // namespace

LONG TrigonometryTable::cosine(LONG fraction)
{
    static const Table s_table = makeTable([](double angle) { return std::cos(angle); });
    return s_table[indexOf(fraction)];
}

LONG TrigonometryTable::sine(LONG fraction)
{
    static const Table s_table = makeTable([](double angle) { return std::sin(angle); });
    return s_table[indexOf(fraction)];
}
