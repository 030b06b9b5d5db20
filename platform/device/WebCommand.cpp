// velmora-device web: where the device's map service is (geocoding and route images). The system reads the
// host from HKLM "Software\Velmora\WebServices" "Host"; without one every lookup fails as a failed request does.
#include "device/DeviceCommand.h"
#include "platform/registry.h"
#include "platform/utf.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora::device {

namespace {

const wchar_t* const Key = L"Software\\Velmora\\WebServices";
const wchar_t* const Value = L"Host";

const char* const Usage = "  web host [URL|none]      show, set or clear the map service's host: an http or https\n"
                          "                           URL without a path, such as http://127.0.0.1:8080\n";

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// The cast matters because isalnum is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
bool isHostCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// "http[s]://HOST[:PORT][/]" with a plain host name, an IPv4 address or a [v6] literal; the trailing slash goes.
bool normalise(const std::string& url, std::string& out)
{
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    std::string scheme = url.substr(0, schemeEnd);
    // The comparison is exact, so "HTTP" in capitals is refused.
    if (scheme != "http" && scheme != "https") return false;
    std::string authority = url.substr(schemeEnd + 3);
    // Only one slash is dropped. A second one, or a path, stays in the authority and fails the
    // host or port checks below.
    if (!authority.empty() && authority.back() == '/') authority.pop_back();
    size_t portStart = std::string::npos;
    // A v6 literal contains colons itself, so its port can only be looked for after the closing
    // bracket.
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos || close == 1) return false;
        for (size_t i = 1; i < close; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(authority[i])) && authority[i] != ':') return false;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            // In "[::1]:8080" close is 4 and the port starts at 6.
            portStart = close + 2;
        }
    } else {
        size_t colon = authority.find(':');
        size_t hostEnd = colon == std::string::npos ? authority.size() : colon;
        if (hostEnd == 0) return false;
        for (size_t i = 0; i < hostEnd; ++i)
            if (!isHostCharacter(authority[i])) return false;
        if (colon != std::string::npos) portStart = colon + 1;
    }
    if (portStart != std::string::npos) {
        std::string port = authority.substr(portStart);
        // Five digits at most keep the number below 100000, so strtol cannot overflow; the range
        // check then refuses 0 and anything above 65535.
        if (port.empty() || port.size() > 5) return false;
        for (char c : port)
            if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        long number = std::strtol(port.c_str(), nullptr, 10);
        if (number < 1 || number > 65535) return false;
    }
    // out is written only here, so a refused URL leaves the caller's string as it was.
    out = scheme + "://" + authority;
    return true;
}

// Prints "none" alike for a missing key, a missing value, a value that is not REG_SZ, a failed
// read and an empty string, and returns 0 in each case.
int show()
{
    HKEY key = nullptr;
    std::wstring host;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, Key, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0;
        DWORD size = 0;
        // The first query passes no buffer and only learns the type and the size in bytes; the
        // second one fills a buffer of that size.
        if (RegQueryValueExW(key, Value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
            std::string bytes(size, '\0');
            if (RegQueryValueExW(key, Value, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()), &size)
                == ERROR_SUCCESS)
                host = platform::registryStringFromBytes(reinterpret_cast<const BYTE*>(bytes.data()), size);
        }
        RegCloseKey(key);
    }
    std::printf("%s\n", host.empty() ? "none" : platform::toUtf8(host).c_str());
    return 0;
}

// An empty url means that the value is removed. The key is opened, or created if absent, in both
// cases.
int store(const std::string& url)
{
    HKEY key = nullptr;
    LONG result = RegCreateKeyExW(
        HKEY_LOCAL_MACHINE, Key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr);
    if (result == ERROR_SUCCESS) {
        if (url.empty()) {
            result = RegDeleteValueW(key, Value);
            // Clearing a host that was never set counts as success, so the command can be
            // repeated.
            if (result == ERROR_FILE_NOT_FOUND) result = ERROR_SUCCESS;
        } else {
            std::vector<BYTE> bytes = platform::registryStringBytes(platform::fromUtf8(url));
            result = RegSetValueExW(key, Value, 0, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
        }
        RegCloseKey(key);
    }
    if (result == ERROR_SUCCESS) return 0;
    std::fprintf(
        stderr, "velmora-device: web: cannot change the device's registry (error %ld)\n", static_cast<long>(result));
    return 1;
}

int runWeb(const CommandContext& context)
{
    if (!requireDevice(context)) return 2;
    const std::vector<std::string>& args = context.args;
    if (args.empty() || args[0] != "host" || args.size() > 2) return badRequest("web needs 'host [URL|none]'");
    if (args.size() == 1) return show();
    // "none" must be caught before normalise, which would refuse it for having no "://".
    if (args[1] == "none") return store("");
    std::string url;
    if (!normalise(args[1], url))
        return badRequest("web host: '" + args[1] + "' is not an http or https URL without a path");
    // What is stored is the checked form without the trailing slash, not the argument as typed.
    return store(url);
}

const DeviceCommand webCommand("web", Usage, runWeb);

} // namespace

} // namespace velmora::device
