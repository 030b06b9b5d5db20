// A playlist: a playlist file or a folder of tracks, with its track count. Listeners on the item hear content
// event 2 when the count changes.
#pragma once

#include "framework/base/ISerializable.h"
#include "music/library/IContentEventDispatcher.h"
#include "music/library/IContentEventProvider.h"

#include <atomic>
#include <cstdint>
#include <string>

enum PlaylistItemType : std::int32_t {
    kPlaylistTypeFile = 0,
    kPlaylistTypeFolder = 1,
    kPlaylistTypePageEntry = 2,
    kPlaylistTypeFolderRoot = 3,
    kPlaylistTypePageAction = 4,
    kPlaylistTypeNotSet = 5,
};

// The longest name or path a cache record may hold, in bytes; a longer one marks the file as damaged.
constexpr std::int32_t kPlaylistRecordTextLimit = 32 * 1024;

class PlaylistDataItem : public ISerializable, public IContentEventProvider, public IContentEventDispatcher {
public:
    // Empty name and path, type 5: an item about to be read from a file.
    PlaylistDataItem();
    PlaylistDataItem(const std::wstring& name, const std::wstring& path, std::int32_t type);

    std::wstring getObjectInfoStr() const override;

    std::wstring getName() const { return m_name; }
    std::wstring getPath() const { return m_path; }
    std::int32_t getType() const { return m_type; }
    // 0 while unknown.
    DWORD getTrackCount() const;
    bool isTrackCountFinal() const { return m_trackCountFinal.load(); }
    // Sets the final flag; a count that differs from the held one is stored and sent as content event 2 to the
    // item's listeners, on the caller's thread.
    void setTrackCount(DWORD count, bool final);
    // Unknown and not final; no event.
    void resetTrackCount();

    // name, path (32-bit byte count and ANSI bytes each), track count, type.
    void serialize(std::ostream& out) override;
    // Stops at the first failed read, and at a text longer than kPlaylistRecordTextLimit (the stream then fails).
    void deserialize(std::istream& in) override;

private:
    std::wstring m_name;
    std::wstring m_path;
    // Written on the job thread, read on the UI thread.
    std::atomic<std::int32_t> m_trackCount { -1 };
    std::int32_t m_type;
    std::atomic<bool> m_trackCountFinal { false };
};
