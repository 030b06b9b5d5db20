/*
 * Maps handles to live objects and builds the stock objects on first request. An object's address
 * enters the table together with an owning reference; a lookup hands out another reference, and
 * removal gives up the table's own, so a caller that has already found an object can finish with
 * it. One mutex guards the map but not the objects' contents. Stock objects go through the same
 * table and are also held by function statics.
 */
#include "gdi/GdiObjects.h"

#include <unordered_map>

namespace velmora::platform::gdi {
namespace {

struct LiveTable {
    std::mutex lock;
    std::unordered_map<HGDIOBJ, std::shared_ptr<GdiObject>> objects;
};

LiveTable& table()
{
    // Built on first use, so there is no dependence on the order in which other statics are
    // initialised.
    static LiveTable live;
    return live;
}

// The stock objects are in the table for the life of the process.
template <typename T> std::shared_ptr<T> registered(std::shared_ptr<T> object)
{
    addObject(object);
    return object;
}

} // namespace

HGDIOBJ addObject(std::shared_ptr<GdiObject> object)
{
    // Taken before the move below, which leaves the parameter null.
    HGDIOBJ handle = object.get();
    LiveTable& live = table();
    std::lock_guard<std::mutex> guard(live.lock);
    live.objects[handle] = std::move(object);
    return handle;
}

std::shared_ptr<GdiObject> findObject(HGDIOBJ handle)
{
    if (handle == nullptr) return nullptr;
    LiveTable& live = table();
    std::lock_guard<std::mutex> guard(live.lock);
    auto found = live.objects.find(handle);
    // The reference is copied while the lock is held; otherwise another thread could remove the
    // object between the search and the copy.
    return found == live.objects.end() ? nullptr : found->second;
}

bool removeObject(HGDIOBJ handle)
{
    std::shared_ptr<GdiObject> removed;
    LiveTable& live = table();
    {
        std::lock_guard<std::mutex> guard(live.lock);
        auto found = live.objects.find(handle);
        if (found == live.objects.end() || found->second->stock) return false;
        // Moved out so that erasing the entry does not run the destructor under the lock.
        removed = std::move(found->second);
        live.objects.erase(found);
    }
    // The object (and with it a font's face) goes outside the table's lock.
    removed.reset();
    return true;
}

std::shared_ptr<GdiFont> stockFont()
{
    // The lambda runs once even when several threads ask together; later callers share the one
    // font.
    static std::shared_ptr<GdiFont> font = [] {
        auto created = std::make_shared<GdiFont>();
        created->logFont.lfHeight = 16;
        created->logFont.lfWeight = FW_NORMAL;
        created->logFont.lfCharSet = DEFAULT_CHARSET;
        created->cellHeight = 16;
        created->face = openFace(L"", false, false, 16);
        return registered(created);
    }();
    return font;
}

std::shared_ptr<GdiBitmap> stockBitmap()
{
    static std::shared_ptr<GdiBitmap> bitmap = [] {
        auto created = std::make_shared<GdiBitmap>(true);
        created->width = 1;
        created->height = 1;
        // The same even-row rule as CreateDIBSection: a width of 1 needs a stride of 2, hence two
        // stored pixels.
        created->stride = 2;
        created->pixels.assign(2, 0);
        return registered(created);
    }();
    return bitmap;
}

std::shared_ptr<GdiBrush> stockBrush(int which)
{
    // The first call builds all three brushes, whichever is asked for. The hollow one's colour is
    // never painted, since FillRect returns before using it.
    static std::shared_ptr<GdiBrush> white = registered(std::make_shared<GdiBrush>(0xFFFFFF, true, false));
    static std::shared_ptr<GdiBrush> black = registered(std::make_shared<GdiBrush>(0, true, false));
    static std::shared_ptr<GdiBrush> hollow = registered(std::make_shared<GdiBrush>(0, true, true));
    switch (which) {
    case WHITE_BRUSH:
        return white;
    case BLACK_BRUSH:
        return black;
    case NULL_BRUSH:
        return hollow;
    default:
        return nullptr;
    }
}

} // namespace velmora::platform::gdi
