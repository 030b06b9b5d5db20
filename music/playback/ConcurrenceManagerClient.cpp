/*
 * Binds three exports of a library found at run time and keeps them in a single shared client. The
 * first successful instance() call loads it; afterwards a player asks for the notify message
 * before playing and reports its release when it ends. The event window's class name identifies
 * the player in these calls.
 */
#include "music/playback/ConcurrenceManagerClient.h"

#include "music/playback/ZanEventWindow.h"

#include <new>
#include <string>

namespace {

// The library lives in the program's folder; a program outside the device looks at the device's top.
std::wstring libraryPath()
{
    constexpr const wchar_t* kLibrary = L"ConcurrenceMgr.dll";
    wchar_t program[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, program, MAX_PATH);
    // A return of 0 is a failure and MAX_PATH a truncated path; both leave the bare name to the
    // loader's search.
    if (length == 0 || length >= MAX_PATH) return kLibrary;
    std::wstring path(program, length);
    size_t separator = path.find_last_of(L'\\');
    if (separator == std::wstring::npos) return kLibrary;
    // "\App\Player.exe" gives "\App\ConcurrenceMgr.dll".
    return path.substr(0, separator + 1) + kLibrary;
}

} // namespace

ConcurrenceManagerClient* ConcurrenceManagerClient::s_instance = nullptr;

ConcurrenceManagerClient* ConcurrenceManagerClient::instance()
{
    if (s_instance) return s_instance;
    auto* client = new (std::nothrow) ConcurrenceManagerClient();
    if (!client) return nullptr;
    if (!client->load()) {
        delete client;
        return nullptr;
    }
    s_instance = client;
    return s_instance;
}

void ConcurrenceManagerClient::destroyInstance()
{
    if (!s_instance) return;
    // Must precede the delete: the destructor unloads the library that holds the called function.
    s_instance->finishRelease();
    delete s_instance;
    s_instance = nullptr;
}

bool ConcurrenceManagerClient::load()
{
    // Without a window the name stays empty and loading goes on.
    if (HWND window = ZanEventWindow::getInstance()->getWindow()) {
        if (GetClassNameW(window, m_className, 128) == 0) return false;
    }
    m_library = LoadLibraryW(libraryPath().c_str());
    if (!m_library) return false;
    m_isHigherPriorityExist
        = reinterpret_cast<IsHigherPriorityExist>(GetProcAddressW(m_library, L"gCMIsHigherPriorityAPExist"));
    m_getNotifyMessage = reinterpret_cast<GetNotifyMessage>(GetProcAddressW(m_library, L"gCMGetNotifyMessage"));
    m_finishRelease = reinterpret_cast<FinishRelease>(GetProcAddressW(m_library, L"gCMFinishRelease"));
    // On false, instance() deletes the client, whose destructor frees the library.
    return m_isHigherPriorityExist && m_getNotifyMessage && m_finishRelease;
}

ConcurrenceManagerClient::~ConcurrenceManagerClient()
{
    if (m_library) FreeLibrary(m_library);
}

UINT ConcurrenceManagerClient::getNotifyMessage()
{
    if (m_isHigherPriorityExist(m_className, L"", 0) != 0) return 0;
    return m_getNotifyMessage();
}

void ConcurrenceManagerClient::finishRelease()
{
    m_finishRelease(m_className);
}
