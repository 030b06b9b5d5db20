/*
 * Keeps phone call records and the state of the line's current call in SQLite tables. A user opens
 * the store first, which creates missing tables, and then runs its queries over the one connection
 * held here. Changes that belong together go between begin and commit, with rollback when one of
 * them fails. Text is turned into UTF-8 and times into 64-bit integers on the way in, and back
 * again on the way out. Failures come back as false or an empty optional, for most methods with
 * the reason in the last error.
 */
#include "pim/CallLogStore.h"

#include "pim/ContactStore.h"
#include "platform/kernel.h"
#include "platform/utf.h"
#include "registry/SqliteStatement.h"

#include <system_error>

namespace velmora::platform {

namespace {

// The CHECK on id lets current_call hold at most one row, the one with id 1. Its record column may
// be NULL, because a ringing call has no log record yet. The index has the same order as
// kNewestFirst, so reading by position needs no sort.
constexpr const char* kSchema
    = "CREATE TABLE IF NOT EXISTS call_log (id INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, "
      "number TEXT NOT NULL, name TEXT NOT NULL, start_time INTEGER NOT NULL, end_time INTEGER NOT NULL);"
      "CREATE INDEX IF NOT EXISTS call_log_by_time ON call_log (start_time DESC, id DESC);"
      "CREATE TABLE IF NOT EXISTS current_call (id INTEGER PRIMARY KEY CHECK (id = 1), state INTEGER NOT NULL, "
      "number TEXT NOT NULL, name TEXT NOT NULL, start_time INTEGER NOT NULL, record INTEGER)";

constexpr const char* kColumns = "SELECT kind, number, name, start_time, end_time FROM call_log ";
// The id breaks ties between calls with the same start time; without it a position could name a
// different record from one query to the next.
constexpr const char* kNewestFirst = "ORDER BY start_time DESC, id DESC";

// Another process of the device may be writing; its transactions are short.
constexpr int kBusyTimeoutMs = 5000;

// A stored kind that is neither incoming nor outgoing is read as missed, so callers see only these
// three values.
IOM kindOf(sqlite3_int64 value)
{
    if (value == IOM_INCOMING || value == IOM_OUTGOING) return static_cast<IOM>(value);
    return IOM_MISSED;
}

CallLogRecord recordOf(const SqliteStatement& row)
{
    return CallLogRecord { kindOf(row.integer(0)), fromUtf8(row.text(1)), fromUtf8(row.text(2)),
        fileTimeFromValue(row.integer(3)), fileTimeFromValue(row.integer(4)) };
}

} // namespace

// The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1
// and low 5 give 4294967301.
std::int64_t fileTimeValue(const FILETIME& time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME fileTimeFromValue(std::int64_t value)
{
    // A negative value has no FILETIME counterpart here and becomes time zero.
    auto bits = static_cast<std::uint64_t>(value < 0 ? 0 : value);
    return FILETIME { static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32) };
}

bool CallLogStore::fail(DWORD error)
{
    SetLastError(error);
    return false;
}

bool CallLogStore::openDefault()
{
    // The call tables live in the same database file as the contacts.
    std::optional<std::filesystem::path> path = ContactStore::defaultPath();
    if (!path) return fail(ERROR_PATH_NOT_FOUND);
    std::error_code error;
    // The error is not looked at here: if the folder is really missing, opening the database fails
    // next and reports it.
    std::filesystem::create_directories(path->parent_path(), error);
    if (m_database.open(*path) != SQLITE_OK) return fail(ERROR_ACCESS_DENIED);
    sqlite3_busy_timeout(m_database.handle(), kBusyTimeoutMs);
    if (m_database.execute(kSchema) != SQLITE_OK) return fail(ERROR_INVALID_DATA);
    return true;
}

bool CallLogStore::begin()
{
    // IMMEDIATE takes the write lock at once, so what is read after begin cannot be changed by
    // another process before commit. A plain BEGIN would take it only at the first write.
    return m_database.execute("BEGIN IMMEDIATE") == SQLITE_OK || fail(ERROR_SHARING_VIOLATION);
}

bool CallLogStore::commit()
{
    if (m_database.execute("COMMIT") == SQLITE_OK) return true;
    // A COMMIT that fails, for instance because the database is busy, can leave the transaction
    // open; the rollback ends it so that the connection can begin another.
    rollback();
    return fail(ERROR_WRITE_FAULT);
}

void CallLogStore::rollback()
{
    m_database.execute("ROLLBACK");
}

std::optional<DWORD> CallLogStore::count()
{
    SqliteStatement select(m_database, "SELECT COUNT(*) FROM call_log");
    // COUNT gives one row even for an empty table, so a result other than a row is a failure and
    // not a count of 0.
    if (select.step() != SQLITE_ROW) {
        SetLastError(ERROR_READ_FAULT);
        return std::nullopt;
    }
    return static_cast<DWORD>(select.integer(0));
}

std::optional<CallLogRecord> CallLogStore::recordAt(DWORD position)
{
    // OFFSET skips that many newer records: with three records, 0 gives the newest, 2 the oldest
    // and 3 none.
    SqliteStatement select(m_database, (std::string(kColumns) + kNewestFirst + " LIMIT 1 OFFSET ?1").c_str());
    select.bind(1, static_cast<sqlite3_int64>(position));
    if (select.step() != SQLITE_ROW) return std::nullopt;
    return recordOf(select);
}

std::optional<std::vector<CallLogRecord>> CallLogStore::all()
{
    SqliteStatement select(m_database, (std::string(kColumns) + kNewestFirst).c_str());
    std::vector<CallLogRecord> records;
    int result;
    while ((result = select.step()) == SQLITE_ROW)
        records.push_back(recordOf(select));
    // The loop ends at the last row and at an error alike; only SQLITE_DONE means that the list is
    // complete.
    if (result != SQLITE_DONE) {
        SetLastError(ERROR_READ_FAULT);
        return std::nullopt;
    }
    return records;
}

std::optional<std::int64_t> CallLogStore::add(const CallLogRecord& record)
{
    SqliteStatement insert(m_database,
        "INSERT INTO call_log (kind, number, name, start_time, end_time) VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, static_cast<sqlite3_int64>(record.kind)).bind(2, toUtf8(record.number)).bind(3, toUtf8(record.name));
    insert.bind(4, fileTimeValue(record.start)).bind(5, fileTimeValue(record.end));
    if (insert.run() != SQLITE_OK) {
        SetLastError(ERROR_WRITE_FAULT);
        return std::nullopt;
    }
    return m_database.lastInsertRowId();
}

bool CallLogStore::setEnd(std::int64_t record, const FILETIME& end)
{
    SqliteStatement update(m_database, "UPDATE call_log SET end_time = ?1 WHERE id = ?2");
    update.bind(1, fileTimeValue(end)).bind(2, record);
    return update.run() == SQLITE_OK || fail(ERROR_WRITE_FAULT);
}

std::optional<CurrentCall> CallLogStore::currentCall()
{
    SqliteStatement select(m_database, "SELECT state, number, name, start_time, record FROM current_call WHERE id = 1");
    int result = select.step();
    // No row has been written before the first call, which counts as an idle line and not as a
    // failure.
    if (result == SQLITE_DONE) return CurrentCall {};
    if (result != SQLITE_ROW) {
        SetLastError(ERROR_READ_FAULT);
        return std::nullopt;
    }
    CurrentCall call;
    sqlite3_int64 state = select.integer(0);
    // A number outside the enum is read as Idle, so the cast never yields a state without a name.
    call.state = state >= 0 && state <= static_cast<int>(CallState::Talking) ? static_cast<CallState>(state)
                                                                              : CallState::Idle;
    call.number = fromUtf8(select.text(1));
    call.name = fromUtf8(select.text(2));
    call.start = fileTimeFromValue(select.integer(3));
    if (!select.isNull(4)) call.record = select.integer(4);
    return call;
}

bool CallLogStore::setCurrentCall(const CurrentCall& call)
{
    // Replacing row 1 writes the whole call, so nothing of the previous call stays behind.
    SqliteStatement replace(m_database,
        "INSERT OR REPLACE INTO current_call (id, state, number, name, start_time, record) "
        "VALUES (1, ?1, ?2, ?3, ?4, ?5)");
    replace.bind(1, static_cast<sqlite3_int64>(call.state)).bind(2, toUtf8(call.number)).bind(3, toUtf8(call.name));
    replace.bind(4, fileTimeValue(call.start));
    if (call.record)
        replace.bind(5, *call.record);
    else
        replace.bindNull(5);
    return replace.run() == SQLITE_OK || fail(ERROR_WRITE_FAULT);
}

} // namespace velmora::platform
