// The registered pages by name and the one that is current.
//
// Pages belong to the scene graph; the manager only points to them. Pages may be registered and looked up on any
// thread (pages are built on a job thread while the UI thread shows others); showing pages, the current and the
// previous page and the tick belong to the UI thread.
#pragma once

#include "framework/host/IUIPage.h"
#include "framework/host/IUIPageChangeListener.h"

#include <map>
#include <platform/kernel.h>
#include <set>
#include <string>

class PageManager {
public:
    PageManager();
    ~PageManager();
    PageManager(const PageManager&) = delete;
    PageManager& operator=(const PageManager&) = delete;

    // 1 when added; 0 for no page, or when a page of that name is registered.
    BOOL registerPage(IUIPage* page);
    // Forgets a page that goes away, also as the current or previous page.
    void unregisterPage(IUIPage* page);
    IUIPage* findPage(const std::wstring& name);
    // 1 when the page became current; 0 when no page has the name or it is current already. The new page is
    // current before the old one hears onLeave, so the leaving page can choose its transition by it.
    BOOL showPage(const std::wstring& name, PageParams params);
    BOOL goToPage(const std::wstring& name);
    // 0, or E_FAIL with the name left alone when there is none.
    HRESULT getCurrentPageName(std::wstring* name) const;
    HRESULT getPreviousPageName(std::wstring* name) const;
    // A null listener and one registered already are ignored.
    void addPageChangeListener(IUIPageChangeListener* listener);
    // The current page's tick.
    void tick();

private:
    static HRESULT nameOf(const IUIPage* page, std::wstring* name);

    std::map<std::wstring, IUIPage*> m_pages;
    IUIPage* m_current = nullptr;
    IUIPage* m_previous = nullptr;
    std::set<IUIPageChangeListener*> m_listeners;
    CRITICAL_SECTION m_pagesLock;
    CRITICAL_SECTION m_listenersLock;
};
