/*
 * Moves the phone line between idle, ringing, dialling and talking, and updates the call log and
 * the published status values to match. Each public method passes a function to step, which opens
 * the store, begins a transaction, loads the current call, lets the function change it, saves it
 * and commits. The function first checks that the state allows the move, then writes log records,
 * then the status. The line's state lives in the store and not in this process, so one process can
 * answer a call that another one started.
 */
#include "pim/PhoneLine.h"

#include "pim/CallLogStore.h"
#include "pim/ContactStore.h"
#include "pim/PhoneStateValues.h"
#include "platform/kernel.h"
#include "platform/time.h"
#include "platform/utf.h"

#include <functional>

namespace velmora::platform {

namespace {

// Ending a call clears these bits together, so the code need not know which of them was set.
constexpr DWORD kCallBits = kPhoneStatusCalling | kPhoneStatusRinging | kPhoneStatusTalking;

bool fail(DWORD error)
{
    SetLastError(error);
    return false;
}

FILETIME now()
{
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return time;
}

// Drops spacing and punctuation so that differently written numbers compare equal: "(12) 34-5" and
// "12 345" both give "12345".
std::string dialledDigits(const std::string& number)
{
    std::string digits;
    for (char character : number)
        if ((character >= '0' && character <= '9') || character == '+' || character == '*' || character == '#')
            digits += character;
    return digits;
}

// The name of the contact that has this number, as a phone shows the caller; empty when none has it.
std::wstring contactNameFor(const std::wstring& number)
{
    std::string wanted = dialledDigits(toUtf8(number));
    std::optional<std::filesystem::path> path = ContactStore::defaultPath();
    ContactStore contacts;
    // The file check comes before open, which would otherwise create the store just for a lookup.
    // A failure here only means that no name is shown; the call goes on.
    if (wanted.empty() || !path || !std::filesystem::exists(*path) || !contacts.open(*path)) return {};
    std::optional<std::vector<StoredContact>> all = contacts.all();
    if (!all) return {};
    for (const StoredContact& contact : *all) {
        const ContactRecord& record = contact.record;
        for (const std::string* field :
            { &record.mobile, &record.home, &record.home2, &record.work, &record.work2, &record.car }) {
            // The digits must match in full: "+4912" does not match "012", as prefixes are not
            // converted.
            if (dialledDigits(*field) != wanted) continue;
            std::string name;
            for (const std::string* part : { &record.firstName, &record.middleName, &record.lastName }) {
                // Empty parts are skipped so that no stray spaces appear: a first and a last name
                // without a middle one are joined by a single space.
                if (part->empty()) continue;
                if (!name.empty()) name += ' ';
                name += *part;
            }
            // The first match in object id order wins, even if that contact has no name.
            return fromUtf8(name);
        }
    }
    return {};
}

// Runs one step of the line in a transaction of the store; the step gets the call going on.
bool step(const std::function<bool(CallLogStore&, CurrentCall&)>& change)
{
    CallLogStore store;
    if (!store.openDefault() || !store.begin()) return false;
    std::optional<CurrentCall> call = store.currentCall();
    if (!call || !change(store, *call) || !store.setCurrentCall(*call)) {
        // Saved before the rollback, whose own work could overwrite the last error.
        DWORD error = GetLastError();
        store.rollback();
        return fail(error);
    }
    return store.commit();
}

// Bits set first, then bits cleared: "talking" is seen before "calling" or "ringing" goes, as on a phone.
bool changeStatus(DWORD set, DWORD clear)
{
    // Starting from the current value keeps the other bits. With ringing set, changing to talking
    // writes ringing and talking together, then talking alone.
    DWORD status = PhoneStateValues::status();
    if (set != 0 && !PhoneStateValues::setStatus(status | set)) return false;
    return PhoneStateValues::setStatus((status | set) & ~clear);
}

// Shared by miss and by end on a ringing call. The record runs from the first ring to now, and
// resetting the call makes step save an idle line.
bool logMissedCall(CallLogStore& store, CurrentCall& call)
{
    if (!store.add(CallLogRecord { IOM_MISSED, call.number, call.name, call.start, now() })) return false;
    if (!PhoneStateValues::countMissedCall() || !changeStatus(0, kCallBits)) return false;
    call = CurrentCall {};
    return true;
}

} // namespace

bool PhoneLine::dial(const std::wstring& number, const std::wstring& calledParty)
{
    // The lookup runs before the transaction, so reading the contacts does not lengthen the time
    // the write lock is held.
    std::wstring name = calledParty.empty() ? contactNameFor(number) : calledParty;
    return step([&](CallLogStore& store, CurrentCall& call) {
        if (call.state != CallState::Idle) return fail(ERROR_BUSY);
        FILETIME start = now();
        // The record is made at once, with its end equal to its start; end later fills in the real
        // end time through the id kept in the call.
        std::optional<std::int64_t> record = store.add(CallLogRecord { IOM_OUTGOING, number, name, start, start });
        if (!record) return false;
        call = CurrentCall { CallState::Dialling, number, name, start, record };
        return changeStatus(kPhoneStatusCalling, 0);
    });
}

bool PhoneLine::ring(const std::wstring& number, const std::wstring& name)
{
    std::wstring shown = name.empty() ? contactNameFor(number) : name;
    return step([&](CallLogStore&, CurrentCall& call) {
        if (call.state != CallState::Idle) return fail(ERROR_BUSY);
        // Nothing is logged yet, since the kind of record depends on whether the call is answered
        // or missed.
        call = CurrentCall { CallState::Ringing, number, shown, now(), std::nullopt };
        return changeStatus(kPhoneStatusRinging, 0);
    });
}

bool PhoneLine::answer()
{
    return step([](CallLogStore& store, CurrentCall& call) {
        if (call.state == CallState::Ringing) {
            // The start is when ringing began, and the end is only provisional until the call
            // ends.
            call.record = store.add(CallLogRecord { IOM_INCOMING, call.number, call.name, call.start, now() });
            if (!call.record) return false;
            call.state = CallState::Talking;
            return changeStatus(kPhoneStatusTalking, kPhoneStatusRinging);
        }
        // For an outgoing call this means that the other side picked up. Its record already exists
        // from dial, so only the state and the status change.
        if (call.state == CallState::Dialling) {
            call.state = CallState::Talking;
            return changeStatus(kPhoneStatusTalking, kPhoneStatusCalling);
        }
        return fail(ERROR_INVALID_STATE);
    });
}

bool PhoneLine::end()
{
    return step([](CallLogStore& store, CurrentCall& call) {
        if (call.state == CallState::Idle) return fail(ERROR_INVALID_STATE);
        // Ending a call that was never answered counts it as missed.
        if (call.state == CallState::Ringing) return logMissedCall(store, call);
        // Also reached while still dialling, so an outgoing call that nobody answered gets an end
        // time too.
        if (call.record && !store.setEnd(*call.record, now())) return false;
        call = CurrentCall {};
        return changeStatus(0, kCallBits);
    });
}

bool PhoneLine::miss()
{
    return step([](CallLogStore& store, CurrentCall& call) {
        // Only a ringing call can be missed; an idle, dialling or talking line is left as it is.
        if (call.state != CallState::Ringing) return fail(ERROR_INVALID_STATE);
        return logMissedCall(store, call);
    });
}

} // namespace velmora::platform
