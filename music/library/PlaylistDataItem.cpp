/*
 * Holds one playlist's name, path, type and track count, and reads and writes them as a cache
 * record. The item is its own dispatcher, so setTrackCount reaches listeners added to that item. A
 * count of -1 means unknown and is reported as 0.
 */
#include "music/library/PlaylistDataItem.h"

#include "framework/base/TextConversion.h"

PlaylistDataItem::PlaylistDataItem()
    : PlaylistDataItem(std::wstring(), std::wstring(), kPlaylistTypeNotSet)
{
}

PlaylistDataItem::PlaylistDataItem(const std::wstring& name, const std::wstring& path, std::int32_t type)
    : IContentEventProvider(this)
    , m_name(name)
    , m_path(path)
    , m_type(type)
{
}

std::wstring PlaylistDataItem::getObjectInfoStr() const
{
    return L"PlaylistDataItem " + m_path;
}

DWORD PlaylistDataItem::getTrackCount() const
{
    std::int32_t count = m_trackCount.load();
    return count < 0 ? 0 : static_cast<DWORD>(count);
}

void PlaylistDataItem::setTrackCount(DWORD count, bool final)
{
    // Stored before the event is sent, so a listener already sees the new flag.
    m_trackCountFinal.store(final);
    auto value = static_cast<std::int32_t>(count);
    // exchange stores and compares in one atomic step. Going from unknown (-1) to 0 counts as a
    // change and sends the event.
    if (m_trackCount.exchange(value) == value) return;
    sendContentEvent(kContentEventTrackCountChanged, this);
}

void PlaylistDataItem::resetTrackCount()
{
    m_trackCount.store(-1);
    m_trackCountFinal.store(false);
}

// The order must match deserialize. The final flag is not written.
void PlaylistDataItem::serialize(std::ostream& out)
{
    writeText(out, m_name);
    writeText(out, m_path);
    writeInt32(out, m_trackCount.load());
    writeInt32(out, m_type);
}

namespace {

// A bounded text: a length below 1 is empty; one above the limit fails the stream.
bool readBoundedText(std::istream& in, std::int32_t length, std::wstring* text)
{
    if (!in) return false;
    if (length < 1) {
        text->clear();
        return true;
    }
    // Checked before the buffer is allocated, so a damaged length cannot ask for huge memory:
    // 32768 passes, 32769 fails.
    if (length > kPlaylistRecordTextLimit) {
        in.setstate(std::ios::failbit);
        return false;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!in.read(bytes.data(), length)) return false;
    *text = toWide(bytes);
    return true;
}

} // namespace

void PlaylistDataItem::deserialize(std::istream& in)
{
    // Read into locals first, so a record that breaks off leaves the item unchanged.
    std::wstring name;
    std::wstring path;
    if (!readBoundedText(in, readInt32(in), &name)) return;
    if (!readBoundedText(in, readInt32(in), &path)) return;
    std::int32_t count = readInt32(in);
    std::int32_t type = readInt32(in);
    if (!in) return;
    m_name = std::move(name);
    m_path = std::move(path);
    m_trackCount.store(count < -1 ? -1 : count);
    m_type = type;
}
