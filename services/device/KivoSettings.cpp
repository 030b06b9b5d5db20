/*
 * Keeps the settings in memory and mirrors them to one registry key. The first instance() call
 * builds the object and runs load, which goes through the readers in the unnamed namespace, writes
 * back the defaults of missing tuning values and flags, and then looks for the navigation
 * programs. From then on the getters answer from the fields, while each setter changes its field
 * first and writes the registry next. The setters for automatic tracking and distance units also
 * tell the listeners, as their last step. The write helper ignores failures, so a setting that
 * could not be stored still holds until the object is destroyed.
 */
#include "services/device/KivoSettings.h"

#include "framework/base/RegistryAccess.h"

#include <algorithm>
#include <new>
#include <platform/files.h>
#include <platform/shell.h>
#include <platform/shlobj.h>

namespace {

const wchar_t* const WayfinderPath = L"\\Wayfinder\\Wayfinder.exe";
const wchar_t* const GoogleMapsFile = L"\\GoogleMaps\\GoogleMaps.exe";

// Room for the owner's address, terminator included.
constexpr UINT OwnerEmailRoom = 260;

// Leaves value untouched when the read fails, so a caller can pass in a field that already holds
// its default.
bool readDword(const wchar_t* name, DWORD& value)
{
    DWORD read = 0;
    if (regQueryDword(KivoSettings::RegistryKey, name, &read) != ERROR_SUCCESS) return false;
    value = read;
    return true;
}

void writeDword(const wchar_t* name, DWORD value)
{
    regSetDword(KivoSettings::RegistryKey, name, value);
}

// The characters a string value holds, so that it is read whole however long it is.
DWORD storedCharacters(const wchar_t* name)
{
    HKEY key = nullptr;
    if (regOpenKey(KivoSettings::RegistryKey, &key) != ERROR_SUCCESS) return 0;
    DWORD bytes = 0;
    LONG result = RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &bytes);
    RegCloseKey(key);
    // The registry reports bytes and a wide character takes two; adding one rounds an odd size up,
    // so 7 bytes make 4 characters.
    return result == ERROR_SUCCESS ? (bytes + 1) / 2 : 0;
}

// A string or multi-string value as the characters read, the last terminator left out.
bool readCharacters(const wchar_t* name, std::wstring& characters)
{
    // The extra character leaves room for a terminator the stored value may lack, and keeps the
    // buffer from being empty when the value is missing.
    std::wstring buffer(storedCharacters(name) + 1, L'\0');
    DWORD size = static_cast<DWORD>(buffer.size());
    if (regQueryString(KivoSettings::RegistryKey, name, buffer.data(), &size) != ERROR_SUCCESS) return false;
    buffer.resize(size);
    characters = std::move(buffer);
    return true;
}

// A string value up to its first terminator.
bool readString(const wchar_t* name, std::wstring& text)
{
    std::wstring characters;
    if (!readCharacters(name, characters)) return false;
    // Without a terminator find gives npos, and substr then takes the whole text.
    text = characters.substr(0, characters.find(L'\0'));
    return true;
}

// The texts of a multi-string, within the characters that were read: they end at an empty text or at the end.
std::vector<std::wstring> splitMultiString(const std::wstring& characters)
{
    std::vector<std::wstring> texts;
    for (std::size_t start = 0; start < characters.size();) {
        // A last text without a terminator ends at the end of the characters. For "A", NUL, "B"
        // the texts span 0 to 1 and 2 to 3, and start becomes 4, past the size of 3, which ends
        // the loop.
        std::size_t end = std::min(characters.find(L'\0', start), characters.size());
        if (end == start) break;
        texts.push_back(characters.substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

bool fileExists(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

} // namespace

KivoSettings* KivoSettings::s_instance = nullptr;

KivoSettings* KivoSettings::instance()
{
    if (s_instance) return s_instance;
    s_instance = new (std::nothrow) KivoSettings();
    if (s_instance) s_instance->load();
    return s_instance;
}

// The volume is written while the object still exists, since it is read from there. A later
// instance() call would build a new object and load it from the registry again.
void KivoSettings::destroy()
{
    if (!s_instance) return;
    s_instance->m_listeners.clear();
    writeDword(L"CurrentVolume", s_instance->m_currentVolume);
    delete s_instance;
    s_instance = nullptr;
}

void KivoSettings::load()
{
    // These two are not written back when missing: the volume stays at 7 and the track stays
    // empty.
    readDword(L"CurrentVolume", m_currentVolume);
    readString(L"CurrentTrack", m_currentTrack);

    DWORD stored = 0;
    if (readDword(L"MaxHDOP", stored))
        m_maxHdop = static_cast<float>(stored);
    else
        writeDword(L"MaxHDOP", static_cast<DWORD>(m_maxHdop));
    // The registry holds whole metres and the field kilometres: a stored 6 becomes 0.006, and the
    // default goes back multiplied by 1000.
    if (readDword(L"DeadzoneInMeters", stored))
        m_deadzoneKm = stored * 0.001;
    else
        writeDword(L"DeadzoneInMeters", static_cast<DWORD>(m_deadzoneKm * 1000));

    loadTuning(L"StartSpeedKmh", m_startSpeedKmh);
    loadTuning(L"StartTimeoutMs", m_startTimeoutMs);
    loadTuning(L"StopSpeedKmh", m_stopSpeedKmh);
    loadTuning(L"StopTimeoutMs", m_stopTimeoutMs);
    loadFlag(L"AutoTrack", m_autoTrack);
    loadFlag(L"NightPanel", m_nightPanel);
    loadTuning(L"DistanceUnits", m_distanceUnits);

    std::wstring folders;
    if (readCharacters(L"PlayFromFolderRoot", folders)) {
        for (std::wstring& folder : splitMultiString(folders))
            m_folderRoots.push_back(std::move(folder));
    }

    // The search has to come first, because the default is picked from the table it fills.
    findNavigators();
    chooseDefaultNavigator();
    readString(L"Email", m_email);
}

// On entry value holds the default, on return the setting in force; a missing value is created in
// the registry with that default.
void KivoSettings::loadTuning(const wchar_t* name, int& value)
{
    DWORD stored = 0;
    if (readDword(name, stored))
        value = static_cast<int>(stored);
    else
        writeDword(name, static_cast<DWORD>(value));
}

void KivoSettings::loadFlag(const wchar_t* name, bool& value)
{
    DWORD stored = 0;
    if (readDword(name, stored))
        value = stored != 0;
    else
        writeDword(name, value ? 1 : 0);
}

// Wayfinder is looked up first, so it leads the table when both are present. If the program folder
// cannot be found, only the Google Maps entry is left out.
void KivoSettings::findNavigators()
{
    if (fileExists(WayfinderPath)) m_navigators.push_back({ 1, L"Wayfinder", WayfinderPath });
    wchar_t programFiles[MAX_PATH];
    if (!SHGetSpecialFolderPath(nullptr, programFiles, CSIDL_PROGRAM_FILES, FALSE)) return;
    std::wstring googleMaps = std::wstring(programFiles) + GoogleMapsFile;
    if (fileExists(googleMaps)) m_navigators.push_back({ 2, L"Google Maps", googleMaps });
}

// An id of 0 stands for no choice, whether the value is missing or stored as 0, and takes the
// first program found. An id whose program is not in the table leaves the placeholder with id 0: a
// stored 2 with only Wayfinder present does that. The registry is not changed here.
void KivoSettings::chooseDefaultNavigator()
{
    DWORD stored = 0;
    readDword(L"DefaultNavigator", stored);
    int id = static_cast<int>(stored);
    if (id == 0 && !m_navigators.empty()) {
        m_defaultNavigator = m_navigators.front();
        return;
    }
    for (const NavigatorEntry& navigator : m_navigators) {
        if (navigator.id != id) continue;
        m_defaultNavigator = navigator;
        return;
    }
}

std::wstring KivoSettings::getEmail(bool useOwnerAddress) const
{
    if (!useOwnerAddress || !m_email.empty()) return m_email;
    wchar_t owner[OwnerEmailRoom];
    if (FAILED(RegistryGetString(HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", owner, OwnerEmailRoom)))
        return std::wstring();
    return owner;
}

void KivoSettings::setCurrentVolume(DWORD level)
{
    // The highest level accepted is 14. With 7 held, a call with 20 leaves 7 and writes 7 again.
    if (level < 15) m_currentVolume = level;
    writeDword(L"CurrentVolume", m_currentVolume);
}

void KivoSettings::setCurrentTrack(const std::wstring& path)
{
    m_currentTrack = path;
    regSetString(RegistryKey, L"CurrentTrack", m_currentTrack.c_str());
}

void KivoSettings::setEmail(const std::wstring& address)
{
    m_email = address;
    regSetString(RegistryKey, L"Email", m_email.c_str());
}

// Only the id is stored; the next load finds the name and path again from the programs present
// then.
void KivoSettings::setDefaultNavigator(const NavigatorEntry& navigator)
{
    m_defaultNavigator = navigator;
    writeDword(L"DefaultNavigator", static_cast<DWORD>(navigator.id));
}

void KivoSettings::setNightPanel(bool on)
{
    m_nightPanel = on;
    writeDword(L"NightPanel", on ? 1 : 0);
}

// The field and the registry are updated before the listeners are called, so a listener that asks
// getAutoTrack gets the new value. They are told even when the value did not change.
void KivoSettings::setAutoTrack(bool on)
{
    m_autoTrack = on;
    writeDword(L"AutoTrack", on ? 1 : 0);
    notifyListeners(IKivoSettingsListener::AutoTrackChanged);
}

void KivoSettings::setDistanceUnits(int units)
{
    m_distanceUnits = units;
    writeDword(L"DistanceUnits", static_cast<DWORD>(units));
    notifyListeners(IKivoSettingsListener::DistanceUnitsChanged);
}

void KivoSettings::addListener(IKivoSettingsListener* listener)
{
    // A second entry for the same listener would make it hear each change twice.
    if (!listener || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) return;
    m_listeners.push_back(listener);
}

void KivoSettings::removeListener(IKivoSettingsListener* listener)
{
    std::erase(m_listeners, listener);
}

void KivoSettings::notifyListeners(int id)
{
    // Over a copy, so a listener may add or remove listeners while it is told; one removed meanwhile is not told.
    std::vector<IKivoSettingsListener*> listeners = m_listeners;
    for (IKivoSettingsListener* listener : listeners) {
        // The live list is searched before each call, so the pointer of a listener removed during
        // the walk is not used. One added during the walk is first told at the next change.
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onSettingChanged(id);
    }
}
