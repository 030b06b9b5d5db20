// An owned POSIX locale object (newlocale/freelocale).
#pragma once

#include <locale.h>

namespace velmora::platform {

class Locale {
public:
    // The categories of mask ("LC_TIME_MASK") named by name; "" takes them from the environment
    // (LC_ALL, LC_TIME, LANG, ...). Empty when that locale is not installed or name is null.
    Locale(int mask, const char* name);
    ~Locale();
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    locale_t handle() const { return m_handle; }
    explicit operator bool() const { return m_handle != static_cast<locale_t>(nullptr); }

    // The process-wide classic locale: "C" for numbers and times, "C.UTF-8" for character classes and
    // case ("C" alone only knows ASCII). Never null; made once and kept for the life of the process.
    static locale_t classic();

private:
    locale_t m_handle;
};

} // namespace velmora::platform
