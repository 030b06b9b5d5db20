// The panel record the panel host hands the plug-in; the main program builds one of the same shape. Only its path
// field is read: a NUL-terminated UTF-16 text at byte offset 88. The rest belongs to the host.
#pragma once

#include <cstddef>
#include <platform/types.h>
#include <string>
#include <string_view>

struct PanelInfo {
    BYTE hostFields[88];
    char16_t path[MAX_PATH];
};
static_assert(offsetof(PanelInfo, path) == 88);

// The path field, read within the record: a text without a terminator ends at the end of the field.
std::wstring panelInfoPath(const PanelInfo& info);
// Fills the path field, cut to fit with its terminator.
void setPanelInfoPath(PanelInfo& info, std::wstring_view path);
// The folder part of a program path: the text up to and including its last backslash; empty without one.
std::wstring folderOfPath(std::wstring_view path);
