#include "kernel/HandleTable.h"

#include <mutex>
#include <unordered_map>

namespace velmora::platform {

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<UINT_PTR, std::shared_ptr<KernelObject>> objects;
    // Handles are multiples of 4 like the device's, and never reused soon, so a stale handle names nothing.
    UINT_PTR next = 0x1000;
};

Table& table()
{
    // Never destroyed: handles may be closed from static destructors after main returns.
    static Table* instance = new Table;
    return *instance;
}

}  // namespace

HANDLE HandleTable::insert(std::shared_ptr<KernelObject> object)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    UINT_PTR value = t.next;
    t.next += 4;
    if (t.next >= (UINT_PTR{1} << 40)) t.next = 0x1000;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::lookup(HANDLE handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

bool HandleTable::remove(HANDLE handle)
{
    std::shared_ptr<KernelObject> released;
    Table& t = table();
    {
        std::lock_guard lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<UINT_PTR>(handle));
        if (it == t.objects.end()) return false;
        released = std::move(it->second);
        t.objects.erase(it);
    }
    // The object's destructor runs outside the table lock: it may close other handles.
    return true;
}

}  // namespace velmora::platform
