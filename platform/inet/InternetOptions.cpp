/*
 * Keeps the time-outs in atomics, so one thread can change a handle's options while another reads
 * them. set and get share find, which maps an option number to its field; a new option needs a
 * case there and a line in the copy constructor.
 */
#include "inet/InternetOptions.h"

#include "platform/wininet.h"

namespace velmora::platform {

// Atomics cannot be copied, so each value is loaded on its own.
InternetOptions::InternetOptions(const InternetOptions& other)
    : m_connectTimeout(other.connectTimeout())
    , m_receiveTimeout(other.receiveTimeout())
{
}

InternetOptions& InternetOptions::processDefaults()
{
    static InternetOptions defaults;
    return defaults;
}

DWORD InternetOptions::set(DWORD option, DWORD value)
{
    std::atomic<DWORD>* slot = find(option);
    // The option is checked before the value: an unknown option with value 0 gives
    // ERROR_INTERNET_INVALID_OPTION.
    if (slot == nullptr) return ERROR_INTERNET_INVALID_OPTION;
    if (value == 0) return ERROR_INVALID_PARAMETER;
    slot->store(value);
    return ERROR_SUCCESS;
}

DWORD InternetOptions::get(DWORD option, DWORD& value) const
{
    const std::atomic<DWORD>* slot = find(option);
    if (slot == nullptr) return ERROR_INTERNET_INVALID_OPTION;
    value = slot->load();
    return ERROR_SUCCESS;
}

std::atomic<DWORD>* InternetOptions::find(DWORD option)
{
    return const_cast<std::atomic<DWORD>*>(static_cast<const InternetOptions*>(this)->find(option));
}

const std::atomic<DWORD>* InternetOptions::find(DWORD option) const
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: return &m_connectTimeout;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: return &m_receiveTimeout;
    default: return nullptr;
    }
}

}  // namespace velmora::platform
