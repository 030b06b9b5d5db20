// The device's one phone line: what placing a call, a call coming in, being answered, missed or ended does to the
// call log and to the phone state values ("Status" under HKLM "System\State\Phone" with its calling, ringing and
// talking bits, "Missed Call Count" under HKCU). Every step is one transaction of the store, so steps made by
// several processes at once follow each other.
#pragma once

#include <string>

namespace velmora::platform {

class PhoneLine {
public:
    // Each returns false with the last error (see platform/phone.h).
    static bool dial(const std::wstring& number, const std::wstring& calledParty);
    static bool ring(const std::wstring& number, const std::wstring& name);
    static bool answer();
    static bool end();
    static bool miss();
};

} // namespace velmora::platform
