/*
 * Maps handle numbers to pairs of hive and key in one process-wide table behind a mutex. insert
 * hands out a number, resolve turns it back into its pair and close drops it. The predefined roots
 * never enter the table: rootKey recognises them first, so they need no insert and outlive close.
 */
#include "registry/KeyHandleTable.h"

#include <map>
#include <mutex>

#include "platform/registry.h"

namespace velmora::platform {

namespace {

struct OpenKey {
    std::shared_ptr<Hive> hive;
    Hive::KeyId key;
};

struct Table {
    std::mutex mutex;
    std::map<ULONG_PTR, OpenKey> keys;
    // Handles count up and are never given out twice, so a closed handle names nothing.
    ULONG_PTR next = 0x10000;
};

Table& table()
{
    static Table instance;
    return instance;
}

bool rootKey(HKEY handle, Hive::KeyId& key)
{
    if (handle == HKEY_CLASSES_ROOT) key = Hive::ClassesRoot;
    else if (handle == HKEY_CURRENT_USER) key = Hive::CurrentUser;
    else if (handle == HKEY_LOCAL_MACHINE) key = Hive::LocalMachine;
    else return false;
    return true;
}

}  // namespace

HKEY KeyHandleTable::insert(std::shared_ptr<Hive> hive, Hive::KeyId key)
{
    Table& keys = table();
    std::lock_guard lock(keys.mutex);
    ULONG_PTR handle = keys.next;
    keys.next += 4;
    // The roots' values are never given to an opened key.
    if (keys.next == reinterpret_cast<ULONG_PTR>(HKEY_CLASSES_ROOT)) keys.next += 0x10;
    keys.keys.emplace(handle, OpenKey{std::move(hive), key});
    return reinterpret_cast<HKEY>(handle);
}

LONG KeyHandleTable::resolve(HKEY handle, std::shared_ptr<Hive>& hive, Hive::KeyId& key)
{
    // Roots are settled before the lock is taken and ask for the current hive on each call, while
    // an opened key keeps the hive it was inserted with.
    if (rootKey(handle, key)) return Hive::current(hive);
    Table& keys = table();
    std::lock_guard lock(keys.mutex);
    auto found = keys.keys.find(reinterpret_cast<ULONG_PTR>(handle));
    if (found == keys.keys.end()) return ERROR_INVALID_HANDLE;
    // The copied share keeps the hive alive if another thread closes the handle once the lock is
    // released.
    hive = found->second.hive;
    key = found->second.key;
    return ERROR_SUCCESS;
}

LONG KeyHandleTable::close(HKEY handle)
{
    Hive::KeyId root;
    if (rootKey(handle, root)) return ERROR_SUCCESS;
    Table& keys = table();
    std::lock_guard lock(keys.mutex);
    return keys.keys.erase(reinterpret_cast<ULONG_PTR>(handle)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace velmora::platform
