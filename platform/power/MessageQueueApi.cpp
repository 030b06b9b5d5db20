// The point-to-point message queue calls.
#include "kernel/HandleTable.h"
#include "kernel/ObjectLookup.h"
#include "platform/kernel.h"
#include "platform/power.h"
#include "power/MessageQueueObject.h"

#include <memory>
#include <optional>
#include <string>

using namespace velmora::platform;

HANDLE CreateMsgQueue(LPCWSTR name, LPMSGQUEUEOPTIONS options)
{
    if (options == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::optional<std::wstring> queueName;
    // An empty name counts as no name, so two such calls make two separate queues.
    if (name != nullptr && *name != L'\0') queueName = name;
    bool existed = false;
    std::shared_ptr<MessageQueueObject> queue = MessageQueueObject::open(queueName, *options, existed);
    if (!queue) return nullptr;
    // Set on success too: the last error is how the caller learns that the named queue already had
    // live handles. Setting it before the insert leaves an error from the insert in place.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return HandleTable::insert(std::move(queue));
}

BOOL ReadMsgQueue(HANDLE queue, LPVOID buffer, DWORD bufferSize, LPDWORD bytesRead, DWORD timeout, DWORD* flags)
{
    // This reference keeps the queue alive during a long wait, even if another thread closes the
    // handle meanwhile.
    std::shared_ptr<MessageQueueObject> object = lookupObjectAs<MessageQueueObject>(queue);
    if (!object) return FALSE;
    if (buffer == nullptr || bytesRead == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD messageFlags = 0;
    // When the message is larger than the buffer, the call fails but bytesRead still gets the
    // message's size: 10 for a 10-byte message and a 4-byte buffer.
    bool read = object->read(buffer, bufferSize, *bytesRead, timeout, messageFlags);
    // Written after a failure as well; a timeout leaves 0 here.
    if (flags) *flags = messageFlags;
    return read ? TRUE : FALSE;
}

BOOL WriteMsgQueue(HANDLE queue, LPVOID data, DWORD size, DWORD timeout, DWORD flags)
{
    std::shared_ptr<MessageQueueObject> object = lookupObjectAs<MessageQueueObject>(queue);
    if (!object) return FALSE;
    // Null data is accepted with size 0, which sends an empty message.
    if (data == nullptr && size > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return object->write(data, size, timeout, flags) ? TRUE : FALSE;
}

BOOL CloseMsgQueue(HANDLE queue)
{
    // The lookup checks the type first, so a handle to another kind of object is not closed
    // through this call.
    if (!lookupObjectAs<MessageQueueObject>(queue)) return FALSE;
    return HandleTable::remove(queue) ? TRUE : FALSE;
}
