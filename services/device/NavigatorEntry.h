// One navigation program the panel can start.
#pragma once

#include <string>

struct NavigatorEntry {
    int id = 0;
    std::wstring name;
    // The full device path of the program file.
    std::wstring path;

    bool operator==(const NavigatorEntry&) const = default;
};
