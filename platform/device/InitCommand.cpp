// velmora-device init: make a folder a device ready to run, or bring an existing device's program links up to
// date with the build. A device's registry is kept: only seed values it lacks are written.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceCommand.h"
#include "platform/power.h"
#include "platform/registry.h"
#include "platform/utf.h"

namespace velmora::device {

namespace {

namespace fs = std::filesystem;

const char* const Usage =
    "  init [DIR]               make DIR (default: the --device one) a device ready to run,\n"
    "                           or refresh its links to this build, keeping its registry\n";

const char* const Folders[] = {
    "Program Files/Velmora/settings",
    "My Documents/My Music",
    "MUSIC",
    "PLAYLISTS",
    ".device/run",
};

// What the build puts beside this tool that belongs in the program folder.
const char* const ProgramFiles[] = {"Velmora Panel", "KivoPanel.so", "panel-host", "UIResource.dll", "UIResource",
                                    "Resources"};

// The class of the media back-end's source filter, which the media area registers with the COM class table.
const wchar_t* const SourceFilterClass = L"{938DE397-3467-4158-A4F6-1D08C58E8D36}";

// The extensions the media back-end plays. ".m4b" is left out: the media engine gives it ".m4a"'s filter.
const wchar_t* const PlayedExtensions[] = {L".3g2", L".3gp", L".aac", L".amr", L".asf",  L".m4a", L".m4v",
                                           L".mp3", L".mp3d", L".mp4", L".wav", L".wave", L".wma", L".wmv"};

struct SeedValue {
    HKEY root;
    std::wstring key;
    std::wstring name;
    DWORD type;
    std::vector<BYTE> data;
};

std::vector<BYTE> dword(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

std::vector<SeedValue> seedValues()
{
    using platform::registryStringBytes;
    std::vector<SeedValue> values = {
        {HKEY_LOCAL_MACHINE, L"System\\StorageManager\\Profiles\\SDMemory", L"Folder", REG_SZ,
         registryStringBytes(L"Storage Card")},
        {HKEY_CURRENT_USER, L"ControlPanel\\Owner", L"E-mail", REG_SZ, registryStringBytes(L"driver@example.com")},
        {HKEY_LOCAL_MACHINE, L"System\\State\\Phone", L"Status", REG_DWORD, dword(0)},
        {HKEY_CURRENT_USER, L"System\\State\\Phone", L"Missed Call Count", REG_DWORD, dword(0)},
        {HKEY_LOCAL_MACHINE, L"System\\State\\Battery", L"Main", REG_DWORD, dword(0)},
        {HKEY_LOCAL_MACHINE, L"System\\State\\Hardware", L"Bluetooth", REG_DWORD, dword(0)},
        {HKEY_LOCAL_MACHINE, L"System\\GDI\\Rotation", L"SlideKey", REG_DWORD, dword(0)},
    };
    for (const wchar_t* extension : PlayedExtensions) {
        for (auto [root, key] : {std::pair{HKEY_CLASSES_ROOT, L"Media Type\\Extensions\\"},
                                 std::pair{HKEY_LOCAL_MACHINE, L"Software\\Tarnwick\\DirectShow\\Extensions\\"}}) {
            values.push_back({root, std::wstring(key) + extension, L"Source Filter", REG_SZ,
                              registryStringBytes(SourceFilterClass)});
        }
    }
    return values;
}

// Writes a seed value unless the device has that value already.
LONG seed(const SeedValue& value)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(value.root, value.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = RegQueryValueExW(key, value.name.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_FILE_NOT_FOUND)
        result = RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                                static_cast<DWORD>(value.data.size()));
    RegCloseKey(key);
    return result;
}

// The folder of the build's programs: where this tool itself lies.
fs::path buildFolder()
{
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

// Links the program folder's entry to the build's file of that name; a real file or folder put there by hand
// is kept, and a link whose target the build no longer has is removed.
void refreshLink(const fs::path& built, const fs::path& link)
{
    std::error_code error;
    fs::file_status status = fs::symlink_status(link, error);
    if (!fs::exists(built, error)) {
        if (fs::is_symlink(status) && !fs::exists(link, error)) fs::remove(link, error);
        return;
    }
    if (fs::is_symlink(status)) {
        if (fs::read_symlink(link, error) == built) return;
        fs::remove(link, error);
    } else if (fs::is_directory(status) && fs::is_empty(link, error)) {
        fs::remove(link, error);
    } else if (fs::exists(status)) {
        std::printf("kept %s (not a link)\n", link.c_str());
        return;
    }
    fs::create_symlink(built, link, error);
    if (error) std::fprintf(stderr, "velmora-device: cannot link %s: %s\n", link.c_str(), error.message().c_str());
}

int run(const CommandContext& context)
{
    if (context.args.size() > 1) return fail("init takes one folder: velmora-device init DIR");
    fs::path device = context.args.empty() ? context.device : fs::path(context.args[0]);
    if (device.empty()) return fail("init needs a folder: velmora-device init DIR");
    std::error_code error;
    device = fs::absolute(device, error).lexically_normal();
    for (const char* folder : Folders) {
        fs::create_directories(device / folder, error);
        if (error) {
            std::fprintf(stderr, "velmora-device: cannot create %s: %s\n", (device / folder).c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    setenv("VELMORA_DEVICE", device.c_str(), 1);
    for (const SeedValue& value : seedValues()) {
        if (LONG result = seed(value); result != ERROR_SUCCESS) {
            std::fprintf(stderr, "velmora-device: cannot seed the registry of %s (error %d%s)\n", device.c_str(),
                         static_cast<int>(result),
                         result == ERROR_REGISTRY_CORRUPT ? ": .device/registry.db is damaged" : "");
            return 1;
        }
    }
    // A new device follows the host's external power; one whose source was chosen keeps it.
    if (!fs::exists(device / ".device" / "external-power", error)) platform::setDeviceFollowsHostPower();
    fs::path build = buildFolder();
    fs::path program = device / "Program Files" / "Velmora";
    for (const char* name : ProgramFiles) {
        if (!build.empty()) refreshLink(build / name, program / name);
    }
    // Without a built Resources folder the program folder still has one.
    fs::create_directories(program / "Resources", error);
    std::printf("device ready at %s\n", device.c_str());
    return 0;
}

const DeviceCommand command("init", Usage, run);

}  // namespace

}  // namespace velmora::device
