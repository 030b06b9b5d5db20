#include "framework/host/UISystem.h"

#include "framework/base/BackgroundMgr.h"
#include "framework/base/LanguageTable.h"
#include "framework/host/PageManager.h"
#include "framework/host/PowerStateWatcher.h"
#include "framework/host/SoftKeyBar.h"
#include "framework/ui/RedrawFlag.h"
#include "framework/ui/StretchTemplateStore.h"
#include "framework/ui/ZanUIComponentFactory.h"
#include "framework/ui/ZanUIDisplay.h"
#include "framework/ui/ZanUIEffectManager.h"
#include "framework/ui/ZanUIInputManager.h"

#include <mutex>
#include <new>

namespace {

// The job manager's kind: its worker runs below normal priority.
constexpr int kJobManagerKind = 0;

// Recursive: a member that asks for the system while it is being built gets none instead of a deadlock.
std::recursive_mutex s_lock;
HWND s_mainWindow = nullptr;
UISystem* s_instance = nullptr;
UISystem::MediaEngineCreator s_mediaEngineCreator {};
bool s_creating = false;
// Set once the system was made and destroyed, or could not be made: a late caller during or after the teardown
// must not build a second one.
bool s_gone = false;

} // namespace

UISystem* UISystem::instance()
{
    std::lock_guard guard(s_lock);
    if (s_instance || s_gone || s_creating || s_mainWindow == nullptr) return s_instance;
    auto* system = new (std::nothrow) UISystem;
    if (system == nullptr) return nullptr;
    s_creating = true;
    HRESULT result = system->init();
    s_creating = false;
    if (FAILED(result)) {
        system->destroy();
        delete system;
        s_gone = true;
        return nullptr;
    }
    s_instance = system;
    return s_instance;
}

void UISystem::setMainWindow(HWND window)
{
    std::lock_guard guard(s_lock);
    if (s_mainWindow == nullptr) s_mainWindow = window;
}

void UISystem::destroyInstance()
{
    std::lock_guard guard(s_lock);
    if (s_instance == nullptr) return;
    s_instance->destroy();
    delete s_instance;
    s_instance = nullptr;
    s_gone = true;
}

HRESULT UISystem::init()
{
    m_display = new (std::nothrow) ZanUIDisplay;
    if (m_display == nullptr) return E_OUTOFMEMORY;
    if (HRESULT result = m_display->init(s_mainWindow); FAILED(result)) return result;
    if (HRESULT result = ZanUIInputManager::create(&m_inputManager); FAILED(result)) return result;
    m_inputRoute = m_inputManager;
    if (HRESULT result = ZanUIEffectManager::create(&m_effectManager); FAILED(result)) return result;
    AsyncCallQueue* queue = nullptr;
    if (HRESULT result = AsyncCallQueue::create(&queue); FAILED(result)) return result;
    m_asyncCallQueue = queue;
    auto* jobManager = new (std::nothrow) BackgroundMgr(kJobManagerKind);
    if (jobManager == nullptr) return E_OUTOFMEMORY;
    m_jobManager = jobManager;
    m_softKeyBar = SoftKeyBar::instance();
    if (HRESULT result = PowerStateWatcher::create(&m_powerStateWatcher); FAILED(result)) return result;
    m_pageManager = new (std::nothrow) PageManager;
    if (m_pageManager == nullptr) return E_OUTOFMEMORY;
    m_stretchTemplates = new (std::nothrow) StretchTemplateStore(m_display);
    if (m_stretchTemplates == nullptr) return E_OUTOFMEMORY;
    if (HRESULT result = ZanUIComponentFactory::create(&m_componentFactory, m_display, m_inputManager, m_asyncCallQueue,
            m_effectManager, m_softKeyBar, m_stretchTemplates);
        FAILED(result))
        return result;
    // A missing or unreadable table only leaves the texts untranslated.
    LanguageTable::instance();
    return S_OK;
}

void UISystem::destroy()
{
    // Only a system that never stopped still has them; their pieces are textures of the display.
    deleteStretchTemplates();
    if (m_display) m_display->destroy();
    m_display = nullptr;
    // Its scene graph gave the components' textures back; the factory then deletes the texture cache.
    delete m_powerStateWatcher;
    m_powerStateWatcher = nullptr;
    if (m_componentFactory) m_componentFactory->destroy();
    m_componentFactory = nullptr;
    m_inputRoute = nullptr;
    if (m_inputManager) m_inputManager->destroy();
    m_inputManager = nullptr;
    if (m_effectManager) m_effectManager->destroy();
    m_effectManager = nullptr;
    LanguageTable::destroy();
    // The pages went with the display.
    delete m_pageManager;
    m_pageManager = nullptr;
    // Then the media engine.
    {
        std::lock_guard lock(m_mediaEngineLock);
        m_mediaEngineTried = true;
        if (MediaEngine* engine = m_mediaEngine.exchange(nullptr)) s_mediaEngineCreator.destroy(engine);
    }
    destroyAsyncCallQueue();
    m_jobManager = nullptr;
}

void UISystem::setMediaEngineCreator(const MediaEngineCreator& creator)
{
    s_mediaEngineCreator = creator;
}

MediaEngine* UISystem::getMediaEngine()
{
    std::lock_guard lock(m_mediaEngineLock);
    // One attempt: a failed creation is not repeated every frame.
    if (!m_mediaEngineTried && s_mediaEngineCreator.create) {
        m_mediaEngineTried = true;
        MediaEngine* engine = nullptr;
        // The engine is handed out even when its control host failed to start; only a missing engine counts.
        s_mediaEngineCreator.create(&engine);
        m_mediaEngine = engine;
    }
    return m_mediaEngine.load();
}

void UISystem::tick()
{
    if (IInputManager* input = m_inputRoute.load()) input->dispatch();
    if (m_effectManager) m_effectManager->tick();
    if (m_powerStateWatcher) m_powerStateWatcher->tick();
    if (m_pageManager) m_pageManager->tick();
    if (m_softKeyBar) m_softKeyBar->dispatchPresses();
    // Then the media engine's events.
    if (MediaEngine* engine = m_mediaEngine.load()) s_mediaEngineCreator.processEvents(engine);
}

void UISystem::setInputManagerForTest(IInputManager* inputManager)
{
    m_inputRoute = inputManager ? inputManager : m_inputManager;
}

void UISystem::flushPending()
{
    if (m_display) m_display->flushPending();
}

void UISystem::renderFrame()
{
    if (m_display) m_display->renderFrame();
}

bool UISystem::takeRedrawNeeded()
{
    return ::takeRedrawNeeded();
}

void UISystem::stop()
{
    destroyAsyncCallQueue();
    m_jobManager = nullptr;
    deleteStretchTemplates();
}

void UISystem::deleteStretchTemplates()
{
    delete m_stretchTemplates;
    m_stretchTemplates = nullptr;
}

void UISystem::destroyAsyncCallQueue()
{
    if (m_asyncCallQueue == nullptr) return;
    m_asyncCallQueue->destroy();
    m_asyncCallQueue = nullptr;
}
