/*
 * Keeps pages under their names and moves the program from one to the next. Lookup and
 * registration share one lock, listeners have another, and showPage passes through both in turn:
 * it finds the page, switches the pointers around the leave and enter calls, then tells the
 * listeners. unregisterPage clears whatever still points to a page that goes.
 */
#include "framework/host/PageManager.h"

#include "framework/base/CriticalSectionLock.h"

PageManager::PageManager()
{
    InitializeCriticalSection(&m_pagesLock);
    InitializeCriticalSection(&m_listenersLock);
}

PageManager::~PageManager()
{
    DeleteCriticalSection(&m_listenersLock);
    DeleteCriticalSection(&m_pagesLock);
}

BOOL PageManager::registerPage(IUIPage* page)
{
    if (page == nullptr) return FALSE;
    CriticalSectionLock lock(m_pagesLock);
    // emplace leaves an existing entry alone, so the first page keeps a contested name. The name
    // is read once here; renaming the page later does not move its entry.
    return m_pages.emplace(page->getName(), page).second ? TRUE : FALSE;
}

void PageManager::unregisterPage(IUIPage* page)
{
    CriticalSectionLock lock(m_pagesLock);
    // Matched by pointer, not by name: a page refused as a duplicate must not take the registered
    // one out with it.
    std::erase_if(m_pages, [page](const auto& entry) { return entry.second == page; });
    if (m_current == page) m_current = nullptr;
    if (m_previous == page) m_previous = nullptr;
}

IUIPage* PageManager::findPage(const std::wstring& name)
{
    CriticalSectionLock lock(m_pagesLock);
    auto found = m_pages.find(name);
    return found == m_pages.end() ? nullptr : found->second;
}

BOOL PageManager::showPage(const std::wstring& name, PageParams params)
{
    IUIPage* page = findPage(name);
    if (page == nullptr || page == m_current) return FALSE;
    IUIPage* old = m_current;
    m_current = page;
    if (old) old->onLeave();
    // Set only after onLeave. Going from A to B to C, B's onLeave still finds A as the previous
    // page, while C's onEnter finds B.
    m_previous = old;
    page->onEnter(params);
    CriticalSectionLock lock(m_listenersLock);
    // A listener may add listeners; they hear the next change.
    const std::set<IUIPageChangeListener*> listeners = m_listeners;
    for (IUIPageChangeListener* listener : listeners)
        listener->onPageChanged(name);
    return TRUE;
}

BOOL PageManager::goToPage(const std::wstring& name)
{
    return showPage(name, {});
}

HRESULT PageManager::getCurrentPageName(std::wstring* name) const
{
    return nameOf(m_current, name);
}

HRESULT PageManager::getPreviousPageName(std::wstring* name) const
{
    return nameOf(m_previous, name);
}

HRESULT PageManager::nameOf(const IUIPage* page, std::wstring* name)
{
    if (page == nullptr) return E_FAIL;
    if (name) *name = page->getName();
    return S_OK;
}

void PageManager::addPageChangeListener(IUIPageChangeListener* listener)
{
    if (listener == nullptr) return;
    CriticalSectionLock lock(m_listenersLock);
    m_listeners.insert(listener);
}

void PageManager::tick()
{
    if (m_current) m_current->tick();
}
