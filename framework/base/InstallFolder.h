// The program's folder, ending in a backslash; every resource and data path is built from it.
#pragma once

#include <string>

class InstallFolder {
public:
    static InstallFolder* instance();
    static void destroy();

    std::wstring getFolder() const { return m_folder; }
    void setFolder(const std::wstring& folder) { m_folder = folder; }

private:
    std::wstring m_folder;
};
