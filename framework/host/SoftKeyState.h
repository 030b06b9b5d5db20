// One level of the soft-key bar's stack: what the two keys say and who hears them.
#pragma once

#include "framework/host/ISoftKeyBarListener.h"

#include <string>

struct SoftKeyState {
    std::wstring leftLabel;
    std::wstring rightLabel;
    ISoftKeyBarListener* rightListener = nullptr; // not owned
    ISoftKeyBarListener* leftListener = nullptr; // not owned
    bool showSipButton = false;
};
