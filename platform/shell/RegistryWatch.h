// One registry notification: the value it watches, its condition, its callback and the value it saw last.
#pragma once

#include <optional>
#include <string>

#include "platform/shell.h"
#include "registry/Hive.h"

namespace velmora::platform {

class RegistryWatch {
public:
    // The condition is copied, its target text too: the caller's record may go away after registering.
    RegistryWatch(std::string keyPath, std::string valueName, const NOTIFICATIONCONDITION* condition,
                  REGISTRYNOTIFYCALLBACK callback, DWORD_PTR userData);

    const std::string& keyPath() const { return m_keyPath; }
    const std::string& valueName() const { return m_valueName; }

    // The value as it was at registration and the change sequence it was read at; older changes are not
    // reported.
    void start(std::optional<RegistryValue> value, LONGLONG sequence);
    LONGLONG startSequence() const { return m_startSequence; }

    // Takes the value's new state (none: deleted); true when the change is to be reported.
    bool consider(const std::optional<RegistryValue>& value);
    void call(HREGNOTIFY notification, const std::optional<RegistryValue>& value) const;

private:
    bool changedNumber(const std::optional<RegistryValue>& before, DWORD after) const;
    bool meetsNumber(DWORD value) const;
    bool meetsText(const std::wstring& value) const;

    std::string m_keyPath;
    std::string m_valueName;
    bool m_hasCondition;
    REG_COMPARISONTYPE m_comparison = REG_CT_ANYTHING;
    DWORD m_mask = 0;
    DWORD m_targetNumber = 0;
    std::optional<std::wstring> m_targetText;
    REGISTRYNOTIFYCALLBACK m_callback;
    DWORD_PTR m_userData;
    std::optional<RegistryValue> m_lastSeen;
    LONGLONG m_startSequence = 0;
};

}  // namespace velmora::platform
