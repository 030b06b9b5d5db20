/*
 * Computes up to three channel values from a time, in 16.16 arithmetic. A setup call stores both
 * ends, publishes the start values and fixes the end time. From then on updateAt turns the elapsed
 * time into a fraction, bends it with ease and blends each channel with interpolate, until the end
 * time delivers the targets themselves. Until a setup the end time equals the start time.
 */
#include "framework/ui/ZanUIInterpolationEffect.h"

#include "framework/ui/TickTime.h"
#include "framework/ui/TrigonometryTable.h"

#include <algorithm>

namespace {

constexpr LONG kOne = 0x10000;

LONG multiply(LONG a, LONG b)
{
    return static_cast<LONG>((static_cast<LONGLONG>(a) * b) >> 16);
}

} // namespace

ZanUIInterpolationEffect::ZanUIInterpolationEffect(IZanUIEffectCallback* callback, DWORD startTime)
    : ZanUIEffect(callback, startTime)
    , m_endTime(startTime)
{
}

void ZanUIInterpolationEffect::setup(
    int channels, const LONG* from, const LONG* to, DWORD duration, DWORD delay, int mode, int curve)
{
    m_channels = std::clamp(channels, 1, kChannels);
    m_mode = mode;
    m_curve = curve;
    for (int channel = 0; channel < m_channels; ++channel) {
        m_from[channel] = from[channel];
        m_to[channel] = to[channel];
        setStartValue(channel, from[channel]);
    }
    // The delay moves the start, so the end has to be computed after it: start 1000, delay 200 and
    // duration 500 run from 1200 to 1700.
    delayStart(delay);
    m_endTime = getStartTime() + duration;
}

void ZanUIInterpolationEffect::setupSingle(LONG from, LONG to, DWORD duration, DWORD delay, int mode, int curve)
{
    setup(1, &from, &to, duration, delay, mode, curve);
}

void ZanUIInterpolationEffect::updateAt(DWORD time)
{
    // The targets are copied rather than computed, so rounding cannot leave a channel short of its
    // end.
    if (tickReached(time, m_endTime)) {
        for (int channel = 0; channel < m_channels; ++channel)
            setValue(channel, m_to[channel]);
        setReachedEnd();
        return;
    }
    // In 64 bits, so an interpolation may last longer than the 32767 ms that a 32-bit product allows.
    DWORD passed = time - getStartTime();
    DWORD length = m_endTime - getStartTime();
    // 250 ms of 1000 give 0x4000, a quarter.
    auto fraction = static_cast<LONG>((static_cast<LONGLONG>(passed) << 16) / length);
    LONG eased = ease(m_curve, fraction);
    for (int channel = 0; channel < m_channels; ++channel)
        setValue(channel, interpolate(m_mode, m_from[channel], m_to[channel], eased));
}

LONG ZanUIInterpolationEffect::ease(int curve, LONG fraction)
{
    LONG rest = kOne - fraction;
    switch (curve) {
    case kCurveSquare:
        return multiply(fraction, fraction);
    case kCurveFourth: {
        LONG square = multiply(fraction, fraction);
        return multiply(square, square);
    }
    case kCurveSquareOut:
        // The square of what is left, taken from one: at half way 0x8000 gives 0xC000, so the
        // value starts fast and slows down.
        return kOne - multiply(rest, rest);
    case kCurveCubeOut:
        return kOne - multiply(multiply(rest, rest), rest);
    case kCurveFourthOut: {
        LONG square = multiply(rest, rest);
        return kOne - multiply(square, square);
    }
    default:
        return fraction;
    }
}

LONG ZanUIInterpolationEffect::interpolate(int mode, LONG from, LONG to, LONG eased)
{
    if (mode == kModeCosine) {
        // Half a turn of the eased fraction is pi times it.
        LONG weight = (kOne - TrigonometryTable::cosine(eased / 2)) / 2;
        // Adding 0x8000 before the shift rounds to the nearest.
        LONGLONG sum = static_cast<LONGLONG>(from) * (kOne - weight) + static_cast<LONGLONG>(to) * weight + 0x8000;
        return static_cast<LONG>(sum >> 16);
    }
    LONGLONG product = static_cast<LONGLONG>(to) - from;
    product *= eased;
    // One extra bit is kept for rounding: from 0 to 3 at 0x8000 the product shifts to 3, and (3 +
    // 1) >> 1 gives 2.
    return static_cast<LONG>(from + (((product >> 15) + 1) >> 1));
}
