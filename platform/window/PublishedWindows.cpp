/*
 * Makes this process's windows known to others as small text files in a shared folder, and reads
 * theirs. PublishedWindows::publish first makes the process listen on its ProcessChannel, then
 * writes the text made by format. find and others both go through readLive, which parses a file
 * and removes it when its owner has ended. s_writeMutex guards the set of published windows and
 * their folder, from which unpublish and the exit handler delete files.
 */
#include "window/PublishedWindows.h"

#include "platform/device.h"
#include "platform/utf.h"
#include "window/ProcessChannel.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {

namespace {

constexpr const char* s_header = "velmora-window 1";
constexpr size_t s_maximumFileSize = 16384;

std::mutex s_writeMutex;
// This set and the folder below are not deleted, so that removeOwnFiles can still use them at
// process exit.
std::set<HWND>* s_ownPublished = new std::set<HWND>();
std::filesystem::path* s_ownFolder = new std::filesystem::path();

// A record holds one field per line, so a line feed in a title would split it and break the fields
// after it. It is written as a backslash and an n; backslashes are doubled so that unescape can
// tell the two apart.
std::string escape(const std::wstring& text)
{
    std::string escaped;
    for (char byte : toUtf8(text)) {
        if (byte == '\\')
            escaped += "\\\\";
        else if (byte == '\n')
            escaped += "\\n";
        else
            escaped += byte;
    }
    return escaped;
}

std::optional<std::wstring> unescape(const std::string& text)
{
    std::string bytes;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '\\') {
            bytes += text[index];
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none, so
        // the text is refused.
        if (++index == text.size()) return std::nullopt;
        if (text[index] == '\\')
            bytes += '\\';
        else if (text[index] == 'n')
            bytes += '\n';
        else
            return std::nullopt;
    }
    return fromUtf8(bytes);
}

// "key value" where the value may be empty.
std::optional<std::string> field(std::istringstream& lines, const std::string& key)
{
    // Takes one line from the stream whether or not the key fits, so the caller must ask for the
    // keys in the order in which format writes them.
    std::string line;
    if (!std::getline(lines, line)) return std::nullopt;
    if (line.compare(0, key.size() + 1, key + " ") != 0) return std::nullopt;
    return line.substr(key.size() + 1);
}

template <class Number> bool parseNumber(const std::string& text, int base, Number* value)
{
    // strtoull would accept a sign and turn "-1" into a huge value, so signs are refused first.
    // Twenty characters hold the largest 64-bit number in decimal.
    if (text.empty() || text.size() > 20 || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long long parsed = std::strtoull(text.c_str(), &end, base);
    // Refuses overflow, trailing characters and values too large for the target: "4294967296" fits
    // the parse but not a 32-bit thread id.
    if (errno != 0 || *end != '\0' || parsed > std::numeric_limits<Number>::max()) return false;
    *value = static_cast<Number>(parsed);
    return true;
}

std::optional<std::string> readSmallFile(const std::filesystem::path& file)
{
    int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return std::nullopt;
    // One byte more than the limit, so that a file that is too large shows itself: 16384 bytes
    // pass, while 16385 fill the buffer and are refused.
    std::string text(s_maximumFileSize + 1, '\0');
    size_t total = 0;
    ssize_t got;
    while (total < text.size() && (got = read(descriptor, text.data() + total, text.size() - total)) > 0)
        total += static_cast<size_t>(got);
    close(descriptor);
    if (total > s_maximumFileSize) return std::nullopt;
    text.resize(total);
    return text;
}

// The text goes to a temporary file that rename then puts in place in one step, so a reader meets
// the old record or the new one, but not half of either. The temporary name is the same for each
// write of a window, so the caller must hold s_writeMutex. A short write counts as failure and
// leaves the old record alone.
bool writeFileAtomically(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::path temporary = file;
    temporary += ".tmp";
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) return false;
    bool written = write(descriptor, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(descriptor);
    if (!written || rename(temporary.c_str(), file.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Runs at process exit, registered by the first publish that succeeds.
void removeOwnFiles()
{
    std::lock_guard<std::mutex> held(s_writeMutex);
    for (HWND window : *s_ownPublished)
        unlink((*s_ownFolder / windowFileName(window)).c_str());
    s_ownPublished->clear();
}

} // namespace

// Handle 0x4D200000010 gives "000004d200000010.window". The fixed width lets find go straight from
// a handle to its file.
std::string windowFileName(HWND window)
{
    char name[32];
    std::snprintf(name, sizeof name, "%016" PRIxPTR ".window", reinterpret_cast<uintptr_t>(window));
    return name;
}

std::optional<std::filesystem::path> PublishedWindows::folder()
{
    auto runtime = runtimeFolder();
    if (!runtime) return std::nullopt;
    std::filesystem::path windows = *runtime / "windows";
    // The folder is usually there already, made by an earlier call or by another process, so
    // EEXIST is no error.
    if (mkdir(windows.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
    return windows;
}

void PublishedWindows::publish(const PublishedWindow& window)
{
    auto windows = folder();
    if (!windows) return;
    // Comes before the file is written, so that a process that finds the window can already reach
    // its socket.
    ProcessChannel::listen(*windows);
    std::lock_guard<std::mutex> held(s_writeMutex);
    if (!writeFileAtomically(*windows / windowFileName(window.handle), format(window))) return;
    // The initialiser of a static runs once, so the exit handler is registered a single time
    // however many windows are published.
    static bool s_cleanupRegistered = (std::atexit(removeOwnFiles), true);
    (void)s_cleanupRegistered;
    *s_ownFolder = *windows;
    s_ownPublished->insert(window.handle);
}

void PublishedWindows::unpublish(HWND window)
{
    std::lock_guard<std::mutex> held(s_writeMutex);
    // Only a window this process has published is removed; for others, and on a second call,
    // nothing happens.
    if (s_ownPublished->erase(window) == 0) return;
    unlink((*s_ownFolder / windowFileName(window)).c_str());
}

std::optional<PublishedWindow> PublishedWindows::find(HWND window)
{
    if (window == nullptr) return std::nullopt;
    auto windows = folder();
    if (!windows) return std::nullopt;
    auto found = readLive(*windows / windowFileName(window));
    // The handle inside the file must agree with the one its name was built from. Windows of this
    // process do not count as found.
    if (!found || found->handle != window || found->owner == ProcessIdentity::own()) return std::nullopt;
    return found;
}

std::vector<PublishedWindow> PublishedWindows::others()
{
    std::vector<PublishedWindow> found;
    auto windows = folder();
    if (!windows) return found;
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the list stays empty.
    for (const auto& entry : std::filesystem::directory_iterator(*windows, error)) {
        // Skips the sockets and the temporary files, whose names end in ".window.tmp".
        if (entry.path().extension() != ".window") continue;
        auto window = readLive(entry.path());
        if (window && !(window->owner == ProcessIdentity::own())) found.push_back(*window);
    }
    std::sort(found.begin(), found.end(),
        [](const PublishedWindow& first, const PublishedWindow& second) { return first.handle < second.handle; });
    return found;
}

std::string PublishedWindows::format(const PublishedWindow& window)
{
    char numbers[160];
    // parse reads the fields in exactly this order, so a change here needs the same change there.
    // The longest numbers fill less than 90 characters of the buffer.
    std::snprintf(numbers, sizeof numbers, "handle %016" PRIxPTR "\nprocess %d %llu\nthread %u\n",
        reinterpret_cast<uintptr_t>(window.handle), static_cast<int>(window.owner.processId), window.owner.startTime,
        static_cast<unsigned>(window.threadId));
    return std::string(s_header) + "\n" + numbers + "class " + escape(window.className) + "\ntitle "
        + escape(window.title) + "\n";
}

std::optional<PublishedWindow> PublishedWindows::parse(const std::string& text)
{
    std::istringstream lines(text);
    std::string header;
    if (!std::getline(lines, header) || header != s_header) return std::nullopt;
    auto handle = field(lines, "handle");
    auto process = field(lines, "process");
    auto thread = field(lines, "thread");
    auto className = field(lines, "class");
    auto title = field(lines, "title");
    if (!handle || !process || !thread || !className || !title) return std::nullopt;

    PublishedWindow window;
    uintptr_t handleValue = 0;
    unsigned processId = 0;
    size_t space = process->find(' ');
    // The upper half of a handle must be its owner's pid: 000004d200000010 shifted right by 32
    // bits is 0x4D2, so the process line must say 1234. The limit of 0x7FFFFFFF keeps the pid
    // positive when it becomes a signed pid_t below.
    if (!parseNumber(*handle, 16, &handleValue) || handleValue == 0 || space == std::string::npos
        || !parseNumber(process->substr(0, space), 10, &processId) || processId == 0 || processId > 0x7FFFFFFFu
        || !parseNumber(process->substr(space + 1), 10, &window.owner.startTime)
        || !parseNumber(*thread, 10, &window.threadId) || (handleValue >> 32) != processId)
        return std::nullopt;
    auto classText = unescape(*className);
    auto titleText = unescape(*title);
    if (!classText || !titleText) return std::nullopt;
    window.handle = reinterpret_cast<HWND>(handleValue);
    window.owner.processId = static_cast<pid_t>(processId);
    window.className = *classText;
    window.title = *titleText;
    return window;
}

std::optional<PublishedWindow> PublishedWindows::readLive(const std::filesystem::path& file)
{
    auto text = readSmallFile(file);
    if (!text) return std::nullopt;
    auto window = parse(*text);
    if (!window) return std::nullopt;
    // The start time is compared too, so a record also counts as stale when its pid now belongs to
    // another process.
    if (!window->owner.isRunning()) {
        removeStale(file, *window);
        return std::nullopt;
    }
    return window;
}

void PublishedWindows::removeStale(const std::filesystem::path& file, const PublishedWindow& window)
{
    unlink(file.c_str());
    // The socket goes too unless a later process with the same pid may own it by now.
    if (!ProcessIdentity::running(window.owner.processId))
        unlink((file.parent_path() / ProcessChannel::socketName(window.owner.processId)).c_str());
}

} // namespace velmora::platform
