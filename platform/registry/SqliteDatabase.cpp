#include "registry/SqliteDatabase.h"

namespace velmora::platform {

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(m_handle);
}

int SqliteDatabase::open(const std::filesystem::path& path)
{
    // The connection is used under the hive's own lock, so SQLite's per-connection mutex is not needed.
    int result = sqlite3_open_v2(path.c_str(), &m_handle,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (result != SQLITE_OK) return result;
    sqlite3_extended_result_codes(m_handle, 0);
    return SQLITE_OK;
}

int SqliteDatabase::execute(const char* sql)
{
    return sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr);
}

}  // namespace velmora::platform
