// KernelTestModule: a library for the module tests. DllMain appends "attach" / "detach" to the file named by
// KERNEL_TEST_MODULE_LOG and refuses the attach when KERNEL_TEST_MODULE_REFUSE is set.
#include <cstdlib>
#include <fstream>

#include "platform/kernel.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

HINSTANCE s_instance = nullptr;

void log(const char* event)
{
    if (const char* path = std::getenv("KERNEL_TEST_MODULE_LOG")) std::ofstream(path, std::ios::app) << event << '\n';
}

int seven()
{
    return 7;
}

int twoHundredForty()
{
    return 240;
}

}  // namespace

MODULE_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        log("attach");
        s_instance = instance;
        return std::getenv("KERNEL_TEST_MODULE_REFUSE") ? FALSE : TRUE;
    }
    if (reason == DLL_PROCESS_DETACH) log("detach");
    return TRUE;
}

MODULE_EXPORT int moduleAnswer()
{
    return 42;
}

MODULE_EXPORT HINSTANCE attachedInstance()
{
    return s_instance;
}

MODULE_EXPORT const VELMORA_ORDINAL_EXPORT velmora_ordinal_exports[] = {
    {7, reinterpret_cast<void*>(&seven)},
    {240, reinterpret_cast<void*>(&twoHundredForty)},
    {0, nullptr},
};
