/*
 * Saves and loads a list of items as one binary cache file. Saving builds the whole content in
 * memory, writes it to the work file and lets commit swap that file in, with a copy of the old one
 * kept until the swap succeeds. Loading reads the file whole into m_readStream and parses the
 * records from there, first bringing back the backup if the main file is gone. m_mode ties the
 * steps together: a file is opened only from Closed, and commit or closeRead leads back to it.
 */
#include "music/library/Serializer.h"

#include "framework/base/InstallFolder.h"
#include "music/library/PlaylistDataItem.h"

#include <platform/files.h>

namespace {

// A cache holds a few hundred records; a larger file is damaged and read as empty.
constexpr long kLargestCacheFile = 16L * 1024 * 1024;
// The smallest record: two empty texts, a count and a type.
constexpr std::int64_t kSmallestRecord = 16;

std::wstring settingsFolder()
{
    return InstallFolder::instance()->getFolder() + L"settings\\";
}

bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::uint32_t readWord(std::istream& in)
{
    unsigned char bytes[4] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // A short read gives 0 and leaves the stream failed, which load checks before it relies on the
    // count.
    if (!in) return 0;
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void appendWord(std::string& bytes, std::uint32_t value)
{
    // Lowest byte first whatever the processor's order: 0x0102 is stored as 02 01 00 00, which
    // readWord puts together again.
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>(value >> shift));
}

} // namespace

template <class Item>
Serializer<Item>::Serializer(const std::wstring& name)
    : m_path(settingsFolder() + name)
    , m_backupPath(m_path + L".tmp")
    , m_workPath(m_path + L".wrk")
{
}

template <class Item> Serializer<Item>::~Serializer()
{
    // A write that was never committed only has its stream closed; the main file has not been
    // touched at that point.
    if (m_writeStream) std::fclose(m_writeStream);
}

template <class Item> void Serializer<Item>::ensureSettingsFolder()
{
    std::wstring folder = settingsFolder();
    if (!exists(folder)) CreateDirectoryW(folder.c_str(), nullptr);
}

template <class Item> bool Serializer<Item>::openForWrite()
{
    if (m_mode != Mode::Closed) return false;
    ensureSettingsFolder();
    m_writeStream = _wfopen(m_workPath.c_str(), L"wb");
    if (!m_writeStream) return false;
    m_mode = Mode::Writing;
    m_writeFailed = false;
    return true;
}

template <class Item> bool Serializer<Item>::writeAll(const std::string& bytes)
{
    if (m_mode != Mode::Writing) return false;
    // The failure sticks until the next openForWrite, so a later good write cannot hide it from
    // commit.
    if (std::fwrite(bytes.data(), 1, bytes.size(), m_writeStream) != bytes.size()) m_writeFailed = true;
    return !m_writeFailed;
}

template <class Item> void Serializer<Item>::discardWork()
{
    // For a missing file the attributes come back with all bits set, so this test also returns
    // when there is nothing to delete.
    if (GetFileAttributesW(m_workPath.c_str()) & FILE_ATTRIBUTE_DIRECTORY) return;
    DeleteFileW(m_workPath.c_str());
}

template <class Item> bool Serializer<Item>::commit()
{
    if (m_mode != Mode::Writing) return false;
    // A write that failed, or data the close could not flush, must never replace the good file.
    bool written = std::fflush(m_writeStream) == 0 && !m_writeFailed;
    // fclose stands first in the condition so that the stream is closed even when the write has
    // already failed.
    written = std::fclose(m_writeStream) == 0 && written;
    m_writeStream = nullptr;
    m_mode = Mode::Closed;
    if (!written) {
        discardWork();
        return false;
    }
    if (exists(m_path)) {
        // CopyFileW is told not to overwrite, so a backup left from an earlier save has to go
        // first.
        DeleteFileW(m_backupPath.c_str());
        if (!CopyFileW(m_path.c_str(), m_backupPath.c_str(), TRUE)) {
            discardWork();
            return false;
        }
        // MoveFileW does not replace an existing file. If the program stops between this delete
        // and the move, the backup holds the old content and openForRead restores it.
        DeleteFileW(m_path.c_str());
    }
    if (MoveFileW(m_workPath.c_str(), m_path.c_str())) {
        if (exists(m_backupPath)) DeleteFileW(m_backupPath.c_str());
        return true;
    }
    MoveFileW(m_backupPath.c_str(), m_path.c_str());
    discardWork();
    return false;
}

template <class Item> bool Serializer<Item>::save(std::uint32_t header, const std::vector<RefPtr<Item>>& items)
{
    if (!openForWrite()) return false;
    // The count stands before the records in the file but is known only after the null items are
    // skipped, so the records are collected separately first.
    std::ostringstream records;
    std::uint32_t count = 0;
    for (const RefPtr<Item>& item : items) {
        if (!item) continue;
        item->serialize(records);
        ++count;
    }
    std::string bytes;
    appendWord(bytes, header);
    appendWord(bytes, count);
    bytes += records.str();
    // The result can be ignored, because commit looks at m_writeFailed and then keeps the old
    // file.
    writeAll(bytes);
    return commit();
}

template <class Item> bool Serializer<Item>::openForRead()
{
    if (m_mode != Mode::Closed) return false;
    std::FILE* file = _wfopen(m_path.c_str(), L"rb");
    if (!file && !exists(m_path) && exists(m_backupPath) && MoveFileW(m_backupPath.c_str(), m_path.c_str()))
        file = _wfopen(m_path.c_str(), L"rb");
    if (!file) return false;
    // Read whole: the records are parsed from memory, so a damaged count or length cannot outrun the file.
    std::string bytes;
    char piece[8192];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(piece, 1, sizeof piece, file)) > 0) {
        bytes.append(piece, got);
        if (static_cast<long>(bytes.size()) > kLargestCacheFile) {
            tooLarge = true;
            break;
        }
    }
    bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    // A file that is too large or unreadable still opens, but as empty text, so load finds no
    // header and returns no items.
    if (tooLarge || readFailed) bytes.clear();
    m_readStream.clear();
    m_readStream.str(std::move(bytes));
    m_mode = Mode::Reading;
    return true;
}

template <class Item> void Serializer<Item>::closeRead()
{
    if (m_mode != Mode::Reading) return;
    m_readStream.str(std::string());
    m_readStream.clear();
    m_mode = Mode::Closed;
}

template <class Item> std::vector<RefPtr<Item>> Serializer<Item>::load(std::uint32_t* header)
{
    std::vector<RefPtr<Item>> items;
    if (header) *header = 0;
    if (!openForRead()) return items;
    std::uint32_t word = readWord(m_readStream);
    std::uint32_t count = readWord(m_readStream);
    if (header) *header = word;
    // The two leading words take 8 bytes. A file of 40 bytes leaves 32, room for two of the
    // smallest records, so a count of 3 (48 bytes) is refused before any item is made. The 64-bit
    // product cannot overflow for any 32-bit count.
    auto left = static_cast<std::int64_t>(m_readStream.str().size()) - 8;
    if (m_readStream && static_cast<std::int64_t>(count) * kSmallestRecord <= left) {
        for (std::uint32_t index = 0; index < count; ++index) {
            RefPtr<Item> item = new Item;
            item->deserialize(m_readStream);
            // Tested before the push, so a half-read record never reaches the caller.
            if (!m_readStream) break;
            items.push_back(item);
        }
    }
    closeRead();
    return items;
}

// The member bodies are visible only here, so another item type needs its own instantiation line.
template class Serializer<PlaylistDataItem>;
