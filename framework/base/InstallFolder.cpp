#include "framework/base/InstallFolder.h"

namespace {
// Written once during start-up before other threads exist, only read afterwards.
InstallFolder* s_instance = nullptr;
} // namespace

InstallFolder* InstallFolder::instance()
{
    if (s_instance == nullptr) s_instance = new InstallFolder;
    return s_instance;
}

void InstallFolder::destroy()
{
    delete s_instance;
    s_instance = nullptr;
}
