/*
 * Gives a track its title and artist, from the file's tags once they are loaded and from fallbacks
 * until then. The constructor prepares the display name, loadTags fills the tags, and the getters
 * check the loaded flag before they touch them.
 */
#include "music/library/AudioDataItem.h"

#include "framework/base/LanguageTable.h"
#include "music/tags/MediaPaths.h"
#include "music/tags/MediaTypeTable.h"

AudioDataItem::AudioDataItem(const std::wstring& path)
    : m_path(path)
{
    if (FAILED(getDisplayName(m_path.c_str(), m_path.size(), &m_displayName)))
        m_displayName = LanguageTable::instance()->translate(L"Unknown title");
}

AudioDataItem::~AudioDataItem()
{
    freeMediaTagInfo(&m_tags);
}

std::wstring AudioDataItem::getObjectInfoStr() const
{
    return L"AudioDataItem " + m_path;
}

void AudioDataItem::loadTags(AudioDataItem* item)
{
    if (!item || item->m_tagsLoaded.load()) return;
    DWORD kind = 0;
    readMediaInfo(item->m_path.c_str(), item->m_path.size(), &kind, &item->m_tags);
    // Set only after the tags are filled, so a thread that sees true also sees the finished tags.
    item->m_tagsLoaded.store(true);
}

std::wstring AudioDataItem::getTitle() const
{
    if (m_tagsLoaded.load() && !m_tags.title.empty()) return m_tags.title;
    return m_displayName;
}

std::wstring AudioDataItem::getArtist() const
{
    if (m_tagsLoaded.load() && !m_tags.artist.empty()) return m_tags.artist;
    return LanguageTable::instance()->translate(L"Unknown artist");
}
