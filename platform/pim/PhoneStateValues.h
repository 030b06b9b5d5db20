// The phone state values a phone keeps in the registry while calls come and go.
#pragma once

#include "platform/types.h"

namespace velmora::platform {

inline constexpr DWORD kPhoneStatusCalling = 0x20000;
inline constexpr DWORD kPhoneStatusRinging = 0x10000;
inline constexpr DWORD kPhoneStatusTalking = 0x20000000;

class PhoneStateValues {
public:
    // "Status" (0 when missing or not a number).
    static DWORD status();
    // Writes "Status" when it changes; false with the last error.
    static bool setStatus(DWORD status);
    // One more missed call in "Missed Call Count".
    static bool countMissedCall();
};

} // namespace velmora::platform
