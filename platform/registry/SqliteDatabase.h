// An owned SQLite connection.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace velmora::platform {

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating when missing) the database file; returns the SQLite result code.
    int open(const std::filesystem::path& path);
    // Runs statements without parameters; returns the SQLite result code.
    int execute(const char* sql);

    sqlite3* handle() const { return m_handle; }
    sqlite3_int64 lastInsertRowId() const { return sqlite3_last_insert_rowid(m_handle); }

private:
    sqlite3* m_handle = nullptr;
};

}  // namespace velmora::platform
