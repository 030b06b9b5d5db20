/*
 * Keeps a stack of soft-key states and brings its top level to the shell's menu bar. Setters
 * change the state and post a message to the owner window; refresh then rebuilds the bar if its
 * SIP button setting differs and writes both buttons. Presses go the other way: onCommand only
 * sets a flag, and dispatchPresses later calls the listener of the state that is on top by then.
 * Methods call each other with the lock already held, which works because a critical section can
 * be entered again by its own thread.
 */
#include "framework/host/SoftKeyBar.h"

#include "framework/base/InstallFolder.h"
#include "framework/base/CriticalSectionLock.h"
#include "framework/host/HostMessages.h"

#include <cstdio>
#include <mutex>
#include <platform/menubar.h>
#include <platform/utf.h>
#include <utility>

namespace {

std::mutex s_instanceLock;
SoftKeyBar* s_instance = nullptr;

// The system's text for the error, or its number when there is none, such as "error 5000". Line
// ends and blanks at the end are trimmed before the cut, so they take no room from the 50
// characters.
std::wstring systemErrorText(DWORD error)
{
    wchar_t buffer[256];
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, buffer,
        sizeof buffer / sizeof buffer[0], nullptr);
    std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    return text.substr(0, SoftKeyBar::kLongestErrorText);
}

} // namespace

SoftKeyBar* SoftKeyBar::instance()
{
    std::lock_guard guard(s_instanceLock);
    if (s_instance == nullptr) s_instance = new SoftKeyBar;
    return s_instance;
}

HRESULT SoftKeyBar::destroyInstance()
{
    SoftKeyBar* bar = nullptr;
    {
        // Not held while the bar is torn down: a listener that asks for the instance holds the bar's lock.
        std::lock_guard guard(s_instanceLock);
        // The pointer is cleared under the lock, so of two calls only one gets the bar to delete.
        // A later instance() would build a new bar.
        bar = std::exchange(s_instance, nullptr);
    }
    if (bar == nullptr) return S_OK;
    HRESULT result = bar->destroyMenuBar();
    delete bar;
    return result;
}

SoftKeyBar::SoftKeyBar()
    : m_states(1)
{
    InitializeCriticalSection(&m_lock);
}

SoftKeyBar::~SoftKeyBar()
{
    if (m_resourceLibrary) FreeLibrary(m_resourceLibrary);
    DeleteCriticalSection(&m_lock);
}

HRESULT SoftKeyBar::createMenuBar(HWND owner)
{
    CriticalSectionLock lock(m_lock);
    if (owner) m_owner = owner;
    if (m_owner == nullptr) return E_POINTER;
    if (!loadResourceLibrary()) return E_FAIL;
    // A menu bar the owner already has is reused; a new one is made only when none is found.
    m_menuBar = SHFindMenuBar(m_owner);
    if (m_menuBar == nullptr) m_menuBar = createShellMenuBar();
    if (m_menuBar == nullptr) return E_FAIL;
    ShowWindow(m_menuBar, SW_SHOW);
    UpdateWindow(m_menuBar);
    InvalidateRect(m_menuBar, nullptr, TRUE);
    // The buttons are not filled here. The posted refresh does that, once the message reaches the
    // owner window.
    return postRefresh();
}

bool SoftKeyBar::loadResourceLibrary()
{
    if (m_resourceLibrary) return true;
    std::wstring path = InstallFolder::instance()->getFolder() + kResourceLibraryName;
    // Mapped as data, since only its resources are used and none of its code has to run. A failed
    // load leaves the handle null, so the next call tries again.
    m_resourceLibrary = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    return m_resourceLibrary != nullptr;
}

HWND SoftKeyBar::createShellMenuBar()
{
    bool showSip = current().showSipButton;
    SHMENUBARINFO info {};
    info.cbSize = sizeof info;
    info.hwndParent = m_owner;
    info.dwFlags = showSip ? SHCMBF_HMENU : SHCMBF_HMENU | SHCMBF_HIDESIPBUTTON;
    info.nToolBarId = kMenuBarResource;
    info.hInstRes = m_resourceLibrary;
    // Remembers what this bar was made with. refresh compares it with the current state, as the
    // flag is given only at creation and a change needs a new bar.
    m_menuBarShowsSipButton = showSip;
    if (!SHCreateMenuBar(&info)) {
        std::printf("err: %s\n", velmora::platform::toUtf8(systemErrorText(GetLastError())).c_str());
        std::fflush(stdout);
        info.hwndMB = nullptr;
    }
    // The shell may leave hwndMB empty, also after the failure above; a last search decides
    // whether the owner has a bar after all.
    return info.hwndMB ? info.hwndMB : SHFindMenuBar(m_owner);
}

HRESULT SoftKeyBar::destroyMenuBar()
{
    CriticalSectionLock lock(m_lock);
    if (m_menuBar == nullptr) return S_OK;
    ShowWindow(m_menuBar, SW_HIDE);
    BOOL destroyed = DestroyWindow(m_menuBar);
    m_menuBar = nullptr;
    return destroyed ? S_OK : E_FAIL;
}

HRESULT SoftKeyBar::setLabel(int key, std::wstring text)
{
    CriticalSectionLock lock(m_lock);
    if (key != kLeftKey && key != kRightKey) return S_FALSE;
    std::wstring& label = key == kLeftKey ? current().leftLabel : current().rightLabel;
    // An unchanged label posts nothing, so setting the same text repeatedly costs no messages.
    if (label == text) return S_FALSE;
    label = std::move(text);
    return postRefresh();
}

HRESULT SoftKeyBar::setListener(int key, ISoftKeyBarListener* listener)
{
    CriticalSectionLock lock(m_lock);
    if (key != kLeftKey && key != kRightKey) return S_FALSE;
    (key == kLeftKey ? current().leftListener : current().rightListener) = listener;
    // A refresh is needed although no text changed: whether there is a listener decides if the
    // button is enabled.
    return postRefresh();
}

HRESULT SoftKeyBar::setShowSipButton(bool show)
{
    CriticalSectionLock lock(m_lock);
    current().showSipButton = show;
    // The state is stored before this test. Switched on and back off before a refresh runs, the
    // second call returns S_FALSE, and the refresh already posted finds nothing to rebuild.
    if (m_menuBarShowsSipButton == show) return S_FALSE;
    return postRefresh();
}

void SoftKeyBar::pushState()
{
    CriticalSectionLock lock(m_lock);
    // The new level starts as a copy, so the keys look and act as before until the screen changes
    // them; hence no refresh is posted.
    SoftKeyState copy = current();
    m_states.push_back(std::move(copy));
}

void SoftKeyBar::popState()
{
    CriticalSectionLock lock(m_lock);
    if (m_states.size() < 2) return;
    m_states.pop_back();
    postRefresh();
}

HRESULT SoftKeyBar::postRefresh()
{
    CriticalSectionLock lock(m_lock);
    // Without an owner a post would go to the calling thread's own queue.
    if (m_owner == nullptr) return E_FAIL;
    return PostMessageW(m_owner, kMessageSoftKeyRefresh, 0, 0) ? S_OK : E_FAIL;
}

HRESULT SoftKeyBar::refresh()
{
    CriticalSectionLock lock(m_lock);
    // createMenuBar posts another refresh, but the loop ends there: the new bar has the wanted
    // setting, so the next pass skips this branch. Null keeps the present owner.
    if (m_menuBarShowsSipButton != current().showSipButton) {
        destroyMenuBar();
        createMenuBar(nullptr);
    }
    const SoftKeyState& state = current();
    if (FAILED(applyButton(kLeftCommand, state.leftLabel, state.leftListener))) return E_FAIL;
    return applyButton(kRightCommand, state.rightLabel, state.rightListener);
}

HRESULT SoftKeyBar::applyButton(UINT command, const std::wstring& label, const ISoftKeyBarListener* listener)
{
    if (m_menuBar == nullptr) return E_FAIL;
    // A key needs both a text and a listener. "Back" without a listener is shown greyed, and a
    // greyed button sends no command.
    bool enabled = listener != nullptr && !label.empty();
    TBBUTTONINFOW info {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_TEXT | TBIF_STATE;
    info.fsState = enabled ? TBSTATE_ENABLED : TBSTATE_INDETERMINATE;
    // The structure wants a writable pointer, but the text is only read when a button is set.
    // SendMessageW returns after the bar has handled it, so the label need not live longer than
    // this call.
    info.pszText = const_cast<LPWSTR>(label.c_str());
    return SendMessageW(m_menuBar, TB_SETBUTTONINFOW, command, reinterpret_cast<LPARAM>(&info)) ? S_OK : E_FAIL;
}

void SoftKeyBar::onCommand(WPARAM command)
{
    CriticalSectionLock lock(m_lock);
    if (command == kLeftCommand) m_leftPressed = true;
    if (command == kRightCommand) m_rightPressed = true;
}

void SoftKeyBar::dispatchPresses()
{
    CriticalSectionLock lock(m_lock);
    // Both listeners are looked up before either is called, so a left listener that changes the
    // stack cannot redirect this frame's presses.
    ISoftKeyBarListener* left = m_leftPressed ? current().leftListener : nullptr;
    ISoftKeyBarListener* right = m_rightPressed ? current().rightListener : nullptr;
    // Cleared before the call: a listener that pushes or pops sees no press left over.
    m_leftPressed = false;
    m_rightPressed = false;
    // At most one listener is called per frame. With both keys pressed the right one is dropped,
    // unless the left has no listener; then the right is delivered.
    if (left)
        left->onSoftKey(kLeftKey);
    else if (right)
        right->onSoftKey(kRightKey);
}
