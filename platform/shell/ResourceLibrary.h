// The contents of a resource library loaded as a data file: its menus, each a list of commands with texts.
// The text format is described in platform/shell/MenuBar.md.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

struct MenuItem {
    UINT command = 0;
    std::wstring text;
};

struct MenuResource {
    UINT id = 0;
    std::vector<MenuItem> items;
};

class ResourceLibrary {
public:
    // A library larger than this is refused unread.
    static constexpr size_t kLargestFile = 64 * 1024;
    static constexpr size_t kLongestText = 100;

    // ERROR_SUCCESS with the library filled, or ERROR_BAD_FORMAT for anything that is not a whole, well-formed
    // library (nothing of a damaged one is used).
    static DWORD parse(std::string_view bytes, ResourceLibrary& library);

    const MenuResource* findMenu(UINT id) const;

private:
    DWORD parseLine(std::string_view line);

    std::vector<MenuResource> m_menus;
    bool m_signed = false;
    bool m_inMenu = false;
};

} // namespace velmora::platform
