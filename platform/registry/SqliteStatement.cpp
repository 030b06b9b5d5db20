/*
 * Prepares one statement, binds its parameters through chained calls and steps it, with no error
 * check needed in between. The first failure stays in m_error, and step returns it instead of
 * running the statement. Columns are to be read after step has returned SQLITE_ROW and before the
 * next step.
 */
#include "registry/SqliteStatement.h"

#include "registry/SqliteDatabase.h"

namespace velmora::platform {

SqliteStatement::SqliteStatement(const SqliteDatabase& database, const char* sql)
{
    m_error = sqlite3_prepare_v2(database.handle(), sql, -1, &m_statement, nullptr);
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

// A later result must not cover the first failure, which is the one that explains the rest.
void SqliteStatement::keep(int result)
{
    if (m_error == SQLITE_OK) m_error = result;
}

SqliteStatement& SqliteStatement::bind(int index, sqlite3_int64 value)
{
    if (m_statement) keep(sqlite3_bind_int64(m_statement, index, value));
    return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the text may go away before step.
SqliteStatement& SqliteStatement::bind(int index, std::string_view text)
{
    // An empty text binds as "", never as NULL.
    if (m_statement)
        keep(sqlite3_bind_text64(m_statement, index, text.empty() ? "" : text.data(), text.size(), SQLITE_TRANSIENT,
                                 SQLITE_UTF8));
    return *this;
}

SqliteStatement& SqliteStatement::bindBlob(int index, const BYTE* data, size_t size)
{
    // A zero-length blob still binds as a blob, never as NULL.
    static const BYTE empty = 0;
    if (m_statement) keep(sqlite3_bind_blob64(m_statement, index, size ? data : &empty, size, SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bindNull(int index)
{
    if (m_statement) keep(sqlite3_bind_null(m_statement, index));
    return *this;
}

int SqliteStatement::step()
{
    if (m_error != SQLITE_OK) return m_error;
    return sqlite3_step(m_statement);
}

int SqliteStatement::run()
{
    int result = step();
    // A row counts as success too and is left unread.
    return result == SQLITE_DONE || result == SQLITE_ROW ? SQLITE_OK : result;
}

std::string SqliteStatement::text(int column) const
{
    const unsigned char* text = sqlite3_column_text(m_statement, column);
    // Asked after the text, since a conversion to UTF-8 can change the size.
    int size = sqlite3_column_bytes(m_statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size)) : std::string();
}

std::vector<BYTE> SqliteStatement::blob(int column) const
{
    const BYTE* data = static_cast<const BYTE*>(sqlite3_column_blob(m_statement, column));
    int size = sqlite3_column_bytes(m_statement, column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty; isNull tells them apart.
    return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
}

}  // namespace velmora::platform
