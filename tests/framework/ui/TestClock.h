// The platform's tick counter held at a chosen value for one test; the clock runs freely again afterwards.
#pragma once

#include <platform/kernel.h>

namespace velmora::test {

class TestClock {
public:
    explicit TestClock(DWORD start = 100000)
        : m_now(start)
    {
        velmora::platform::setTickCountForTest(true, m_now);
    }
    ~TestClock() { velmora::platform::setTickCountForTest(false, 0); }
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    DWORD now() const { return m_now; }
    void set(DWORD now)
    {
        m_now = now;
        velmora::platform::setTickCountForTest(true, m_now);
    }
    void advance(DWORD milliseconds) { set(m_now + milliseconds); }

private:
    DWORD m_now;
};

} // namespace velmora::test
