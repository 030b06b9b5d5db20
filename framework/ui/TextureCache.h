// The process-wide store of loaded textures, shared by name and texture flags and counted, so that an image that
// many components show is decoded and uploaded once. Every operation holds the cache's lock: the UI thread, the
// deferred-call thread and job threads use it.
#pragma once

#include <map>
#include <platform/kernel.h>
#include <string>
#include <utility>

class ZanUITexture;

class TextureCache {
public:
    // Created on the first call.
    static TextureCache* getInstance();
    // Forgets the entries without releasing their textures (their display is gone by then) and deletes the
    // cache; the next getInstance makes a new one.
    static void destroy();

    // Stores a texture under its key with count 1; E_FAIL when the key is present, E_POINTER without texture.
    HRESULT add(const std::wstring& name, UINT flags, ZanUITexture* texture);
    // The texture of the key with its count raised; E_FAIL when absent.
    HRESULT acquire(const std::wstring& name, UINT flags, ZanUITexture** texture);
    // One more user of a texture the cache holds; E_FAIL when it holds none such.
    HRESULT addRef(ZanUITexture* texture);
    // One user fewer; the last one releases the texture for good. E_FAIL, releasing nothing, for a texture the
    // cache does not hold.
    HRESULT release(ZanUITexture* texture);

    // The count of a key, 0 when absent.
    ULONG getCount(const std::wstring& name, UINT flags);

private:
    using Key = std::pair<std::wstring, UINT>;
    struct Entry {
        ZanUITexture* texture;
        ULONG count;
    };

    TextureCache();
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Under the lock.
    std::map<Key, Entry>::iterator find(const ZanUITexture* texture);

    CRITICAL_SECTION m_lock;
    std::map<Key, Entry> m_entries;
};
