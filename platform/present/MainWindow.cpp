/*
 * Picks the main window out of the top-level windows by comparing class names without regard to
 * case.
 */
#include "present/MainWindow.h"

#include <algorithm>
#include <string_view>
#include <wctype.h>

namespace velmora::platform {

bool MainWindow::isMainClass(const std::wstring& className)
{
    std::wstring_view expected(s_className);
    // The sizes are compared first because std::equal reads as many characters from expected as
    // className has.
    return className.size() == expected.size()
        && std::equal(className.begin(), className.end(), expected.begin(),
            [](wchar_t first, wchar_t second) { return towlower(first) == towlower(second); });
}

std::optional<WindowSnapshot> MainWindow::find()
{
    std::vector<WindowSnapshot> windows = WindowSystem::topLevelWindows();
    // Searched from the back, so the last match in the list wins.
    auto found = std::find_if(
        windows.rbegin(), windows.rend(), [](const WindowSnapshot& window) { return isMainClass(window.className); });
    if (found == windows.rend()) return std::nullopt;
    return *found;
}

} // namespace velmora::platform
