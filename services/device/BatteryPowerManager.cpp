/*
 * Keeps one flag for external power in step with a registry value and tells the listener when it
 * flips. The constructor reads the value once and then asks for notifications; onNotification
 * decodes each one and onBatteryStateChanged applies it. Flag and listener are atomic, so the
 * notification thread shares them with callers without a lock.
 */
#include "services/device/BatteryPowerManager.h"

#include <cstring>

namespace {

constexpr wchar_t kBatteryKey[] = L"System\\State\\Battery";
constexpr wchar_t kBatteryValue[] = L"Main";
constexpr DWORD kExternalPowerBit = 0x2;

} // namespace

BatteryPowerManager::BatteryPowerManager(IACPowerListener* listener)
    : m_listener(listener)
{
    DWORD value = 0;
    // When the value cannot be read, the flag stays false.
    if (SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, &value)))
        m_onExternalPower = (value & kExternalPowerBit) != 0;
    NOTIFICATIONCONDITION condition { REG_CT_ANYTHING, 0xFFFF, { 0, nullptr } };
    if (FAILED(RegistryNotifyCallback(HKEY_LOCAL_MACHINE, kBatteryKey, kBatteryValue, onNotification,
            reinterpret_cast<DWORD_PTR>(this), &condition, &m_notification)))
        m_notification = nullptr;
}

BatteryPowerManager::~BatteryPowerManager()
{
    if (m_notification) RegistryCloseNotification(m_notification);
}

void BatteryPowerManager::onNotification(HREGNOTIFY, DWORD_PTR watcher, const PBYTE data, const UINT size)
{
    DWORD value = 0;
    // Missing data or another size leaves 0, which counts as no external power.
    if (data && size == sizeof value) std::memcpy(&value, data, sizeof value);
    reinterpret_cast<BatteryPowerManager*>(watcher)->onBatteryStateChanged(value);
}

void BatteryPowerManager::onBatteryStateChanged(DWORD value)
{
    bool onExternalPower = (value & kExternalPowerBit) != 0;
    // exchange returns the old flag, so repeats stop here. With true stored, 0x3 gives true again
    // and nobody is told; 0x1 gives false and the listener is called.
    if (m_onExternalPower.exchange(onExternalPower) == onExternalPower) return;
    if (IACPowerListener* listener = m_listener.load()) listener->onACPowerChange(onExternalPower);
}
