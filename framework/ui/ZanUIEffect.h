// The base of all effects: up to three values that change with the effect manager's time, reported to the owner
// through the callback. The manager steps an effect on the UI thread; every operation here belongs to that thread
// once the effect is on the manager's list.
#pragma once

#include "framework/ui/IZanUIEffectCallback.h"

#include <platform/types.h>

class ZanUIEffect {
public:
    static constexpr int kChannels = 3;

    // The callback is owned from here on; it may be null.
    ZanUIEffect(IZanUIEffectCallback* callback, DWORD startTime);
    virtual ~ZanUIEffect();
    ZanUIEffect(const ZanUIEffect&) = delete;
    ZanUIEffect& operator=(const ZanUIEffect&) = delete;

    virtual void onStep();
    virtual void fireValueChanged();
    virtual void fireStarted();
    // Marks the effect finished and sends the finished event.
    virtual void finish();
    // Computes the values at a time at or after the start time.
    virtual void updateAt(DWORD time);

    // Ends the effect without a finished event; the manager deletes it at its next pass, so the owner forgets
    // its handle at once.
    void stop();
    // Runs a kept effect again from the given start time; a new set-up follows.
    void restart(DWORD startTime);
    void setKeep(bool keep) { m_keep = keep; }
    void pause() { m_paused = true; }
    void resume() { m_paused = false; }
    void setUserTag(DWORD tag) { m_userTag = tag; }
    DWORD getUserTag() const { return m_userTag; }

    bool isStarted() const { return m_started; }
    bool isFinished() const { return m_finished; }
    bool isPaused() const { return m_paused; }
    bool isKept() const { return m_keep; }
    DWORD getStartTime() const { return m_startTime; }
    // The current and the previous value of a channel, 16.16 for interpolation and sine effects; 0 for a
    // channel out of range.
    LONG getValue(int channel) const;
    LONG getPreviousValue(int channel) const;

    // One step of the manager at time t: started before the first value, the last value before finished.
    void stepAt(DWORD time);

protected:
    // Moves the current values to the previous ones and sets a channel's new value.
    void setValue(int channel, LONG value);
    void setStartValue(int channel, LONG value);
    void delayStart(DWORD delay) { m_startTime += delay; }
    void setReachedEnd() { m_reachedEnd = true; }

private:
    friend class ZanUIEffectManager;

    void send(int event);

    IZanUIEffectCallback* m_callback;
    ZanUIEffect* m_next = nullptr; // the manager's list
    bool m_listed = false; // set by the manager under its lock
    LONG m_current[kChannels] = {};
    LONG m_previous[kChannels] = {};
    DWORD m_startTime;
    bool m_reachedEnd = false;
    bool m_finished = false;
    bool m_started = false;
    bool m_paused = false;
    bool m_keep = false;
    DWORD m_userTag = 0;
};
