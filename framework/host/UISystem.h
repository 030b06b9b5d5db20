// The UI thread's singleton that owns the framework's services.
//
// Its members, in their order: display, input manager, effect manager, deferred call queue, its own job manager,
// stretch-template store, soft-key bar (used, not owned), power-state watcher, component factory, page manager,
// language table and media engine. The media engine is made on its first request, through the creator that the
// program registers (the framework knows nothing of playback); each frame runs its events and destroy ends it.
#pragma once

#include "framework/base/AsyncCallQueue.h"
#include "framework/base/IBackgroundMgr.h"
#include "framework/base/RefPtr.h"
#include "framework/host/FrameLoop.h"
#include "framework/host/IInputManager.h"

#include <atomic>
#include <mutex>
#include <platform/window.h>

class MediaEngine;
class PageManager;
class PowerStateWatcher;
class SoftKeyBar;
class StretchTemplateStore;
class ZanUIComponentFactory;
class ZanUIDisplay;
class ZanUIEffectManager;
class ZanUIInputManager;

class UISystem final : public FrameLoop::Frame {
public:
    // How the program makes, runs and ends its media engine.
    struct MediaEngineCreator {
        HRESULT (*create)(MediaEngine** engine);
        HRESULT (*processEvents)(MediaEngine* engine);
        HRESULT (*destroy)(MediaEngine* engine);
    };
    // Registered at start-up, before the first request (WinMain).
    static void setMediaEngineCreator(const MediaEngineCreator& creator);

    // The system, created and initialised on the first call once the main window is known. None before that, when
    // its initialisation failed, and once it was destroyed: it is never made a second time in a process.
    static UISystem* instance();
    // Only the first call counts.
    static void setMainWindow(HWND window);
    // Runs destroy and frees the singleton (UI thread).
    static void destroyInstance();

    ZanUIDisplay* getDisplay() const { return m_display; }
    ZanUIInputManager* getInputManager() const { return m_inputManager; }
    ZanUIEffectManager* getEffectManager() const { return m_effectManager; }
    AsyncCallQueue* getAsyncCallQueue() const { return m_asyncCallQueue; }
    // A new reference to the own job manager; empty after stop.
    RefPtr<IBackgroundMgr> getJobManager() const { return m_jobManager; }
    // The stretch templates; null once stop deleted them.
    StretchTemplateStore* getStretchTemplates() const { return m_stretchTemplates; }
    SoftKeyBar* getSoftKeyBar() const { return m_softKeyBar; }
    PowerStateWatcher* getPowerStateWatcher() const { return m_powerStateWatcher; }
    ZanUIComponentFactory* getComponentFactory() const { return m_componentFactory; }
    PageManager* getPageManager() const { return m_pageManager; }
    // Made on the first request (from any thread); null without a creator, when its creation failed, and after
    // destroy.
    MediaEngine* getMediaEngine();
    // Where the window procedure's input goes and what the frame dispatches: the input manager, or a test's.
    IInputManager* getInputRoute() const { return m_inputRoute.load(); }

    // One frame of services: input, effects, the power state, the current page, soft-key presses.
    void tick() override;
    // The display's part of a frame: textures other threads made are uploaded and the layer lists rebuilt, then,
    // when the scene changed, the frame is drawn.
    void flushPending() override;
    void renderFrame() override;
    // The scene graph's redraw flag, cleared as it is read.
    bool takeRedrawNeeded() override;

    // The first teardown step, after the last frame: ends the deferred call queue's thread, releases the own
    // job manager (its worker ends when that was the last reference) and deletes the stretch templates.
    void stop();

    // Tests put a recording input manager in the input manager's place; null puts the input manager back.
    void setInputManagerForTest(IInputManager* inputManager);

private:
    UISystem() = default;
    ~UISystem() = default;
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    // Each step in order; the first failure ends it with its code.
    HRESULT init();
    // Releases what init made, also of a half-built system.
    void destroy();
    void destroyAsyncCallQueue();
    void deleteStretchTemplates();

    ZanUIDisplay* m_display = nullptr;
    ZanUIInputManager* m_inputManager = nullptr;
    std::atomic<IInputManager*> m_inputRoute { nullptr };
    ZanUIEffectManager* m_effectManager = nullptr;
    AsyncCallQueue* m_asyncCallQueue = nullptr;
    RefPtr<IBackgroundMgr> m_jobManager;
    StretchTemplateStore* m_stretchTemplates = nullptr;
    SoftKeyBar* m_softKeyBar = nullptr; // not owned
    PowerStateWatcher* m_powerStateWatcher = nullptr;
    ZanUIComponentFactory* m_componentFactory = nullptr;
    PageManager* m_pageManager = nullptr;
    std::mutex m_mediaEngineLock;
    std::atomic<MediaEngine*> m_mediaEngine { nullptr };
    bool m_mediaEngineTried = false;
};
