#include "pim/CallLogObject.h"

#include "platform/kernel.h"

#include <cstring>
#include <memory>

namespace velmora::platform {

namespace {

// A copy of the text in memory the reader frees with LocalFree; null for an empty text or without memory.
LPWSTR localCopy(const std::wstring& text)
{
    if (text.empty()) return nullptr;
    auto* copy = static_cast<LPWSTR>(LocalAlloc(LPTR, (text.size() + 1) * sizeof(wchar_t)));
    if (copy) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return copy;
}

} // namespace

HANDLE CallLogObject::open()
{
    std::shared_ptr<CallLogObject> log(new CallLogObject);
    if (!log->m_store.openDefault()) return nullptr;
    return HandleTable::insert(log);
}

HRESULT CallLogObject::seek(CALLLOGSEEK seek, DWORD record, LPDWORD position)
{
    if (seek != CALLLOGSEEK_BEGINNING && seek != CALLLOGSEEK_END) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    std::optional<DWORD> count = m_store.count();
    if (!count) return E_FAIL;
    // From the end the position moves back towards the newest record.
    if (record > *count) return E_FAIL;
    DWORD target = seek == CALLLOGSEEK_BEGINNING ? record : *count - record;
    m_position = target;
    if (position) *position = target;
    return S_OK;
}

HRESULT CallLogObject::read(PCALLLOGENTRY entry)
{
    if (entry == nullptr || entry->cbSize != sizeof(CALLLOGENTRY)) return E_INVALIDARG;
    std::lock_guard<std::mutex> hold(m_lock);
    std::optional<CallLogRecord> record = m_store.recordAt(m_position);
    if (!record) return E_FAIL;
    ++m_position;
    *entry = CALLLOGENTRY { sizeof(CALLLOGENTRY), record->start, record->end, record->kind, localCopy(record->number),
        localCopy(record->name), nullptr, nullptr };
    return S_OK;
}

} // namespace velmora::platform
