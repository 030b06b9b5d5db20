// The time-outs of a handle, copied into the handles made from it.
#pragma once

#include <atomic>

#include "platform/types.h"

namespace velmora::platform {

class InternetOptions {
public:
    static constexpr DWORD DefaultConnectTimeout = 30000;
    static constexpr DWORD DefaultReceiveTimeout = 30000;

    InternetOptions() = default;
    InternetOptions(const InternetOptions& other);
    InternetOptions& operator=(const InternetOptions&) = delete;

    // The defaults of the sessions this process opens.
    static InternetOptions& processDefaults();

    // ERROR_SUCCESS, ERROR_INTERNET_INVALID_OPTION, or ERROR_INVALID_PARAMETER for a time-out of 0: every wait
    // must end by itself.
    DWORD set(DWORD option, DWORD value);
    DWORD get(DWORD option, DWORD& value) const;

    DWORD connectTimeout() const { return m_connectTimeout.load(); }
    DWORD receiveTimeout() const { return m_receiveTimeout.load(); }

private:
    std::atomic<DWORD>* find(DWORD option);
    const std::atomic<DWORD>* find(DWORD option) const;

    std::atomic<DWORD> m_connectTimeout { DefaultConnectTimeout };
    std::atomic<DWORD> m_receiveTimeout { DefaultReceiveTimeout };
};

}  // namespace velmora::platform
