/*
 * Stores contacts in an SQLite table and reads them back as a list ordered by object id. The store
 * must be opened before add or all is used, and opening creates the folder and the table if
 * needed. Text goes in and out as the strings the records hold, and a missing picture is kept as
 * NULL. A failure sets the last error and gives false or an empty optional.
 */
#include "pim/ContactStore.h"

#include "platform/device.h"
#include "platform/kernel.h"
#include "registry/SqliteStatement.h"

#include <cstdint>
#include <system_error>

namespace velmora::platform {
namespace {

// AUTOINCREMENT is what stops the reuse of ids: a plain INTEGER PRIMARY KEY could give a new
// contact the id of a deleted last one. The text columns are NOT NULL, so an unset field is stored
// as an empty string.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS contacts ("
                                "oid INTEGER PRIMARY KEY AUTOINCREMENT, first_name TEXT NOT NULL, "
                                "middle_name TEXT NOT NULL, last_name TEXT NOT NULL, mobile TEXT NOT NULL, "
                                "home TEXT NOT NULL, home2 TEXT NOT NULL, work TEXT NOT NULL, "
                                "work2 TEXT NOT NULL, car TEXT NOT NULL, picture BLOB)";

// Object ids are handed out as signed 32-bit numbers.
constexpr sqlite3_int64 kLargestOid = INT32_MAX;

bool fail(DWORD error)
{
    SetLastError(error);
    return false;
}

} // namespace

std::optional<std::filesystem::path> ContactStore::defaultPath()
{
    std::optional<std::filesystem::path> state = stateFolder();
    if (!state) return std::nullopt;
    return *state / "contacts.db";
}

bool ContactStore::open(const std::filesystem::path& path)
{
    std::error_code error;
    // A failure to make the folder shows up when the database is opened on the next line.
    std::filesystem::create_directories(path.parent_path(), error);
    if (m_database.open(path) != SQLITE_OK) return fail(ERROR_ACCESS_DENIED);
    if (m_database.execute(kSchema) != SQLITE_OK) return fail(ERROR_INVALID_DATA);
    return true;
}

bool ContactStore::add(const std::vector<ContactRecord>& records)
{
    // Taking the write lock before the first insert makes a conflict with another writer show up
    // here, before any record is added.
    if (m_database.execute("BEGIN IMMEDIATE") != SQLITE_OK) return fail(ERROR_SHARING_VIOLATION);
    for (const ContactRecord& record : records) {
        SqliteStatement insert(m_database,
            "INSERT INTO contacts (first_name, middle_name, last_name, mobile, home, home2, work, work2, car, "
            "picture) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
        insert.bind(1, record.firstName).bind(2, record.middleName).bind(3, record.lastName);
        insert.bind(4, record.mobile).bind(5, record.home).bind(6, record.home2);
        insert.bind(7, record.work).bind(8, record.work2).bind(9, record.car);
        if (record.picture.empty())
            insert.bindNull(10);
        else
            insert.bindBlob(10, record.picture.data(), record.picture.size());
        // The id is known only after the insert, so an id that is too large is found here and
        // undone with the rest. 2147483647 is the last one accepted.
        if (insert.run() != SQLITE_OK || m_database.lastInsertRowId() > kLargestOid) {
            m_database.execute("ROLLBACK");
            return fail(ERROR_WRITE_FAULT);
        }
    }
    // The records count as added only once this succeeds. An empty list comes here directly and
    // commits nothing.
    if (m_database.execute("COMMIT") != SQLITE_OK) {
        m_database.execute("ROLLBACK");
        return fail(ERROR_WRITE_FAULT);
    }
    return true;
}

std::optional<std::vector<StoredContact>> ContactStore::all()
{
    SqliteStatement select(m_database,
        "SELECT oid, first_name, middle_name, last_name, mobile, home, home2, work, work2, car, picture "
        "FROM contacts ORDER BY oid");
    std::vector<StoredContact> contacts;
    int result;
    while ((result = select.step()) == SQLITE_ROW) {
        // The cast to CEOID loses nothing for rows written by add, which keeps ids within 32 bits.
        StoredContact contact { static_cast<CEOID>(select.integer(0)), {} };
        ContactRecord& record = contact.record;
        record.firstName = select.text(1);
        record.middleName = select.text(2);
        record.lastName = select.text(3);
        record.mobile = select.text(4);
        record.home = select.text(5);
        record.home2 = select.text(6);
        record.work = select.text(7);
        record.work2 = select.text(8);
        record.car = select.text(9);
        if (!select.isNull(10)) record.picture = select.blob(10);
        contacts.push_back(std::move(contact));
    }
    // Rows read before an error are dropped, so a caller never takes a partial list for the whole
    // address book.
    if (result != SQLITE_DONE) {
        SetLastError(ERROR_INVALID_DATA);
        return std::nullopt;
    }
    return contacts;
}

} // namespace velmora::platform
