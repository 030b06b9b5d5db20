// Values that swing on a sine: amplitude x sin(2 pi x time / period + phase) per channel, never ending by itself.
#pragma once

#include "framework/ui/ZanUIEffect.h"

class ZanUISineEffect : public ZanUIEffect {
public:
    ZanUISineEffect(IZanUIEffectCallback* callback, DWORD startTime);

    // Amplitudes 16.16, periods in ms (a channel of period 0 stays still), phases in radians 16.16 or none for
    // 0; the start moves by the delay.
    void setup(int channels, const LONG* amplitudes, const LONG* periods, const LONG* phases, DWORD delay);
    void setupSingle(LONG amplitude, LONG period, LONG phase, DWORD delay);

    void updateAt(DWORD time) override;

private:
    int m_channels = 1;
    LONG m_amplitude[kChannels] = {};
    LONG m_period[kChannels] = {};
    LONG m_phase[kChannels] = {};
};
