/*
 * Receives the name of a page when the page changes.
 */
#pragma once

#include <string>

class IUIPageChangeListener {
public:
    virtual void onPageChanged(const std::wstring& name) = 0;

protected:
    virtual ~IUIPageChangeListener() = default;
};
