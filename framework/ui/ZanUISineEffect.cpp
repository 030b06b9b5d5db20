/*
 * Turns the time since the start into an angle for each channel and looks up its sine, so a value
 * depends only on the time passed in and not on earlier steps.
 */
#include "framework/ui/ZanUISineEffect.h"

#include "framework/ui/TrigonometryTable.h"

#include <algorithm>

ZanUISineEffect::ZanUISineEffect(IZanUIEffectCallback* callback, DWORD startTime)
    : ZanUIEffect(callback, startTime)
{
}

void ZanUISineEffect::setup(int channels, const LONG* amplitudes, const LONG* periods, const LONG* phases, DWORD delay)
{
    m_channels = std::clamp(channels, 1, kChannels);
    for (int channel = 0; channel < m_channels; ++channel) {
        m_amplitude[channel] = amplitudes[channel];
        m_period[channel] = periods[channel];
        m_phase[channel] = phases ? phases[channel] : 0;
    }
    delayStart(delay);
}

void ZanUISineEffect::setupSingle(LONG amplitude, LONG period, LONG phase, DWORD delay)
{
    setup(1, &amplitude, &period, &phase, delay);
}

void ZanUISineEffect::updateAt(DWORD time)
{
    auto passed = static_cast<LONGLONG>(time - getStartTime());
    for (int channel = 0; channel < m_channels; ++channel) {
        if (m_period[channel] == 0) continue;
        LONGLONG angle = passed * TrigonometryTable::kTwoPi / m_period[channel] + m_phase[channel];
        // sin(pi - x) equals sin(x), so a negative angle is swapped for a positive one with the
        // same sine, and the remainder below cannot be negative.
        if (angle < 0) angle = TrigonometryTable::kPi - angle;
        // The angle as a 16.16 fraction of a full turn: a quarter of the period with phase 0 gives
        // about 0x4000.
        auto fraction = static_cast<LONG>(((angle % TrigonometryTable::kTwoPi) << 16) / TrigonometryTable::kTwoPi);
        // The added half rounds the shift to the nearest value.
        LONGLONG swing = static_cast<LONGLONG>(m_amplitude[channel]) * TrigonometryTable::sine(fraction) + 0x8000;
        setValue(channel, static_cast<LONG>(swing >> 16));
    }
}
