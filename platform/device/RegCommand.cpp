// velmora-device reg: read and change a device's registry from outside, as the phone, the battery or a
// test would.
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "device/DeviceCommand.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/utf.h"

namespace velmora::device {

namespace {

// Exit code for every failure reported by registryFailure, not just for a missing key or value.
constexpr int NotFound = 1;

const char* const Usage =
    "  reg get ROOT KEY VALUE   print a value's data\n"
    "  reg set ROOT KEY VALUE TYPE DATA...\n"
    "                           set a value; TYPE: dword or qword (decimal or 0x hex),\n"
    "                           string or expand (one text), multi (texts), binary (hex)\n"
    "  reg list ROOT [KEY]      print a key's sub-keys, then its values\n"
    "  reg delete ROOT KEY [VALUE]\n"
    "                           delete a value, or a key with everything below it\n"
    "                           (ROOT: HKLM, HKCU, HKCR or their long names; KEY with '\\')\n";

struct TypeName {
    const char* name;
    DWORD type;
};

// Used to name types in a listing. The words that reg set accepts are tested separately in
// parseData, so a type added here is not settable until it is added there too; "none" is listed
// but can't be set.
const TypeName Types[] = {{"none", REG_NONE},   {"string", REG_SZ},  {"expand", REG_EXPAND_SZ}, {"binary", REG_BINARY},
                          {"dword", REG_DWORD}, {"multi", REG_MULTI_SZ}, {"qword", REG_QWORD}};

// Closes an opened key.
class KeyHolder {
public:
    KeyHolder() = default;
    ~KeyHolder()
    {
        // The handle stays null when no key was opened, and then there is nothing to close.
        if (m_key) RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    KeyHolder(const KeyHolder&) = delete;
    KeyHolder& operator=(const KeyHolder&) = delete;
    // For passing to one open or create call. A second use would overwrite the first handle, which
    // would then never be closed.
    PHKEY out() { return &m_key; }
    HKEY get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

int badRequest(const std::string& message) { return failWithUsage(message, Usage); }

// Reports a registry failure: 1 for what does not exist or cannot be read, with a clear reason.
int registryFailure(LONG error, const std::string& what, const CommandContext& context)
{
    std::string reason;
    switch (error) {
    // The same error stands for a missing key and a missing value; the caller's text in what tells
    // them apart.
    case ERROR_FILE_NOT_FOUND:
        reason = what + " does not exist";
        break;
    case ERROR_REGISTRY_CORRUPT:
        reason = "the registry of " + context.device.string() + " is damaged (" +
                 (context.device / ".device" / "registry.db").string() + ")";
        break;
    case ERROR_PATH_NOT_FOUND:
        reason = "no device at " + context.device.string();
        break;
    default:
        reason = "the registry failed with error " + std::to_string(error);
        break;
    }
    std::fprintf(stderr, "velmora-device: %s\n", reason.c_str());
    return NotFound;
}

// Upper-casing first makes the root names case-insensitive, so "hklm" works.
std::optional<HKEY> parseRoot(const std::string& text)
{
    std::wstring root = platform::toUpperCase(platform::fromUtf8(text));
    if (root == L"HKLM" || root == L"HKEY_LOCAL_MACHINE") return HKEY_LOCAL_MACHINE;
    if (root == L"HKCU" || root == L"HKEY_CURRENT_USER") return HKEY_CURRENT_USER;
    if (root == L"HKCR" || root == L"HKEY_CLASSES_ROOT") return HKEY_CLASSES_ROOT;
    return std::nullopt;
}

// Decimal, or hexadecimal after "0x"; nothing else, and nothing above the largest value.
std::optional<ULONGLONG> parseNumber(const std::string& text, ULONGLONG largest)
{
    // The prefix counts only when something follows it. A bare "0x" is therefore read as decimal
    // and refused at the "x".
    bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    std::string digits = hex ? text.substr(2) : text;
    if (digits.empty()) return std::nullopt;
    ULONGLONG base = hex ? 16 : 10;
    ULONGLONG value = 0;
    for (char character : digits) {
        int digit = character >= '0' && character <= '9'   ? character - '0'
                    : hex && character >= 'a' && character <= 'f' ? character - 'a' + 10
                    : hex && character >= 'A' && character <= 'F' ? character - 'A' + 10
                                                                  : -1;
        // Tests for overflow before the multiplication, which could otherwise wrap unnoticed. With
        // the largest value 4294967295 and 429496729 read so far, a next digit 5 passes, since
        // (4294967295 - 5) / 10 = 429496729; a 6 gives 429496728 and is refused.
        if (digit < 0 || value > (largest - static_cast<ULONGLONG>(digit)) / base) return std::nullopt;
        value = value * base + static_cast<ULONGLONG>(digit);
    }
    return value;
}

// Two digits make one byte, so "0aFF" gives 0x0A and 0xFF. Empty text is valid and gives a value
// without data.
std::optional<std::vector<BYTE>> parseHex(const std::string& text)
{
    if (text.size() % 2 != 0) return std::nullopt;
    std::vector<BYTE> bytes;
    for (size_t index = 0; index < text.size(); index += 2) {
        // The added prefix makes parseNumber read the pair as hexadecimal; a character that is no
        // hex digit makes it fail.
        auto byte = parseNumber("0x" + text.substr(index, 2), 0xFF);
        if (!byte) return std::nullopt;
        bytes.push_back(static_cast<BYTE>(*byte));
    }
    return bytes;
}

// Lowest byte first, the order in which the registry stores numbers: 0x12345678 in 4 bytes becomes
// 78 56 34 12.
std::vector<BYTE> littleEndian(ULONGLONG value, size_t size)
{
    std::vector<BYTE> bytes;
    for (size_t index = 0; index < size; ++index) bytes.push_back(static_cast<BYTE>(value >> (8 * index)));
    return bytes;
}

// The reverse of littleEndian. It starts at the last byte, the highest, and shifts the value up by
// 8 bits for each further one. Callers pass at most 8 bytes, as more would push the high ones out.
ULONGLONG fromLittleEndian(const std::vector<BYTE>& data)
{
    ULONGLONG value = 0;
    for (size_t index = data.size(); index > 0; --index) value = value << 8 | data[index - 1];
    return value;
}

std::string typeName(DWORD type)
{
    for (const TypeName& entry : Types) {
        if (entry.type == type) return entry.name;
    }
    // A type outside the table is shown by its number, so a listing can still print the value.
    return "type " + std::to_string(type);
}

// The data of a value as text: numbers in decimal, texts as they read, anything else in hex. In a listing,
// double words also show in hex and the texts of a multi-string are quoted.
std::string formatData(DWORD type, const std::vector<BYTE>& data, bool listing)
{
    // The size is checked as well as the type. A number value with the wrong amount of data falls
    // through to the hex output at the end, which shows its bytes as they are.
    if ((type == REG_DWORD && data.size() == 4) || (type == REG_QWORD && data.size() == 8)) {
        ULONGLONG value = fromLittleEndian(data);
        if (!listing || type == REG_QWORD) return std::to_string(value);
        // Room for "0x", eight digits and the terminator, 11 characters in all; only 4-byte values
        // get this far.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08" PRIx64, static_cast<std::uint64_t>(value));
        return std::string(hex) + " (" + std::to_string(value) + ")";
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return platform::toUtf8(platform::registryStringFromBytes(data.data(), data.size()));
    if (type == REG_MULTI_SZ) {
        std::string joined;
        for (const std::wstring& text : platform::registryMultiStringFromBytes(data.data(), data.size())) {
            std::string line = platform::toUtf8(text);
            // In a listing the texts stand on one line as "a" "b", which keeps one value to a
            // line; otherwise each text gets a line of its own.
            if (listing) line = (joined.empty() ? "\"" : " \"") + line + "\"";
            else if (!joined.empty()) line = "\n" + line;
            joined += line;
        }
        return joined;
    }
    std::string hex;
    for (BYTE byte : data) {
        // Two hex digits and the terminator.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        hex += pair;
    }
    return hex;
}

// Turns TYPE DATA... into a value; an error message when they do not make one.
std::optional<std::string> parseData(const std::string& type, const std::vector<std::string>& data, DWORD& regType,
                                     std::vector<BYTE>& bytes)
{
    // Handled before the check for exactly one DATA, because a multi-string takes any number of
    // texts, including none.
    if (type == "multi") {
        std::vector<std::wstring> texts;
        for (const std::string& text : data) texts.push_back(platform::fromUtf8(text));
        regType = REG_MULTI_SZ;
        bytes = platform::registryMultiStringBytes(texts);
        return std::nullopt;
    }
    if (data.size() != 1) return "type " + type + " takes exactly one DATA";
    const std::string& text = data[0];
    if (type == "string" || type == "expand") {
        regType = type == "string" ? REG_SZ : REG_EXPAND_SZ;
        bytes = platform::registryStringBytes(platform::fromUtf8(text));
    } else if (type == "dword" || type == "qword") {
        bool dword = type == "dword";
        // The limit depends on the type, so 4294967296 is refused for a dword but accepted for a
        // qword.
        auto number = parseNumber(text, dword ? 0xFFFFFFFFull : ~0ull);
        if (!number) return "bad number for " + type + ": '" + text + "' (decimal or 0x hex, unsigned)";
        regType = dword ? REG_DWORD : REG_QWORD;
        bytes = littleEndian(*number, dword ? 4 : 8);
    } else if (type == "binary") {
        auto parsed = parseHex(text);
        if (!parsed) return "bad binary data: '" + text + "' (an even number of hex digits)";
        regType = REG_BINARY;
        bytes = std::move(*parsed);
    } else {
        return "unknown type '" + type + "' (dword, qword, string, expand, multi, binary)";
    }
    // No message means success here, the opposite of the parse functions above; type and bytes are
    // then filled in.
    return std::nullopt;
}

// Reads the value in two steps, first its size and then its data. The argument positions count the
// action and ROOT, so KEY is args[2] and VALUE is args[3].
int get(const CommandContext& context, HKEY root)
{
    if (context.args.size() != 4) return badRequest("reg get needs ROOT KEY VALUE");
    std::wstring key = platform::fromUtf8(context.args[2]);
    std::wstring name = platform::fromUtf8(context.args[3]);
    KeyHolder opened;
    if (LONG result = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, opened.out()); result != ERROR_SUCCESS)
        return registryFailure(result, "key '" + context.args[2] + "'", context);
    DWORD type = 0;
    DWORD size = 0;
    std::vector<BYTE> data;
    // Without a buffer this call only reports the type and the size needed.
    LONG result = RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, nullptr, &size);
    // Another process may make the value longer between the two reads.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        // When the data has outgrown the buffer, the call returns ERROR_MORE_DATA with the new
        // size, and the loop tries again with that much room.
        data.resize(size);
        result = RegQueryValueExW(opened.get(), name.c_str(), nullptr, &type, data.data(), &size);
        if (result == ERROR_SUCCESS) break;
    }
    if (result != ERROR_SUCCESS) return registryFailure(result, "value '" + context.args[3] + "'", context);
    // The value may also have become shorter since its size was read; size now holds what was
    // really read, and the rest of the buffer is dropped.
    data.resize(size);
    std::printf("%s\n", formatData(type, data, false).c_str());
    return 0;
}

int set(const CommandContext& context, HKEY root)
{
    // Five arguments are enough for "multi" with no texts. This check also keeps begin() + 5 below
    // within the arguments.
    if (context.args.size() < 5) return badRequest("reg set needs ROOT KEY VALUE TYPE DATA...");
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;
    std::vector<std::string> data(context.args.begin() + 5, context.args.end());
    // The data is parsed before the key is touched, so a bad type or number doesn't leave a new
    // empty key behind.
    if (auto error = parseData(context.args[4], data, type, bytes)) return badRequest(*error);
    std::wstring key = platform::fromUtf8(context.args[2]);
    std::wstring name = platform::fromUtf8(context.args[3]);
    KeyHolder opened;
    // Opens the key or creates it when it is missing, so reg set needs no separate step to make a
    // key.
    LONG result = RegCreateKeyExW(root, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  opened.out(), nullptr);
    if (result == ERROR_SUCCESS)
        result = RegSetValueExW(opened.get(), name.c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
    if (result != ERROR_SUCCESS) return registryFailure(result, "key '" + context.args[2] + "'", context);
    return 0;
}

// Prints sub-keys first and values after them, with one buffer for the names of both.
int list(const CommandContext& context, HKEY root)
{
    if (context.args.size() > 3) return badRequest("reg list needs ROOT [KEY]");
    // Without KEY the text stays empty, and the root itself is listed.
    std::string keyText = context.args.size() == 3 ? context.args[2] : std::string();
    std::wstring key = platform::fromUtf8(keyText);
    KeyHolder opened;
    if (LONG result = RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, opened.out()); result != ERROR_SUCCESS)
        return registryFailure(result, "key '" + keyText + "'", context);
    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    // Asks for the counts and the longest lengths up front, so the buffers below can be sized once
    // for the whole listing.
    LONG result = RegQueryInfoKeyW(opened.get(), nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values,
                                   &maxName, &maxData, nullptr, nullptr);
    if (result != ERROR_SUCCESS) return registryFailure(result, "key '" + keyText + "'", context);
    // The longest lengths are in characters without the terminator, hence the 1 added.
    std::vector<wchar_t> name(std::max(maxSubKey, maxName) + 1);
    for (DWORD index = 0; index < subKeys; ++index) {
        // Goes in as the room in the buffer and comes back as the length of the name, so it has to
        // be set again on each round. The same holds for both sizes in the loop over values.
        DWORD size = static_cast<DWORD>(name.size());
        if (RegEnumKeyExW(opened.get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // The backslash at the end sets sub-keys apart from values in the output.
        std::printf("%s\\\n", platform::toUtf8(std::wstring(name.data(), size)).c_str());
    }
    std::vector<BYTE> data(maxData);
    for (DWORD index = 0; index < values; ++index) {
        DWORD size = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD dataSize = static_cast<DWORD>(data.size());
        if (RegEnumValueW(opened.get(), index, name.data(), &size, nullptr, &type, data.data(), &dataSize) !=
            ERROR_SUCCESS)
            break;
        // A length of 0 is the key's unnamed value, which would otherwise print as an empty
        // column.
        std::string valueName = size ? platform::toUtf8(std::wstring(name.data(), size)) : "(default)";
        // The buffer is as large as the key's longest data and is reused, so only the bytes of
        // this value are taken; the rest may be left from an earlier one.
        std::vector<BYTE> valueData(data.begin(), data.begin() + dataSize);
        std::printf("%s\t%s\t%s\n", valueName.c_str(), typeName(type).c_str(),
                    formatData(type, valueData, true).c_str());
    }
    return 0;
}

// The number of arguments decides what goes: with KEY alone the key is deleted, with VALUE as well
// only that value.
int remove(const CommandContext& context, HKEY root)
{
    if (context.args.size() != 3 && context.args.size() != 4) return badRequest("reg delete needs ROOT KEY [VALUE]");
    std::wstring key = platform::fromUtf8(context.args[2]);
    if (context.args.size() == 3) {
        // An empty KEY, or one made of backslashes alone, names no key below the root, so it is
        // refused before the delete call.
        if (key.find_first_not_of(L'\\') == std::wstring::npos) return badRequest("reg delete cannot delete a root");
        LONG result = RegDeleteKeyW(root, key.c_str());
        return result == ERROR_SUCCESS ? 0 : registryFailure(result, "key '" + context.args[2] + "'", context);
    }
    KeyHolder opened;
    // Opens the key without creating it, so deleting a value under a missing key reports the key
    // as missing and leaves nothing new behind.
    LONG result = RegOpenKeyExW(root, key.c_str(), 0, KEY_WRITE, opened.out());
    if (result != ERROR_SUCCESS) return registryFailure(result, "key '" + context.args[2] + "'", context);
    std::wstring name = platform::fromUtf8(context.args[3]);
    result = RegDeleteValueW(opened.get(), name.c_str());
    return result == ERROR_SUCCESS ? 0 : registryFailure(result, "value '" + context.args[3] + "'", context);
}

// Checks the action and the root before it asks for the device, then hands over to one function
// per action. Each of these checks its own argument count.
int run(const CommandContext& context)
{
    if (context.args.size() < 2) return badRequest("reg needs an action and a ROOT");
    const std::string& action = context.args[0];
    std::optional<HKEY> root = parseRoot(context.args[1]);
    if (action != "get" && action != "set" && action != "list" && action != "delete")
        return badRequest("unknown reg action '" + action + "'");
    // Tested after the action, so when both are wrong the message is about the action.
    if (!root) return badRequest("unknown root '" + context.args[1] + "' (HKLM, HKCU or HKCR)");
    if (!requireDevice(context)) return 2;
    if (action == "get") return get(context, *root);
    if (action == "set") return set(context, *root);
    if (action == "list") return list(context, *root);
    // The check above let four actions through, and three have been handled, so this is delete.
    return remove(context, *root);
}

const DeviceCommand command("reg", Usage, run);

}  // namespace

}  // namespace velmora::device
