// A screen as the page manager sees it.
#pragma once

#include "framework/host/PageParams.h"

#include <string>

class IUIPage {
public:
    // The page becomes current, with the parameters it was shown with.
    virtual void onEnter(PageParams params) = 0;
    // The page stops being current; the page manager already names the page that follows.
    virtual void onLeave() = 0;
    // Once a frame while current.
    virtual void tick() { }
    // Takes the page out of its parent node and destroys it.
    virtual void detach() = 0;
    // The name the page manager keeps it under.
    virtual std::wstring getName() const = 0;

protected:
    virtual ~IUIPage() = default;
};
