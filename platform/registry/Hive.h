// The registry hive of one device: keys, typed values and a log of value changes in a SQLite database
// ("registry.db" in the device's state folder) that several processes use at once.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/types.h"
#include "registry/KeyPath.h"
#include "registry/SqliteDatabase.h"

namespace velmora::platform {

struct RegistryValue {
    DWORD type = 0;
    std::vector<BYTE> data;

    bool operator==(const RegistryValue&) const = default;
    // The number a REG_DWORD of 4 little-endian bytes holds; none for anything else.
    std::optional<DWORD> dword() const
    {
        if (type != REG_DWORD || data.size() != 4) return std::nullopt;
        return DWORD{data[0]} | DWORD{data[1]} << 8 | DWORD{data[2]} << 16 | DWORD{data[3]} << 24;
    }
};

// One change of a value: its key's stored path, its folded name and its new value (none when deleted).
struct RegistryChange {
    LONGLONG sequence = 0;
    std::string keyPath;
    std::string valueName;
    std::optional<RegistryValue> value;
};

struct RegistryKeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0;  // characters, without the terminator
    DWORD values = 0;
    DWORD maxValueNameLength = 0;  // characters, without the terminator
    DWORD maxValueLength = 0;      // bytes
    FILETIME lastWriteTime{};
};

class Hive {
public:
    using KeyId = LONGLONG;
    // The fixed keys of the three roots.
    static constexpr KeyId ClassesRoot = 1;
    static constexpr KeyId CurrentUser = 2;
    static constexpr KeyId LocalMachine = 3;

    // The hive of the device named by VELMORA_DEVICE, opened once per process and device. ERROR_PATH_NOT_FOUND
    // without a device root, ERROR_REGISTRY_CORRUPT when the file is not a hive.
    static LONG current(std::shared_ptr<Hive>& hive);

    LONG openKey(KeyId parent, const KeyPath& path, KeyId& key);
    // Creates the missing keys along the path; created tells whether the last one is new.
    LONG createKey(KeyId parent, const KeyPath& path, KeyId& key, bool& created);
    // Deletes the key at a non-empty path with everything below it.
    LONG deleteKey(KeyId parent, const KeyPath& path);
    LONG queryValue(KeyId key, std::wstring_view name, RegistryValue& value);
    LONG setValue(KeyId key, std::wstring_view name, const RegistryValue& value);
    LONG deleteValue(KeyId key, std::wstring_view name);
    // Sub-keys and values in the order of their folded names; ERROR_NO_MORE_ITEMS past the last.
    LONG enumerateKey(KeyId key, DWORD index, std::wstring& name, FILETIME& lastWriteTime);
    LONG enumerateValue(KeyId key, DWORD index, std::wstring& name, RegistryValue& value);
    LONG queryInfo(KeyId key, RegistryKeyInfo& info);

    // The stored path of a key followed by a sub-key path, whether that key exists or not.
    LONG storedPath(KeyId key, const KeyPath& path, std::string& storedPath);
    // The value at a stored key path and folded name (none when missing), and the newest change sequence,
    // read together.
    LONG snapshot(const std::string& keyPath, const std::string& valueName, std::optional<RegistryValue>& value,
                  LONGLONG& sequence);
    // The changes after a sequence, oldest first; complete is false when some of them are no longer kept.
    LONG changesSince(LONGLONG sequence, std::vector<RegistryChange>& changes, bool& complete);

    const std::filesystem::path& stateFolder() const { return m_stateFolder; }

private:
    explicit Hive(std::filesystem::path stateFolder);
    LONG open();
    LONG createSchema();
    LONG keyPath(KeyId key, std::string& path);
    LONG findKey(const std::string& path, KeyId& key);
    LONG insertKey(KeyId parent, const std::string& path, const std::wstring& name, KeyId& key);
    LONG touchKey(KeyId key);
    LONG logChange(const std::string& keyPath, const std::string& valueName, const RegistryValue* value);
    // Runs body in a write transaction; a committed change wakes the notification threads.
    LONG write(const std::function<LONG()>& body);
    // Runs body in a read transaction, so that its statements see one state of the hive.
    LONG read(const std::function<LONG()>& body);

    std::filesystem::path m_stateFolder;
    std::mutex m_mutex;
    SqliteDatabase m_database;
    LONGLONG m_lastChange = 0;
};

}  // namespace velmora::platform
