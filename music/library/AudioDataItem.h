// One track file, with its tags read on first need.
#pragma once

#include "framework/base/RefObject.h"
#include "music/tags/MediaTagInfo.h"

#include <atomic>
#include <string>

class AudioDataItem : public RefObject {
public:
    // The display name comes from the path; the translated "Unknown title" when it cannot be made.
    explicit AudioDataItem(const std::wstring& path);
    ~AudioDataItem() override;

    std::wstring getObjectInfoStr() const override;

    std::wstring getPath() const { return m_path; }
    // Reads the tags of the item once, whatever the result; nothing for a null item.
    static void loadTags(AudioDataItem* item);
    bool tagsLoaded() const { return m_tagsLoaded.load(); }
    // The tag title, else the display name.
    std::wstring getTitle() const;
    // The tag artist, else the translated "Unknown artist".
    std::wstring getArtist() const;
    const MediaTagInfo& tags() const { return m_tags; }

private:
    std::wstring m_path;
    std::wstring m_displayName;
    std::atomic<bool> m_tagsLoaded { false };
    MediaTagInfo m_tags {};
};
