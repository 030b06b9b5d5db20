// The plug-in's entry points. The panel host finds them by ordinal only, through the table below; DllMain is the
// one other export.
#include "plugin/PanelLibrary.h"

#include <platform/kernel.h>

#define PANEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// What the host reads through 244 is its own business; the answer is fixed.
constexpr DWORD kOrdinal244Answer = 100;

HWND PanelCreate(const PanelInfo* info)
{
    return PanelLibrary::createPanel(info);
}

HRESULT PanelOrdinal241()
{
    return S_OK;
}

HRESULT PanelDestroy()
{
    PanelLibrary::destroyPanel();
    return S_OK;
}

HRESULT PanelOrdinal243()
{
    return E_NOTIMPL;
}

HRESULT PanelOrdinal244(DWORD* value)
{
    if (value == nullptr) return E_POINTER;
    *value = kOrdinal244Answer;
    return S_OK;
}

} // namespace

PANEL_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) PanelLibrary::attach(instance);
    if (reason == DLL_PROCESS_DETACH) PanelLibrary::detach();
    return TRUE;
}

PANEL_EXPORT const VELMORA_ORDINAL_EXPORT velmora_ordinal_exports[] = {
    { 240, reinterpret_cast<void*>(&PanelCreate) },
    { 241, reinterpret_cast<void*>(&PanelOrdinal241) },
    { 242, reinterpret_cast<void*>(&PanelDestroy) },
    { 243, reinterpret_cast<void*>(&PanelOrdinal243) },
    { 244, reinterpret_cast<void*>(&PanelOrdinal244) },
    { 0, nullptr },
};
