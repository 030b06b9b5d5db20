// The phone calls of platform/phone.h.
#include "kernel/ObjectLookup.h"
#include "pim/CallLogObject.h"
#include "pim/CallLogStore.h"
#include "pim/PhoneLine.h"
#include "platform/kernel.h"
#include "platform/phone.h"

#include <cwchar>

using namespace velmora::platform;

HRESULT PhoneOpenCallLog(HANDLE* callLog)
{
    if (callLog == nullptr) return E_POINTER;
    *callLog = CallLogObject::open();
    // A null handle is the only sign of failure, so the last error must be read straight after
    // open, before another call can change it.
    return *callLog ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}

HRESULT PhoneCloseCallLog(HANDLE callLog)
{
    // The typed lookup comes first so that a handle of another kind is refused and not removed
    // from the table.
    if (!lookupObjectAs<CallLogObject>(callLog)) return E_HANDLE;
    HandleTable::remove(callLog);
    return S_OK;
}

HRESULT PhoneSeekCallLog(HANDLE callLog, CALLLOGSEEK seek, DWORD record, LPDWORD position)
{
    // The shared pointer keeps the log alive until the call returns, even if another thread closes
    // the handle meanwhile.
    std::shared_ptr<CallLogObject> log = lookupObjectAs<CallLogObject>(callLog);
    return log ? log->seek(seek, record, position) : E_HANDLE;
}

HRESULT PhoneGetCallLogEntry(HANDLE callLog, PCALLLOGENTRY entry)
{
    std::shared_ptr<CallLogObject> log = lookupObjectAs<CallLogObject>(callLog);
    return log ? log->read(entry) : E_HANDLE;
}

// Returns a Win32 error code and not an HRESULT, unlike the call-log functions above.
LONG PhoneMakeCall(PHONEMAKECALLINFO* callInfo)
{
    // The size is compared before the other fields are read, so a structure of another layout is
    // refused. Flags other than the two known ones are refused too.
    if (callInfo == nullptr || callInfo->cbSize != sizeof(PHONEMAKECALLINFO) || callInfo->pszDestAddress == nullptr
        || (callInfo->dwFlags & ~(PMCF_DEFAULT | PMCF_PROMPTBEFORECALLING)) != 0
        || !isDialableNumber(callInfo->pszDestAddress))
        return ERROR_INVALID_PARAMETER;
    // A missing name becomes an empty one, for which PhoneLine::dial looks in the contacts.
    std::wstring calledParty = callInfo->pszCalledParty ? callInfo->pszCalledParty : L"";
    // There is no one to ask here: a call that wants a prompt is placed as well.
    if (!PhoneLine::dial(callInfo->pszDestAddress, calledParty)) return static_cast<LONG>(GetLastError());
    return ERROR_SUCCESS;
}

namespace velmora::platform {

// Accepts digits and dialling punctuation, with at least one digit: "+12 (3)" passes, while "()-",
// "12a" and an empty string do not.
bool isDialableNumber(const std::wstring& number)
{
    bool digit = false;
    for (wchar_t character : number) {
        if (character >= L'0' && character <= L'9') {
            digit = true;
            continue;
        }
        // wcschr also finds the terminating null of the list, so a null character inside the
        // number must be refused separately.
        if (std::wcschr(L"+*#pPwW -.()", character) == nullptr || character == 0) return false;
    }
    return digit;
}

// The number is checked here because PhoneLine::ring does not check it.
bool ringIncomingCall(const std::wstring& number, const std::wstring& name)
{
    if (!isDialableNumber(number)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return PhoneLine::ring(number, name);
}

bool answerCall()
{
    return PhoneLine::answer();
}

bool endCall()
{
    return PhoneLine::end();
}

bool missCall()
{
    return PhoneLine::miss();
}

// Writes straight to the log and leaves the current call and the phone's status values alone.
bool addCallLogRecord(const CallLogRecord& record)
{
    // An unknown kind is refused, since the store would read it back as a missed call.
    if (!isDialableNumber(record.number)
        || (record.kind != IOM_MISSED && record.kind != IOM_INCOMING && record.kind != IOM_OUTGOING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    CallLogStore store;
    // No begin is needed: a single INSERT is a transaction of its own.
    return store.openDefault() && store.add(record).has_value();
}

std::optional<std::vector<CallLogRecord>> listCallLog()
{
    CallLogStore store;
    if (!store.openDefault()) return std::nullopt;
    return store.all();
}

} // namespace velmora::platform
