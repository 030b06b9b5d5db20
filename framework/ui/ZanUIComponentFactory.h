// The maker of the standard components: a caller fills a ZanUIComponentDesc and gets the component with its
// sprites at once; its images are loaded at once or, when asked, on the deferred-call thread, so that a screen
// shows before its images are decoded. Every texture is shared through the texture cache, keyed by image name and
// texture flags: a file path, a URL (remote) or a stretch-template reference "<name>(width,height)".
//
// A background request touches no node off the UI thread: it loads its textures on the deferred-call thread and
// hands them to the UI thread (through the effect manager), which puts them into the component if the component
// still exists. Without an effect manager there is no UI thread to hand over to, and the request applies them
// where it runs.
//
// The texture loading lives with the scene graph; making components (createComponent, runRequest) is built with
// the widgets it makes, in velmora-framework-widgets.
#pragma once

#include "framework/ui/ZanUIComponentDesc.h"

#include <platform/com.h>
#include <platform/kernel.h>
#include <string>

class AsyncCallQueue;
class SoftKeyBar;
class StretchTemplateStore;
class ZanUIComponent;
class ZanUIDisplay;
class ZanUIEffectManager;
class ZanUIInputManager;
class ZanUITexture;
struct ZanUIComponentRequest;

class ZanUIComponentFactory {
public:
    // None of the services is owned; any but the display may be null (no input, no background loads, no
    // effects, no templates). E_INVALIDARG without an out pointer, E_OUTOFMEMORY.
    static HRESULT create(ZanUIComponentFactory** factory, ZanUIDisplay* display, ZanUIInputManager* input = nullptr,
        AsyncCallQueue* queue = nullptr, ZanUIEffectManager* effects = nullptr, SoftKeyBar* softKeyBar = nullptr,
        StretchTemplateStore* templates = nullptr);
    // Forgets the requests still waiting for the UI thread, deletes the texture cache, then the factory (after
    // the display: what is left in the cache is not released).
    void destroy();

    // The component of the description's kind with what it is made of at once; its images come from a request
    // run now or, with loadInBackground, on the deferred-call thread. A failed image load does not change the
    // result. E_INVALIDARG without an out pointer, for a kind outside 1 to 15, and for a halo without content;
    // E_OUTOFMEMORY.
    HRESULT createComponent(const ZanUIComponentDesc& desc, ZanUIComponent** component, bool loadInBackground);
    // Loads the images of a request and puts them into its component (or hands them to the UI thread); deletes
    // the request. Returns 0.
    HRESULT runRequest(ZanUIComponentRequest* request);

    // A texture for an image name, shared through the texture cache under the name and the flags: a cached one
    // gains a user, else the image is decoded at the requested size (0 x 0 for its own) or the template rendered,
    // and cached with one user. Each user gives it back with TextureCache::release once.
    // E_INVALIDARG for an empty name or no out pointer; E_FAIL for a remote image while offline or not answered
    // with status 200, and for a bad template reference; the stream's or the decoder's error. Loads never run in
    // parallel.
    HRESULT loadTexture(const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width,
        UINT height, UINT sizeMode);
    // "<" name ">(" width "," height ")" rendered by the stretch-template store (a new composite, not cached);
    // E_FAIL for another form, a size below 0, no store, or what the store answers.
    HRESULT parseTemplateReference(const std::wstring& name, ZanUITexture** texture);

    ZanUIDisplay* getDisplay() const { return m_display; }
    ZanUIInputManager* getInputManager() const { return m_input; }
    AsyncCallQueue* getAsyncCallQueue() const { return m_queue; }
    ZanUIEffectManager* getEffectManager() const { return m_effects; }
    SoftKeyBar* getSoftKeyBar() const { return m_softKeyBar; }
    StretchTemplateStore* getStretchTemplates() const { return m_templates; }

    // UI thread: puts a background request's textures into its component if the component (and the factory)
    // still exists, then deletes the request.
    static void completeHandOver(ZanUIComponentRequest* request);
    // A background request that will never reach the UI thread: its entry goes, then the request.
    static void discardHandOver(ZanUIComponentRequest* request);

    // Every component says so as it goes: a request waiting for the UI thread is then dropped, not applied to
    // freed memory.
    static void forgetComponent(const ZanUIComponent* component);

private:
    ZanUIComponentFactory(ZanUIDisplay* display, ZanUIInputManager* input, AsyncCallQueue* queue,
        ZanUIEffectManager* effects, SoftKeyBar* softKeyBar, StretchTemplateStore* templates);
    ~ZanUIComponentFactory();
    ZanUIComponentFactory(const ZanUIComponentFactory&) = delete;
    ZanUIComponentFactory& operator=(const ZanUIComponentFactory&) = delete;

    // A background request's textures are on their way to the UI thread; take answers whether they may still be
    // put into the component (it exists, and no newer request replaced this one).
    static void expectHandOver(ZanUIComponentRequest* request);
    static bool takeHandOver(ZanUIComponentRequest* request);
    // The component of the description's kind with what it is made of at once; null when it cannot be made.
    ZanUIComponent* makeComponent(const ZanUIComponentDesc& desc, bool loadInBackground, HRESULT* result);
    // The request's textures, by kind, into request->textures (no node is touched).
    void loadRequestImages(ZanUIComponentRequest* request);
    // One slot's texture, null when it is not named or fails to load.
    ZanUITexture* loadSlot(const ZanUIComponentRequest& request, size_t slot, UINT flags, bool remote, UINT width,
        UINT height, UINT sizeMode);
    // Puts the request's textures into its component and sizes it (the thread that owns the component's tree).
    void applyRequest(ZanUIComponentRequest* request);

    HRESULT decode(const std::wstring& name, UINT flags, ZanUITexture** texture, bool remote, UINT width, UINT height,
        UINT sizeMode);
    // Fetched over HTTP while the device has a network.
    HRESULT decodeRemote(
        const std::wstring& url, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode);
    // Releases the stream.
    HRESULT decodeStream(IStream* stream, UINT flags, ZanUITexture** texture, UINT width, UINT height, UINT sizeMode);

    ZanUIDisplay* m_display;
    ZanUIInputManager* m_input;
    AsyncCallQueue* m_queue;
    ZanUIEffectManager* m_effects;
    SoftKeyBar* m_softKeyBar;
    StretchTemplateStore* m_templates;
    CRITICAL_SECTION m_lock;
};
