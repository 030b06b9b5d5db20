#include "framework/ui/ZanUIEffect.h"

#include "framework/ui/TickTime.h"

namespace {

bool validChannel(int channel)
{
    return channel >= 0 && channel < ZanUIEffect::kChannels;
}

} // namespace

ZanUIEffect::ZanUIEffect(IZanUIEffectCallback* callback, DWORD startTime)
    : m_callback(callback)
    , m_startTime(startTime)
{
}

ZanUIEffect::~ZanUIEffect()
{
    delete m_callback;
}

void ZanUIEffect::onStep()
{
    fireValueChanged();
}

void ZanUIEffect::fireValueChanged()
{
    send(IZanUIEffectCallback::kValueChanged);
}

void ZanUIEffect::fireStarted()
{
    send(IZanUIEffectCallback::kStarted);
}

void ZanUIEffect::finish()
{
    m_finished = true;
    send(IZanUIEffectCallback::kFinished);
}

void ZanUIEffect::updateAt(DWORD time) { }

void ZanUIEffect::stop()
{
    m_keep = false;
    m_finished = true;
}

void ZanUIEffect::restart(DWORD startTime)
{
    m_reachedEnd = false;
    m_finished = false;
    m_started = false;
    m_paused = false;
    m_startTime = startTime;
}

LONG ZanUIEffect::getValue(int channel) const
{
    return validChannel(channel) ? m_current[channel] : 0;
}

LONG ZanUIEffect::getPreviousValue(int channel) const
{
    return validChannel(channel) ? m_previous[channel] : 0;
}

void ZanUIEffect::stepAt(DWORD time)
{
    if (tickReached(time, m_startTime)) {
        updateAt(time);
        if (!m_started) {
            m_started = true;
            fireStarted();
        }
        // An owner that stops the effect from one of its events hears nothing more from it.
        if (m_finished) return;
        onStep();
    }
    if (m_reachedEnd && !m_finished) finish();
}

void ZanUIEffect::setValue(int channel, LONG value)
{
    m_previous[channel] = m_current[channel];
    m_current[channel] = value;
}

void ZanUIEffect::setStartValue(int channel, LONG value)
{
    m_previous[channel] = value;
    m_current[channel] = value;
}

void ZanUIEffect::send(int event)
{
    if (m_callback) m_callback->onEffectEvent(event, this);
}
