// The phone: its call log, placing a voice call, and what the device does when a call comes, is answered or ends.
// Nothing can really be dialled on this platform: a placed call is recorded in the call log and shown in the phone
// state values as a phone shows it while calling, until the device tool ends it.
#pragma once

#include "platform/types.h"

#include <optional>
#include <string>
#include <vector>

#define ERROR_BUSY 170L
#define ERROR_INVALID_STATE 5023L

// The kind of a call-log record.
enum IOM : int {
    IOM_MISSED = 0,
    IOM_INCOMING = 1,
    IOM_OUTGOING = 2,
};

enum CALLLOGSEEK : int {
    CALLLOGSEEK_BEGINNING = 2,
    CALLLOGSEEK_END = 4,
};

// One call-log record. cbSize is set by the caller to sizeof(CALLLOGENTRY). Times are UTC. The strings are
// allocated with LocalAlloc and freed by the reader with LocalFree; a text that is not known is null.
struct CALLLOGENTRY {
    DWORD cbSize;
    FILETIME ftStartTime;
    FILETIME ftEndTime;
    IOM iom;
    LPWSTR pszNumber;
    LPWSTR pszName;
    LPWSTR pszNameType; // the kind of number the name was found under ("m" mobile, "h" home, ...)
    LPWSTR pszNote;
};
using PCALLLOGENTRY = CALLLOGENTRY*;

// The log is read newest first: record 0 is the most recent call.
VELMORA_PLATFORM_API HRESULT PhoneOpenCallLog(HANDLE* callLog);
VELMORA_PLATFORM_API HRESULT PhoneCloseCallLog(HANDLE callLog);
// Moves the read position; CALLLOGSEEK_END with 0 gives the number of records in *position.
VELMORA_PLATFORM_API HRESULT PhoneSeekCallLog(HANDLE callLog, CALLLOGSEEK seek, DWORD record, LPDWORD position);
// Reads the record at the position and moves on to the next one; E_FAIL past the last one.
VELMORA_PLATFORM_API HRESULT PhoneGetCallLogEntry(HANDLE callLog, PCALLLOGENTRY entry);

#define PMCF_DEFAULT 0x00000001u
#define PMCF_PROMPTBEFORECALLING 0x00000002u

struct PHONEMAKECALLINFO {
    DWORD cbSize; // sizeof(PHONEMAKECALLINFO)
    DWORD dwFlags;
    LPCWSTR pszDestAddress;
    LPCWSTR pszAppName;
    LPCWSTR pszCalledParty;
    LPCWSTR pszComment;
    DWORD dwReserved;
};

// Places a voice call; 0 when it is placed, otherwise an error code (ERROR_INVALID_PARAMETER for an empty number or
// one with characters a phone cannot dial, ERROR_BUSY while another call is going on).
VELMORA_PLATFORM_API LONG PhoneMakeCall(PHONEMAKECALLINFO* callInfo);

namespace velmora::platform {

// What the device does when the world acts on its phone (the device tool). Each returns false with the last error:
// ERROR_BUSY when a call is already going on, ERROR_INVALID_STATE when there is no call to act on.
// A call comes in and rings.
VELMORA_PLATFORM_API bool ringIncomingCall(const std::wstring& number, const std::wstring& name);
// The ringing call is taken, or the placed call is picked up by the other side.
VELMORA_PLATFORM_API bool answerCall();
// The call ends; a call that was still ringing counts as missed.
VELMORA_PLATFORM_API bool endCall();
// The caller gives up while it rings: a missed call.
VELMORA_PLATFORM_API bool missCall();

struct CallLogRecord {
    IOM kind;
    std::wstring number;
    std::wstring name;
    FILETIME start; // UTC
    FILETIME end; // UTC; the start while the call goes on
};

// Adds a record of a past call (the missed-call count is not changed).
VELMORA_PLATFORM_API bool addCallLogRecord(const CallLogRecord& record);
// The call log, newest first; none (last error set) when the store cannot be read.
VELMORA_PLATFORM_API std::optional<std::vector<CallLogRecord>> listCallLog();
// The number a phone can dial: digits with '+', '*', '#', 'p', 'w' and the separators ' ', '-', '.', '(', ')'.
VELMORA_PLATFORM_API bool isDialableNumber(const std::wstring& number);

} // namespace velmora::platform
