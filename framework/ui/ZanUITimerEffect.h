// A value-changed event every period, until stopped. Periods that pass within one step give one event; a period
// below 1 ms ends the effect at its first step.
#pragma once

#include "framework/ui/ZanUIEffect.h"

class ZanUITimerEffect : public ZanUIEffect {
public:
    ZanUITimerEffect(IZanUIEffectCallback* callback, DWORD startTime);

    // The start moves by the delay; the first event comes one period after it.
    void setPeriod(LONG period, DWORD delay);

    void updateAt(DWORD time) override;
    void onStep() override;

private:
    LONG m_period = 0;
    DWORD m_nextFireTime;
    bool m_fired = false;
};
