// An owned prepared SQLite statement with bound parameters (numbered from 1).
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace velmora::platform {

class SqliteDatabase;

class SqliteStatement {
public:
    SqliteStatement(const SqliteDatabase& database, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;


    SqliteStatement& bind(int index, sqlite3_int64 value);
    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bindBlob(int index, const BYTE* data, size_t size);
    SqliteStatement& bindNull(int index);

    // SQLITE_ROW, SQLITE_DONE or an error.
    int step();
    // Steps a statement that returns no row: SQLITE_OK or an error.
    int run();

    sqlite3_int64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }
    bool isNull(int column) const { return sqlite3_column_type(m_statement, column) == SQLITE_NULL; }
    std::string text(int column) const;
    std::vector<BYTE> blob(int column) const;

private:
    void keep(int result);

    sqlite3_stmt* m_statement = nullptr;
    // The first failure of preparing or binding, which step() then returns.
    int m_error;
};

}  // namespace velmora::platform
