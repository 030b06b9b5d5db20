// The maker of the standard components. For now it loads the textures that components show: each image once for
// the whole program, shared through the texture cache.
#pragma once

#include <platform/com.h>
#include <platform/kernel.h>
#include <string>

class ZanUIDisplay;
class ZanUITexture;

class ZanUIComponentFactory {
public:
    // E_INVALIDARG without an out pointer, E_OUTOFMEMORY.
    static HRESULT create(ZanUIComponentFactory** factory, ZanUIDisplay* display);
    // Deletes the texture cache, then the factory.
    void destroy();

    // A texture for an image name (a file path, or a URL when remote), shared through the texture cache under
    // the name and the flags: a cached one gains a user, else the image is decoded at the requested size (0 x 0
    // for its own) and cached with one user. Each user gives it back with TextureCache::release once.
    // E_INVALIDARG for an empty name or no out pointer; E_FAIL for a remote image while offline or not answered
    // with status 200; E_NOTIMPL for a stretch-template reference; the stream's or the decoder's error. Loads
    // never run in parallel.
    HRESULT loadTexture(const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width,
        UINT height, UINT sizeMode);

private:
    explicit ZanUIComponentFactory(ZanUIDisplay* display);
    ~ZanUIComponentFactory();
    ZanUIComponentFactory(const ZanUIComponentFactory&) = delete;
    ZanUIComponentFactory& operator=(const ZanUIComponentFactory&) = delete;

    HRESULT decode(const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height,
        UINT sizeMode);
    // Fetched over HTTP while the device has a network.
    HRESULT decodeRemote(
        const std::wstring& url, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode);
    // Releases the stream.
    HRESULT decodeStream(IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode);

    ZanUIDisplay* m_display;
    CRITICAL_SECTION m_lock;
};
