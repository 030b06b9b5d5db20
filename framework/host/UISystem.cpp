#include "framework/host/UISystem.h"

#include "framework/base/BackgroundMgr.h"
#include "framework/base/LanguageTable.h"
#include "framework/host/SoftKeyBar.h"

#include <mutex>
#include <new>

namespace {

// The job manager's kind: its worker runs below normal priority.
constexpr int kJobManagerKind = 0;

// Recursive: a member that asks for the system while it is being built gets none instead of a deadlock.
std::recursive_mutex s_lock;
HWND s_mainWindow = nullptr;
UISystem* s_instance = nullptr;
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
    // The display, the input manager and the effect manager are made first once they exist.
    AsyncCallQueue* queue = nullptr;
    if (HRESULT result = AsyncCallQueue::create(&queue); FAILED(result)) return result;
    m_asyncCallQueue = queue;
    auto* jobManager = new (std::nothrow) BackgroundMgr(kJobManagerKind);
    if (jobManager == nullptr) return E_OUTOFMEMORY;
    m_jobManager = jobManager;
    m_softKeyBar = SoftKeyBar::instance();
    // The power-state watcher, page manager, stretch-template store and component factory follow here.
    // A missing or unreadable table only leaves the texts untranslated.
    LanguageTable::instance();
    return S_OK;
}

void UISystem::destroy()
{
    // The display, power-state watcher, component factory, input manager and effect manager go first.
    LanguageTable::destroy();
    // Then the page manager and the media engine.
    destroyAsyncCallQueue();
    m_jobManager = nullptr;
}

void UISystem::tick()
{
    if (IInputManager* input = m_inputManager.load()) input->dispatch();
    // The effect manager, power-state watcher and page manager tick here.
    if (m_softKeyBar) m_softKeyBar->dispatchPresses();
    // Then the media engine's events.
}

void UISystem::stop()
{
    destroyAsyncCallQueue();
    m_jobManager = nullptr;
    // The stretch-template store is deleted here.
}

void UISystem::destroyAsyncCallQueue()
{
    if (m_asyncCallQueue == nullptr) return;
    m_asyncCallQueue->destroy();
    m_asyncCallQueue = nullptr;
}
