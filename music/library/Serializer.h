// A cache file of items in the program's "settings\" folder, replaced safely through two companions: the new
// content goes to NAME".wrk", the old file is copied to NAME".tmp" before the work file takes its place.
//
// Layout (32-bit little-endian numbers): a header word, the record count N, then N records.
#pragma once

#include "framework/base/RefPtr.h"

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

template <class Item> class Serializer {
public:
    explicit Serializer(const std::wstring& name);
    virtual ~Serializer();
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;

    const std::wstring& filePath() const { return m_path; }
    const std::wstring& backupPath() const { return m_backupPath; }
    const std::wstring& workPath() const { return m_workPath; }

    // Creates the program's "settings\" folder when it is missing.
    void ensureSettingsFolder();
    // Writes the header, the count of non-null items and each of them. False, with the previous file in place,
    // when any write, the close or the replacement fails.
    bool save(std::uint32_t header, const std::vector<RefPtr<Item>>& items);
    // The items of the file; empty when it cannot be opened or its count is impossible; the records before the
    // first damaged one otherwise. The header word goes to header when given.
    std::vector<RefPtr<Item>> load(std::uint32_t* header = nullptr);

    // The steps of saving and loading; each is refused while the stream is open the other way.
    bool openForWrite();
    bool commit();
    bool openForRead();
    void closeRead();

private:
    enum class Mode { Closed, Writing, Reading };

    bool writeAll(const std::string& bytes);
    void discardWork();

    std::FILE* m_writeStream = nullptr;
    std::istringstream m_readStream;
    std::wstring m_path;
    std::wstring m_backupPath;
    std::wstring m_workPath;
    Mode m_mode = Mode::Closed;
    bool m_writeFailed = false;
};

class PlaylistDataItem;
extern template class Serializer<PlaylistDataItem>;
