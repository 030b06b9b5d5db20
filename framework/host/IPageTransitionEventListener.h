// Hears a page's transitions begin and end; every started is followed by one finished.
#pragma once

#include <string>

class IPageTransitionEventListener {
public:
    virtual void onTransitionStarted(const std::wstring& pageName) = 0;
    virtual void onTransitionFinished(const std::wstring& pageName) = 0;

protected:
    virtual ~IPageTransitionEventListener() = default;
};
