#include "framework/ui/ZanUIComponentFactory.h"

#include "framework/base/FileStream.h"
#include "framework/base/HTTPConnection.h"
#include "framework/base/MemoryStream.h"
#include "framework/base/NetworkStatus.h"
#include "framework/host/CriticalSectionLock.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIDisplay.h"

#include <memory>
#include <new>

namespace {

constexpr std::int32_t kHttpOk = 200;

} // namespace

HRESULT ZanUIComponentFactory::create(ZanUIComponentFactory** factory, ZanUIDisplay* display)
{
    if (factory == nullptr) return E_INVALIDARG;
    *factory = new (std::nothrow) ZanUIComponentFactory(display);
    return *factory ? S_OK : E_OUTOFMEMORY;
}

ZanUIComponentFactory::ZanUIComponentFactory(ZanUIDisplay* display)
    : m_display(display)
{
    InitializeCriticalSection(&m_lock);
}

ZanUIComponentFactory::~ZanUIComponentFactory()
{
    DeleteCriticalSection(&m_lock);
}

void ZanUIComponentFactory::destroy()
{
    TextureCache::destroy();
    delete this;
}

HRESULT ZanUIComponentFactory::loadTexture(
    const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height, UINT sizeMode)
{
    if (name.empty() || texture == nullptr) return E_INVALIDARG;
    CriticalSectionLock lock(m_lock);
    TextureCache* cache = TextureCache::getInstance();
    if (SUCCEEDED(cache->acquire(name, flags, texture))) return S_OK;
    ZanUITexture* loaded = nullptr;
    if (HRESULT result = decode(name, flags, &loaded, remote, width, height, sizeMode); FAILED(result)) return result;
    loaded->setImageName(name);
    if (FAILED(cache->add(name, flags, loaded))) {
        // Put there meanwhile by another way than this factory: that one is shared.
        loaded->release();
        return cache->acquire(name, flags, texture);
    }
    *texture = loaded;
    return S_OK;
}

HRESULT ZanUIComponentFactory::decode(
    const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height, UINT sizeMode)
{
    // Stretch-template references are not loaded yet.
    if (name.front() == L'<') return E_NOTIMPL;
    if (remote) return decodeRemote(name, flags, texture, width, height, sizeMode);
    IStream* stream = nullptr;
    if (HRESULT result = createFileStream(name.c_str(), &stream); FAILED(result)) return result;
    return decodeStream(stream, flags, texture, width, height, sizeMode);
}

HRESULT ZanUIComponentFactory::decodeRemote(
    const std::wstring& url, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode)
{
    if (NetworkStatus::isOffline()) return E_FAIL;
    HTTPConnection connection;
    if (!connection.open(url, 0)) return E_FAIL;
    std::unique_ptr<HTTPResponse> response(connection.send());
    // Only a whole answer is an image: an error page goes nowhere near the decoder.
    if (response == nullptr || response->getStatusCode() != kHttpOk) return E_FAIL;
    IStream* stream = nullptr;
    HRESULT result = createMemoryStream(response->getBody(), response->getBodyLength(), &stream, false);
    if (FAILED(result)) return result;
    return decodeStream(stream, flags, texture, width, height, sizeMode);
}

HRESULT ZanUIComponentFactory::decodeStream(
    IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode)
{
    HRESULT result
        = m_display ? m_display->createTextureFromStream(stream, flags, texture, width, height, sizeMode) : E_POINTER;
    stream->Release();
    return result;
}
