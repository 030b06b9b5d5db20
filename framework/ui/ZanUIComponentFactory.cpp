/*
 * Loads component images through the shared texture cache and keeps track of which background
 * requests may still deliver theirs. loadTexture asks the cache first; on a miss it decodes a
 * template reference, a URL or a file and enters the result under its name and flags. A separate
 * table maps a component to its latest request, and registering, claiming and dropping an entry
 * all take the same mutex. destroy empties this factory's part of that table before it deletes the
 * cache.
 */
#include "framework/ui/ZanUIComponentFactory.h"

#include "framework/base/FileStream.h"
#include "framework/base/HTTPConnection.h"
#include "framework/base/MemoryStream.h"
#include "framework/base/NetworkStatus.h"
#include "framework/base/CriticalSectionLock.h"
#include "framework/ui/StretchTemplateStore.h"
#include "framework/ui/TextureCache.h"
#include "framework/ui/ZanUIComponentRequest.h"
#include "framework/ui/ZanUIDisplay.h"

#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace {

constexpr std::int32_t kHttpOk = 200;

// The requests whose textures wait for the UI thread, by component; a component that goes drops its entry.
std::mutex s_handOverLock;
std::map<const ZanUIComponent*, ZanUIComponentRequest*> s_handOvers;

// A whole decimal number of at least 0 from the position, moved past it.
bool readNumber(const std::wstring& text, size_t* position, LONG* value)
{
    size_t start = *position;
    long long number = 0;
    while (*position < text.size() && text[*position] >= L'0' && text[*position] <= L'9') {
        number = number * 10 + (text[*position] - L'0');
        // Checked after each digit, so the 64-bit sum cannot overflow however long the run is:
        // 2147483647 passes, 2147483648 is refused before it is narrowed to LONG.
        if (number > INT_MAX) return false;
        ++*position;
    }
    *value = static_cast<LONG>(number);
    // Without a digit the position has not moved, so "(,48)" fails instead of reading as width 0.
    return *position > start;
}

bool expect(const std::wstring& text, size_t* position, wchar_t character)
{
    if (*position >= text.size() || text[*position] != character) return false;
    ++*position;
    return true;
}

} // namespace

void ZanUIComponentRequest::releaseTextures()
{
    for (ZanUITexture*& texture : textures) {
        if (texture) TextureCache::getInstance()->release(texture);
        texture = nullptr;
    }
}

ZanUITexture* ZanUIComponentRequest::takeTexture(size_t slot)
{
    if (slot >= textures.size()) return nullptr;
    ZanUITexture* texture = textures[slot];
    textures[slot] = nullptr;
    return texture;
}

HRESULT ZanUIComponentFactory::create(ZanUIComponentFactory** factory, ZanUIDisplay* display, ZanUIInputManager* input,
    AsyncCallQueue* queue, ZanUIEffectManager* effects, SoftKeyBar* softKeyBar, StretchTemplateStore* templates)
{
    if (factory == nullptr) return E_INVALIDARG;
    *factory = new (std::nothrow) ZanUIComponentFactory(display, input, queue, effects, softKeyBar, templates);
    return *factory ? S_OK : E_OUTOFMEMORY;
}

ZanUIComponentFactory::ZanUIComponentFactory(ZanUIDisplay* display, ZanUIInputManager* input, AsyncCallQueue* queue,
    ZanUIEffectManager* effects, SoftKeyBar* softKeyBar, StretchTemplateStore* templates)
    : m_display(display)
    , m_input(input)
    , m_queue(queue)
    , m_effects(effects)
    , m_softKeyBar(softKeyBar)
    , m_templates(templates)
{
    InitializeCriticalSection(&m_lock);
}

ZanUIComponentFactory::~ZanUIComponentFactory()
{
    DeleteCriticalSection(&m_lock);
}

void ZanUIComponentFactory::destroy()
{
    {
        // Requests still on their way to the UI thread find nothing to do when they arrive. Their textures are
        // forgotten with the cache's other entries: the display is gone by now.
        std::lock_guard guard(s_handOverLock);
        for (auto& [component, request] : s_handOvers) {
            // Emptied while the entries still exist, since the table is the only way from here to
            // the requests. The requests themselves are not deleted.
            if (request->factory == this) request->textures.clear();
        }
        std::erase_if(s_handOvers, [this](const auto& entry) { return entry.second->factory == this; });
    }
    TextureCache::destroy();
    delete this;
}

void ZanUIComponentFactory::forgetComponent(const ZanUIComponent* component)
{
    std::lock_guard guard(s_handOverLock);
    s_handOvers.erase(component);
}

// A later request for the same component overwrites the entry of the earlier one, which
// takeHandOver then refuses, so older images cannot replace newer ones.
void ZanUIComponentFactory::expectHandOver(ZanUIComponentRequest* request)
{
    std::lock_guard guard(s_handOverLock);
    s_handOvers[request->component] = request;
}

// True at most once per registration, because the entry goes with the answer. The request is
// compared too, since a new component may lie at the address of a freed one: the old request must
// not claim the new one's entry.
bool ZanUIComponentFactory::takeHandOver(ZanUIComponentRequest* request)
{
    std::lock_guard guard(s_handOverLock);
    auto found = s_handOvers.find(request->component);
    if (found == s_handOvers.end() || found->second != request) return false;
    s_handOvers.erase(found);
    return true;
}

// For "<panel>(120,48)" the '>' is at 6, so parsing starts at 7 and the store gets "panel", 120
// and 48. The position must end exactly at the end of the text, so trailing characters fail. A
// size of 0 passes here and is left to the store.
HRESULT ZanUIComponentFactory::parseTemplateReference(const std::wstring& name, ZanUITexture** texture)
{
    if (texture == nullptr) return E_INVALIDARG;
    *texture = nullptr;
    size_t close = name.find(L'>');
    if (name.empty() || name.front() != L'<' || close == std::wstring::npos) return E_FAIL;
    size_t position = close + 1;
    LONG width = 0;
    LONG height = 0;
    bool wellFormed = expect(name, &position, L'(') && readNumber(name, &position, &width)
        && expect(name, &position, L',') && readNumber(name, &position, &height) && expect(name, &position, L')')
        && position == name.size();
    if (!wellFormed || m_templates == nullptr) return E_FAIL;
    return m_templates->render(name.substr(1, close - 1), width, height, texture);
}

HRESULT ZanUIComponentFactory::loadTexture(
    const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height, UINT sizeMode)
{
    if (name.empty() || texture == nullptr) return E_INVALIDARG;
    // Held from the lookup to the add, so a second thread wanting the same image waits and then
    // finds it cached instead of decoding it again. A slow download therefore holds up other loads
    // as well.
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

// The leading '<' is tested before remote, so a template reference is rendered even in a remote
// load. The name must not be empty, which loadTexture has checked, because front() needs a
// character.
HRESULT ZanUIComponentFactory::decode(
    const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height, UINT sizeMode)
{
    if (name.front() == L'<') return parseTemplateReference(name, texture);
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
    // The response is declared earlier and so outlives the stream's use: its body stays in memory
    // until decodeStream has read and released the stream.
    IStream* stream = nullptr;
    HRESULT result = createMemoryStream(response->getBody(), response->getBodyLength(), &stream, false);
    if (FAILED(result)) return result;
    return decodeStream(stream, flags, texture, width, height, sizeMode);
}

// Uses up the caller's stream reference on success, on failure and without a display, so callers
// must not touch the stream afterwards.
HRESULT ZanUIComponentFactory::decodeStream(
    IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode)
{
    HRESULT result
        = m_display ? m_display->createTextureFromStream(stream, flags, texture, width, height, sizeMode) : E_POINTER;
    stream->Release();
    return result;
}
