/*
 * Counts the users of each texture in a map entry: add starts the count, acquire and addRef raise
 * it, and release lowers it and drops the entry at zero. A user who has the key is served by a map
 * lookup, one who has only the pointer by the scan in find. The instance pointer has a mutex of
 * its own, since the cache's lock lives inside the object that is created and deleted.
 */
#include "framework/ui/TextureCache.h"

#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/ZanUITexture.h"

#include <algorithm>
#include <mutex>

namespace {

std::mutex s_instanceLock;
TextureCache* s_instance = nullptr;

} // namespace

TextureCache* TextureCache::getInstance()
{
    std::lock_guard guard(s_instanceLock);
    if (s_instance == nullptr) s_instance = new TextureCache;
    return s_instance;
}

void TextureCache::destroy()
{
    std::lock_guard guard(s_instanceLock);
    // Pointers from earlier getInstance calls dangle from here on.
    delete s_instance;
    s_instance = nullptr;
}

TextureCache::TextureCache()
{
    InitializeCriticalSection(&m_lock);
}

TextureCache::~TextureCache()
{
    DeleteCriticalSection(&m_lock);
}

HRESULT TextureCache::add(const std::wstring& name, UINT flags, ZanUITexture* texture)
{
    if (texture == nullptr) return E_POINTER;
    CriticalSectionLock lock(m_lock);
    // An existing entry is left as it is, so after E_FAIL the given texture is not stored and
    // remains the caller's.
    return m_entries.emplace(Key { name, flags }, Entry { texture, 1 }).second ? S_OK : E_FAIL;
}

HRESULT TextureCache::acquire(const std::wstring& name, UINT flags, ZanUITexture** texture)
{
    if (texture == nullptr) return E_POINTER;
    CriticalSectionLock lock(m_lock);
    auto found = m_entries.find(Key { name, flags });
    if (found == m_entries.end()) return E_FAIL;
    ++found->second.count;
    *texture = found->second.texture;
    return S_OK;
}

HRESULT TextureCache::addRef(ZanUITexture* texture)
{
    CriticalSectionLock lock(m_lock);
    auto found = find(texture);
    if (found == m_entries.end()) return E_FAIL;
    ++found->second.count;
    return S_OK;
}

HRESULT TextureCache::release(ZanUITexture* texture)
{
    CriticalSectionLock lock(m_lock);
    auto found = find(texture);
    if (found == m_entries.end()) return E_FAIL;
    if (--found->second.count > 0) return S_OK;
    // Erased under the same lock as the count, so no acquire can hand out the texture once its
    // release has begun.
    m_entries.erase(found);
    texture->release();
    return S_OK;
}

ULONG TextureCache::getCount(const std::wstring& name, UINT flags)
{
    CriticalSectionLock lock(m_lock);
    auto found = m_entries.find(Key { name, flags });
    return found == m_entries.end() ? 0 : found->second.count;
}

std::map<TextureCache::Key, TextureCache::Entry>::iterator TextureCache::find(const ZanUITexture* texture)
{
    if (texture == nullptr) return m_entries.end();
    return std::find_if(
        m_entries.begin(), m_entries.end(), [texture](const auto& entry) { return entry.second.texture == texture; });
}
