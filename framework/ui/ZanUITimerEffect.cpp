/*
 * updateAt only marks that a period has passed, and onStep turns the mark into a single event.
 */
#include "framework/ui/ZanUITimerEffect.h"

#include "framework/ui/TickTime.h"

ZanUITimerEffect::ZanUITimerEffect(IZanUIEffectCallback* callback, DWORD startTime)
    : ZanUIEffect(callback, startTime)
    , m_nextFireTime(startTime)
{
}

void ZanUITimerEffect::setPeriod(LONG period, DWORD delay)
{
    m_fired = false;
    m_period = period;
    delayStart(delay);
    m_nextFireTime = getStartTime() + static_cast<DWORD>(period);
}

void ZanUITimerEffect::updateAt(DWORD time)
{
    if (m_period < 1) {
        setReachedEnd();
        return;
    }
    if (!tickReached(time, m_nextFireTime)) return;
    auto period = static_cast<DWORD>(m_period);
    // Skips missed periods but keeps the beat: due at 1000 with period 100, a step at 1250 adds
    // three periods and gives 1300.
    m_nextFireTime += ((time - m_nextFireTime) / period + 1) * period;
    m_fired = true;
}

void ZanUITimerEffect::onStep()
{
    if (!m_fired) return;
    m_fired = false;
    fireValueChanged();
}
