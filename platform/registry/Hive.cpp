/*
 * Stores a device's registry in an SQLite database shared by several processes, and keeps a log of
 * value changes for notification threads. Callers get the hive from current, which opens it once
 * per state folder. Each public operation then runs its statements inside read or write, which
 * hold the mutex and one transaction, while the private helpers expect that transaction to be
 * open. Keys are found by their full folded path or by id, and names keep their spelling in a
 * separate column. A write that logged a change raises the change signal after its commit, and
 * watchers catch up with snapshot and changesSince.
 */
#include "registry/Hive.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <system_error>

#include "kernel/FileDescriptor.h"
#include "platform/device.h"
#include "platform/registry.h"
#include "platform/time.h"
#include "platform/utf.h"
#include "registry/ChangeSignal.h"
#include "registry/SqliteStatement.h"

namespace velmora::platform {

namespace {

// Must equal the user_version that SchemaSql sets, or a newly created hive would be reported as
// corrupt when it is next opened.
constexpr int SchemaVersion = 1;
// Changes kept for notification threads that fall behind; one further behind reads the values again.
constexpr LONGLONG KeptChanges = 1024;
// Several processes write one hive; a writer waits this long for another one's transaction to end.
constexpr int BusyTimeoutMilliseconds = 10000;

// AUTOINCREMENT never reuses a number, so the id of a deleted key cannot come to mean a newer key,
// and change sequences only grow. Deleting a key cascades to its subkeys and values. Paths and
// folded names are the lookup forms. In registry_changes a NULL type marks a deletion. The three
// root keys have fixed ids and no parent.
const char* const SchemaSql = R"(
CREATE TABLE IF NOT EXISTS registry_keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES registry_keys(id) ON DELETE CASCADE,
    path TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    written INTEGER NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS registry_keys_by_parent ON registry_keys(parent, path);
CREATE TABLE IF NOT EXISTS registry_values(
    key INTEGER NOT NULL REFERENCES registry_keys(id) ON DELETE CASCADE,
    folded TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    PRIMARY KEY(key, folded)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS registry_changes(
    sequence INTEGER PRIMARY KEY AUTOINCREMENT,
    path TEXT NOT NULL,
    name TEXT NOT NULL,
    type INTEGER,
    data BLOB);
INSERT OR IGNORE INTO registry_keys(id, parent, path, name) VALUES
    (1, NULL, 'hkey_classes_root', 'HKEY_CLASSES_ROOT'),
    (2, NULL, 'hkey_current_user', 'HKEY_CURRENT_USER'),
    (3, NULL, 'hkey_local_machine', 'HKEY_LOCAL_MACHINE');
PRAGMA user_version = 1;
)";

// Every SQLite failure becomes a system error code here.
LONG registryError(int result)
{
    // Extended result codes carry the primary code in their low byte: 517, a kind of busy, gives
    // 5, which is SQLITE_BUSY. Row and done count as success, so a caller that expects a row must
    // check for done itself.
    switch (result & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return ERROR_SUCCESS;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:  // our statements are fixed, so this is a file whose tables are not a hive's
        return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_TOOBIG:
    case SQLITE_RANGE:
        return ERROR_INVALID_PARAMETER;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_TIMEOUT;
    default:
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// The device's time as FILETIME ticks, for the last write of a key.
LONGLONG now()
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A high part of 1 and a low part of 2 give 0x100000002.
    FILETIME time;
    GetSystemTimeAsFileTime(&time);
    return static_cast<LONGLONG>(ULONGLONG{time.dwHighDateTime} << 32 | time.dwLowDateTime);
}

// Splits ticks as now joined them: 0x100000002 becomes a low part of 2 and a high part of 1.
FILETIME fileTime(LONGLONG ticks)
{
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<ULONGLONG>(ticks) >> 32)};
}

}  // namespace

Hive::Hive(std::filesystem::path stateFolder) : m_stateFolder(std::move(stateFolder))
{
}

// Gives the process's shared hive for the current device root. If the root changes, a new hive
// replaces the cached one, and the old one lives on while others hold it.
LONG Hive::current(std::shared_ptr<Hive>& hive)
{
    static std::mutex mutex;
    static std::shared_ptr<Hive> cached;
    std::optional<std::filesystem::path> root = deviceRoot();
    std::error_code error;
    if (!root || !std::filesystem::is_directory(*root, error)) return ERROR_PATH_NOT_FOUND;
    std::filesystem::path state = *root / ".device";
    // The lock is held while the hive is opened, so two threads cannot both open it and end up
    // with different connections.
    std::lock_guard lock(mutex);
    if (cached && cached->m_stateFolder == state) {
        hive = cached;
        return ERROR_SUCCESS;
    }
    std::filesystem::create_directories(state / "run", error);
    if (error) return ERROR_CANTOPEN;
    std::shared_ptr<Hive> opened(new Hive(state));
    // The cache is set only after a successful open, so a failure is not remembered and the next
    // call tries again.
    if (LONG result = opened->open(); result != ERROR_SUCCESS) return result;
    cached = opened;
    hive = opened;
    return ERROR_SUCCESS;
}

LONG Hive::open()
{
    // Switching a new file to WAL and creating its tables take locks that SQLite's busy wait does not cover when
    // two processes start at once, so processes open the hive one at a time.
    FileDescriptor openLock(::open((m_stateFolder / "registry.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (!openLock.valid()) return ERROR_CANTOPEN;
    // A signal can interrupt the wait for the lock, which is no failure, so the wait starts again.
    while (flock(openLock.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return ERROR_CANTOPEN;
    }
    // A damaged file is never replaced: it stays as it is and every call reports it.
    if (int result = m_database.open(m_stateFolder / "registry.db"); result != SQLITE_OK) return registryError(result);
    sqlite3_busy_timeout(m_database.handle(), BusyTimeoutMilliseconds);
    // SQLite enforces foreign keys only on connections that ask for it, and deleteKey relies on
    // the cascade. WAL lets readers go on while another process writes.
    for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL"}) {
        if (int result = m_database.execute(pragma); result != SQLITE_OK) return registryError(result);
    }
    LONGLONG version;
    {
        // The block ends the statement's life before createSchema begins its transaction.
        SqliteStatement select(m_database, "PRAGMA user_version");
        if (int result = select.step(); result != SQLITE_ROW) return registryError(result);
        version = select.integer(0);
    }
    // A new database file has version 0 and gets its tables below. Every other version is refused,
    // so a hive with another layout is not written to.
    if (version == SchemaVersion) return ERROR_SUCCESS;
    if (version != 0) return ERROR_REGISTRY_CORRUPT;
    return createSchema();
}

LONG Hive::createSchema()
{
    // The schema sets user_version inside the same transaction as the tables. If anything fails,
    // the rollback leaves the version at 0 and the next open starts afresh.
    if (int result = m_database.execute("BEGIN IMMEDIATE"); result != SQLITE_OK) return registryError(result);
    int result = m_database.execute(SchemaSql);
    if (result == SQLITE_OK) result = m_database.execute("COMMIT");
    if (result != SQLITE_OK) m_database.execute("ROLLBACK");
    return registryError(result);
}

// Runs the body in one transaction: it commits on success and undoes everything on an error, whose
// code it returns. The body must not call read or write, because SQLite refuses a BEGIN inside a
// transaction.
LONG Hive::write(const std::function<LONG()>& body)
{
    std::lock_guard lock(m_mutex);
    // Cleared for every write, so that a value above 0 means that this body logged a change.
    m_lastChange = 0;
    // IMMEDIATE takes the write lock at the start. A plain BEGIN would take it at the first write,
    // where SQLite can fail at once if another process has written since the body's first read.
    if (int begun = m_database.execute("BEGIN IMMEDIATE"); begun != SQLITE_OK) return registryError(begun);
    LONG result = body();
    if (result == ERROR_SUCCESS && m_lastChange > 0) {
        // With a newest sequence of 2000, rows up to 976 go and 977 to 2000 stay. Below 1024 the
        // limit is negative or zero and nothing is deleted.
        SqliteStatement prune(m_database, "DELETE FROM registry_changes WHERE sequence <= ?");
        result = registryError(prune.bind(1, m_lastChange - KeptChanges).run());
    }
    if (result == ERROR_SUCCESS) result = registryError(m_database.execute("COMMIT"));
    if (result != ERROR_SUCCESS) {
        m_database.execute("ROLLBACK");
        return result;
    }
    // Raised only after the commit, as a watcher woken earlier would look and still find the old
    // state.
    if (m_lastChange > 0) ChangeSignal::raise(m_stateFolder / "run", m_lastChange);
    return ERROR_SUCCESS;
}

// Runs the body in one transaction so that all its statements see the same state, even while other
// processes write. The rule against nesting is the same as for write.
LONG Hive::read(const std::function<LONG()>& body)
{
    std::lock_guard lock(m_mutex);
    if (int begun = m_database.execute("BEGIN"); begun != SQLITE_OK) return registryError(begun);
    LONG result = body();
    // Ends the transaction even when the body failed; there is nothing to undo, and the next BEGIN
    // needs it closed.
    m_database.execute("COMMIT");
    return result;
}

// Besides giving the path, this shows whether the key still exists. Most operations call it first,
// so that a deleted key gives ERROR_KEY_DELETED instead of looking like a missing value or an
// empty list.
LONG Hive::keyPath(KeyId key, std::string& path)
{
    SqliteStatement select(m_database, "SELECT path FROM registry_keys WHERE id = ?");
    int result = select.bind(1, key).step();
    if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
    if (result != SQLITE_ROW) return registryError(result);
    path = select.text(0);
    return ERROR_SUCCESS;
}

// The path must be complete and folded, from the root key's name down. If nothing is found, the
// caller's key is left unchanged.
LONG Hive::findKey(const std::string& path, KeyId& key)
{
    SqliteStatement select(m_database, "SELECT id FROM registry_keys WHERE path = ?");
    int result = select.bind(1, path).step();
    if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
    if (result != SQLITE_ROW) return registryError(result);
    key = select.integer(0);
    return ERROR_SUCCESS;
}

// Takes the path in folded form and the name as the caller spelled it. The id is read right after
// the insert, before another insert on this connection can replace it.
LONG Hive::insertKey(KeyId parent, const std::string& path, const std::wstring& name, KeyId& key)
{
    SqliteStatement insert(m_database, "INSERT INTO registry_keys(parent, path, name, written) VALUES(?, ?, ?, ?)");
    int result = insert.bind(1, parent).bind(2, path).bind(3, toUtf8(name)).bind(4, now()).run();
    if (result != SQLITE_OK) return registryError(result);
    key = m_database.lastInsertRowId();
    return ERROR_SUCCESS;
}

LONG Hive::touchKey(KeyId key)
{
    SqliteStatement update(m_database, "UPDATE registry_keys SET written = ? WHERE id = ?");
    return registryError(update.bind(1, now()).bind(2, key).run());
}

// A null value records a deletion. The path and name are stored folded, so watchers can compare
// them directly.
LONG Hive::logChange(const std::string& keyPath, const std::string& valueName, const RegistryValue* value)
{
    SqliteStatement insert(m_database, "INSERT INTO registry_changes(path, name, type, data) VALUES(?, ?, ?, ?)");
    insert.bind(1, keyPath).bind(2, valueName);
    if (value) {
        insert.bind(3, static_cast<LONGLONG>(value->type)).bindBlob(4, value->data.data(), value->data.size());
    } else {
        insert.bindNull(3).bindNull(4);
    }
    if (int result = insert.run(); result != SQLITE_OK) return registryError(result);
    // This is what makes write prune the log and raise the signal; a body that logs nothing does
    // neither.
    m_lastChange = m_database.lastInsertRowId();
    return ERROR_SUCCESS;
}

LONG Hive::openKey(KeyId parent, const KeyPath& path, KeyId& key)
{
    return read([&]() -> LONG {
        std::string base;
        if (LONG result = keyPath(parent, base); result != ERROR_SUCCESS) return result;
        return findKey(path.below(base), key);
    });
}

// Walks down the path and inserts each key that is missing, in one transaction, so a failure
// leaves no half-made path. Existing keys are opened and keep their spelling and time. An empty
// path gives the parent itself, with created false.
LONG Hive::createKey(KeyId parent, const KeyPath& path, KeyId& key, bool& created)
{
    return write([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(parent, stored); result != ERROR_SUCCESS) return result;
        created = false;
        key = parent;
        for (const std::wstring& name : path.names()) {
            // Each round adds one level: below hkey_local_machine, the names Software and Vendor
            // look up hkey_local_machine\software and then hkey_local_machine\software\vendor.
            stored += '\\' + KeyPath::fold(name);
            KeyId above = key;
            LONG result = findKey(stored, key);
            // Each round overwrites created, so at the end it tells whether the last key of the
            // path is new. Not found is no error here, as the insert's result replaces it.
            created = result == ERROR_FILE_NOT_FOUND;
            if (created) result = insertKey(above, stored, name, key);
            if (result != ERROR_SUCCESS) return result;
        }
        return ERROR_SUCCESS;
    });
}

LONG Hive::deleteKey(KeyId parent, const KeyPath& path)
{
    // An empty path names the parent itself, which cannot be deleted through this call.
    if (path.empty()) return ERROR_INVALID_PARAMETER;
    return write([&]() -> LONG {
        std::string base;
        if (LONG result = keyPath(parent, base); result != ERROR_SUCCESS) return result;
        std::string stored = path.below(base);
        KeyId key;
        // The log entries must be written before the key is deleted, because the cascade removes
        // the values they are selected from.
        if (LONG result = findKey(stored, key); result != ERROR_SUCCESS) return result;
        // Every value of the subtree is reported as deleted to the notifications that watch it.
        SqliteStatement log(m_database, "INSERT INTO registry_changes(path, name, type, data) "
                                        "SELECT k.path, v.folded, NULL, NULL FROM registry_values v "
                                        "JOIN registry_keys k ON k.id = v.key "
                                        "WHERE k.path = ? OR (k.path > ? AND k.path < ?) ORDER BY k.path, v.folded");
        // ']' directly follows '\' in character order, so the range holds exactly the paths that
        // begin with the key's path and a backslash. For a\b it takes in a\b\c but not a\bc.
        if (int result = log.bind(1, stored).bind(2, stored + '\\').bind(3, stored + ']').run(); result != SQLITE_OK)
            return registryError(result);
        // Without a logged row, the last insert id would still be that of an earlier insert,
        // perhaps into another table.
        if (sqlite3_changes(m_database.handle()) > 0) m_lastChange = m_database.lastInsertRowId();
        SqliteStatement remove(m_database, "DELETE FROM registry_keys WHERE id = ?");
        // Only the top key is deleted by name; its subkeys and all their values follow through the
        // foreign keys.
        return registryError(remove.bind(1, key).run());
    });
}

// Finds the value by its folded name, so the spelling the caller uses need not match the stored
// one. The output is written only when the value exists.
LONG Hive::queryValue(KeyId key, std::wstring_view name, RegistryValue& value)
{
    return read([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(key, stored); result != ERROR_SUCCESS) return result;
        SqliteStatement select(m_database, "SELECT type, data FROM registry_values WHERE key = ? AND folded = ?");
        int result = select.bind(1, key).bind(2, KeyPath::fold(name)).step();
        if (result == SQLITE_DONE) return ERROR_FILE_NOT_FOUND;
        if (result != SQLITE_ROW) return registryError(result);
        value.type = static_cast<DWORD>(select.integer(0));
        value.data = select.blob(1);
        return ERROR_SUCCESS;
    });
}

// Stores the value, the key's write time and the log entry in one transaction, so a watcher never
// sees one without the others. Writing the same data again still counts as a change.
LONG Hive::setValue(KeyId key, std::wstring_view name, const RegistryValue& value)
{
    return write([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(key, stored); result != ERROR_SUCCESS) return result;
        std::string folded = KeyPath::fold(name);
        // A value keeps the spelling of its name from when it was first written.
        SqliteStatement upsert(m_database, "INSERT INTO registry_values(key, folded, name, type, data) "
                                           "VALUES(?, ?, ?, ?, ?) ON CONFLICT(key, folded) "
                                           "DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.bind(1, key).bind(2, folded).bind(3, toUtf8(name)).bind(4, static_cast<LONGLONG>(value.type));
        if (int result = upsert.bindBlob(5, value.data.data(), value.data.size()).run(); result != SQLITE_OK)
            return registryError(result);
        if (LONG result = touchKey(key); result != ERROR_SUCCESS) return result;
        return logChange(stored, folded, &value);
    });
}

LONG Hive::deleteValue(KeyId key, std::wstring_view name)
{
    return write([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(key, stored); result != ERROR_SUCCESS) return result;
        std::string folded = KeyPath::fold(name);
        SqliteStatement remove(m_database, "DELETE FROM registry_values WHERE key = ? AND folded = ?");
        if (int result = remove.bind(1, key).bind(2, folded).run(); result != SQLITE_OK) return registryError(result);
        // The error makes write roll back, so deleting a value that does not exist changes no
        // write time and wakes nobody.
        if (sqlite3_changes(m_database.handle()) == 0) return ERROR_FILE_NOT_FOUND;
        if (LONG result = touchKey(key); result != ERROR_SUCCESS) return result;
        return logChange(stored, folded, nullptr);
    });
}

// Subkeys share their parent's path, so ordering by path orders them by folded name. Every call
// counts from the start again: after the key at index 0 is deleted, the one that was at index 1 is
// found at 0.
LONG Hive::enumerateKey(KeyId key, DWORD index, std::wstring& name, FILETIME& lastWriteTime)
{
    return read([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(key, stored); result != ERROR_SUCCESS) return result;
        SqliteStatement select(m_database,
                               "SELECT name, written FROM registry_keys WHERE parent = ? ORDER BY path LIMIT 1 OFFSET ?");
        int result = select.bind(1, key).bind(2, static_cast<LONGLONG>(index)).step();
        if (result == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
        if (result != SQLITE_ROW) return registryError(result);
        name = fromUtf8(select.text(0));
        lastWriteTime = fileTime(select.integer(1));
        return ERROR_SUCCESS;
    });
}

// Values are counted in the order of their folded names, and a value added or deleted between two
// calls shifts the indexes after it.
LONG Hive::enumerateValue(KeyId key, DWORD index, std::wstring& name, RegistryValue& value)
{
    return read([&]() -> LONG {
        std::string stored;
        if (LONG result = keyPath(key, stored); result != ERROR_SUCCESS) return result;
        SqliteStatement select(
            m_database, "SELECT name, type, data FROM registry_values WHERE key = ? ORDER BY folded LIMIT 1 OFFSET ?");
        int result = select.bind(1, key).bind(2, static_cast<LONGLONG>(index)).step();
        if (result == SQLITE_DONE) return ERROR_NO_MORE_ITEMS;
        if (result != SQLITE_ROW) return registryError(result);
        name = fromUtf8(select.text(0));
        value.type = static_cast<DWORD>(select.integer(1));
        value.data = select.blob(2);
        return ERROR_SUCCESS;
    });
}

LONG Hive::queryInfo(KeyId key, RegistryKeyInfo& info)
{
    return read([&]() -> LONG {
        SqliteStatement written(m_database, "SELECT written FROM registry_keys WHERE id = ?");
        int result = written.bind(1, key).step();
        if (result == SQLITE_DONE) return ERROR_KEY_DELETED;
        if (result != SQLITE_ROW) return registryError(result);
        // Cleared only once the key is known to exist, so a deleted key leaves the caller's
        // structure untouched.
        info = RegistryKeyInfo{};
        info.lastWriteTime = fileTime(written.integer(0));
        SqliteStatement keys(m_database, "SELECT name FROM registry_keys WHERE parent = ?");
        keys.bind(1, key);
        while ((result = keys.step()) == SQLITE_ROW) {
            ++info.subKeys;
            // Lengths are measured on the converted name, as the UTF-8 text in the database can
            // have more bytes than the name has characters.
            info.maxSubKeyLength = std::max<DWORD>(info.maxSubKeyLength, fromUtf8(keys.text(0)).size());
        }
        if (result != SQLITE_DONE) return registryError(result);
        SqliteStatement values(m_database, "SELECT name, length(data) FROM registry_values WHERE key = ?");
        values.bind(1, key);
        while ((result = values.step()) == SQLITE_ROW) {
            ++info.values;
            info.maxValueNameLength = std::max<DWORD>(info.maxValueNameLength, fromUtf8(values.text(0)).size());
            // The data length is in bytes, and SQLite computes it without the data being copied
            // out.
            info.maxValueLength = std::max<DWORD>(info.maxValueLength, static_cast<DWORD>(values.integer(1)));
        }
        // The loop ends with done or an error, and registryError turns done into success.
        return registryError(result);
    });
}

// Only the starting key must exist. The path below it is not looked up, so the result can name a
// key that has yet to be created.
LONG Hive::storedPath(KeyId key, const KeyPath& path, std::string& storedPath)
{
    return read([&]() -> LONG {
        std::string base;
        if (LONG result = keyPath(key, base); result != ERROR_SUCCESS) return result;
        storedPath = path.below(base);
        return ERROR_SUCCESS;
    });
}

// Reads a value together with the newest change sequence. Both come from one transaction, so
// changesSince with that sequence gives just the changes made after this value was read. A missing
// key or value is a success with an empty value.
LONG Hive::snapshot(const std::string& keyPath, const std::string& valueName, std::optional<RegistryValue>& value,
                    LONGLONG& sequence)
{
    return read([&]() -> LONG {
        SqliteStatement select(m_database, "SELECT v.type, v.data FROM registry_values v "
                                           "JOIN registry_keys k ON k.id = v.key WHERE k.path = ? AND v.folded = ?");
        int result = select.bind(1, keyPath).bind(2, valueName).step();
        if (result != SQLITE_ROW && result != SQLITE_DONE) return registryError(result);
        value.reset();
        if (result == SQLITE_ROW) value = RegistryValue{static_cast<DWORD>(select.integer(0)), select.blob(1)};
        // max over an empty log is NULL, which coalesce turns into 0, a number below every real
        // sequence.
        SqliteStatement newest(m_database, "SELECT coalesce(max(sequence), 0) FROM registry_changes");
        if (result = newest.step(); result != SQLITE_ROW) return registryError(result);
        sequence = newest.integer(0);
        return ERROR_SUCCESS;
    });
}

// Lists the logged changes after the given sequence, oldest first. If complete comes back false,
// some were already pruned and the caller has to read the values again.
LONG Hive::changesSince(LONGLONG sequence, std::vector<RegistryChange>& changes, bool& complete)
{
    changes.clear();
    return read([&]() -> LONG {
        SqliteStatement oldest(m_database, "SELECT coalesce(min(sequence), 0) FROM registry_changes");
        if (int result = oldest.step(); result != SQLITE_ROW) return registryError(result);
        // If the oldest kept row is 977, a caller at 976 has missed nothing, since 977 <= 977. At
        // 975 change 976 is gone, and 977 <= 976 is false. An empty log counts as 0 and so as
        // complete.
        complete = oldest.integer(0) <= sequence + 1;
        SqliteStatement select(m_database, "SELECT sequence, path, name, type, data FROM registry_changes "
                                           "WHERE sequence > ? ORDER BY sequence");
        select.bind(1, sequence);
        int result;
        while ((result = select.step()) == SQLITE_ROW) {
            RegistryChange change{select.integer(0), select.text(1), select.text(2), std::nullopt};
            // The type decides whether this is a deletion, not the data, so a value that exists
            // with no data is still reported as set.
            if (!select.isNull(3)) change.value = RegistryValue{static_cast<DWORD>(select.integer(3)), select.blob(4)};
            changes.push_back(std::move(change));
        }
        return registryError(result);
    });
}

}  // namespace velmora::platform
