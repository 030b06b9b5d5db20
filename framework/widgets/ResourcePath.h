// The path of a file of the program's resource folder.
#pragma once

#include "framework/base/InstallFolder.h"

#include <string>

inline std::wstring resourcePath(const std::wstring& name)
{
    return InstallFolder::instance()->getFolder() + L"Resources\\" + name;
}
