// The user's settings and the tuning values of the GPS and of automatic tracking, mirrored from one registry
// key: read once when first asked for, every change written back at once. Also the navigation programs found
// installed at that load, and the default among them.
//
// One instance, made and used on the UI thread; it has no lock.
#pragma once

#include "services/device/IKivoSettingsListener.h"
#include "services/device/NavigatorEntry.h"

#include <platform/types.h>
#include <string>
#include <vector>

class KivoSettings {
public:
    // HKEY_LOCAL_MACHINE.
    static constexpr const wchar_t* RegistryKey = L"\\Software\\Tarnwick\\PanelKeeper\\Panels\\Velmora\\";

    // The one object, made and loaded on the first call; null only when it cannot be allocated.
    static KivoSettings* instance();
    // Forgets the listeners, writes the volume and destroys the object.
    static void destroy();

    DWORD getCurrentVolume() const { return m_currentVolume; }
    std::wstring getCurrentTrack() const { return m_currentTrack; }
    NavigatorEntry getDefaultNavigator() const { return m_defaultNavigator; }
    // In the order they were found.
    std::vector<NavigatorEntry> getNavigators() const { return m_navigators; }
    float getMaxHdop() const { return m_maxHdop; }
    double getDeadzoneKm() const { return m_deadzoneKm; }
    int getStartSpeedKmh() const { return m_startSpeedKmh; }
    int getStartTimeoutMs() const { return m_startTimeoutMs; }
    int getStopSpeedKmh() const { return m_stopSpeedKmh; }
    int getStopTimeoutMs() const { return m_stopTimeoutMs; }
    bool getAutoTrack() const { return m_autoTrack; }
    bool getNightPanel() const { return m_nightPanel; }
    // 0 kilometres, 1 miles; any other stored value is kept as it was read.
    int getDistanceUnits() const { return m_distanceUnits; }
    std::vector<std::wstring> getFolderRoots() const { return m_folderRoots; }
    // The stored address; with useOwnerAddress and none stored, the device owner's address (or empty).
    std::wstring getEmail(bool useOwnerAddress) const;

    // Levels of 15 or more keep the held level; the held level is written in both cases.
    void setCurrentVolume(DWORD level);
    void setCurrentTrack(const std::wstring& path);
    void setEmail(const std::wstring& address);
    // Taken as given, whether or not it is in the table.
    void setDefaultNavigator(const NavigatorEntry& navigator);
    void setNightPanel(bool on);
    // Tells the listeners AutoTrackChanged.
    void setAutoTrack(bool on);
    // Tells the listeners DistanceUnitsChanged.
    void setDistanceUnits(int units);

    // A null listener and one already there are ignored.
    void addListener(IKivoSettingsListener* listener);
    void removeListener(IKivoSettingsListener* listener);
    // On the caller's thread, in the order the listeners were added.
    void notifyListeners(int id);

private:
    KivoSettings() = default;
    ~KivoSettings() = default;
    KivoSettings(const KivoSettings&) = delete;
    KivoSettings& operator=(const KivoSettings&) = delete;

    void load();
    // Reads a tuning value, or writes its default when it is missing.
    void loadTuning(const wchar_t* name, int& value);
    void loadFlag(const wchar_t* name, bool& value);
    void findNavigators();
    void chooseDefaultNavigator();

    static KivoSettings* s_instance;

    std::vector<IKivoSettingsListener*> m_listeners;
    DWORD m_currentVolume = 7;
    std::wstring m_currentTrack;
    NavigatorEntry m_defaultNavigator { 0, L"0", L"0" };
    float m_maxHdop = 6.0f;
    double m_deadzoneKm = 0.006;
    int m_startSpeedKmh = 20;
    int m_startTimeoutMs = 1000;
    int m_stopSpeedKmh = 5;
    int m_stopTimeoutMs = 300000;
    bool m_autoTrack = false;
    bool m_nightPanel = false;
    int m_distanceUnits = 0;
    std::vector<std::wstring> m_folderRoots;
    std::vector<NavigatorEntry> m_navigators;
    std::wstring m_email;
};
