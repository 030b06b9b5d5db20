// The contacts table in the device's state folder. Object ids are SQLite row ids that are never reused.
#pragma once

#include "platform/pimstore.h"
#include "registry/SqliteDatabase.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace velmora::platform {

class ContactStore {
public:
    // "<state folder>/contacts.db"; none without a device.
    static std::optional<std::filesystem::path> defaultPath();

    // Creates the file and its table when missing; false (last error set) on failure.
    bool open(const std::filesystem::path& path);
    // Adds the records in one transaction; false and nothing added on failure.
    bool add(const std::vector<ContactRecord>& records);
    std::optional<std::vector<StoredContact>> all();

private:
    SqliteDatabase m_database;
};

} // namespace velmora::platform
