/*
 * Loads one language's section of the translation file into a map and answers lookups from it. The
 * first call of instance runs load, which cuts the file into lines; handleLine finds the section
 * and its end, and parseLine stores the entries. The install folder has to be set before that
 * first call, since the path is built from it. The map does not change after loading, so translate
 * takes no lock, but destroy invalidates every pointer handed out earlier.
 */
#include "framework/base/LanguageTable.h"

#include "framework/base/InstallFolder.h"

#include <mutex>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/time.h>
#include <platform/utf.h>

namespace {

std::mutex s_instanceMutex;
LanguageTable* s_instance = nullptr;

const std::wstring kSeparator = L" :: ";
const std::string kByteOrderMark = "\xEF\xBB\xBF";
constexpr DWORD kReadPiece = 4096;

// Closes the file on each way out of load, including the early return at the section's end.
// CreateFileW reports failure as INVALID_HANDLE_VALUE, not null, so validity is tested against
// that.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~FileHandle()
    {
        if (valid()) CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

std::wstring userLanguageAbbreviation()
{
    // Room for a three-letter abbreviation and its terminator.
    wchar_t name[4] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SABBREVLANGNAME, name, 4) == 0 || name[0] == L'\0') return L"ENG";
    return name;
}

} // namespace

LanguageTable* LanguageTable::instance()
{
    std::lock_guard lock(s_instanceMutex);
    if (s_instance == nullptr) {
        s_instance = new LanguageTable;
        s_instance->load();
    }
    return s_instance;
}

void LanguageTable::destroy()
{
    std::lock_guard lock(s_instanceMutex);
    delete s_instance;
    s_instance = nullptr;
}

std::wstring LanguageTable::translate(const std::wstring& key) const
{
    auto found = m_translations.find(key);
    return found == m_translations.end() ? key : found->second;
}

void LanguageTable::load()
{
    m_abbreviation = userLanguageAbbreviation();
    std::wstring path = InstallFolder::instance()->getFolder() + L"Resources\\languages.txt";
    FileHandle file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;

    std::string pending;
    bool inSection = false;
    bool markChecked = false;
    char piece[kReadPiece];
    DWORD read = 0;
    while (ReadFile(file.get(), piece, kReadPiece, &read, nullptr) && read > 0) {
        pending.append(piece, read);
        if (!markChecked) {
            // The mark can only be judged once three bytes are there, so a shorter first read
            // waits for the next one.
            if (pending.size() < kByteOrderMark.size()) continue;
            if (pending.starts_with(kByteOrderMark)) pending.erase(0, kByteOrderMark.size());
            markChecked = true;
        }
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            if (!handleLine(pending.substr(start, end - start), inSection)) return;
        }
        // The unfinished last line stays in pending and is completed by the next piece. A
        // character split between two reads is therefore whole again before handleLine checks and
        // converts it.
        pending.erase(0, start);
    }
    // What follows the last line feed is not a line.
}

bool LanguageTable::handleLine(const std::string& bytes, bool& inSection)
{
    std::string_view text(bytes);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (!velmora::platform::isValidUtf8(text)) return true;
    std::wstring line = velmora::platform::fromUtf8(text);
    if (!inSection) {
        // The heading itself is consumed here and never reaches the check for "[" below, which
        // would end the section at once.
        inSection = line.find(L"[" + m_abbreviation + L"]") != std::wstring::npos;
        return true;
    }
    if (line.find(L'[') != std::wstring::npos) return false;
    parseLine(line);
    return true;
}

void LanguageTable::parseLine(const std::wstring& line)
{
    size_t separator = line.find(kSeparator);
    if (separator == std::wstring::npos) return;
    // "a :: b :: c" gives the key "a" and the translation "b :: c". emplace leaves an existing key
    // alone, which is what makes the first entry win.
    m_translations.emplace(line.substr(0, separator), line.substr(separator + kSeparator.size()));
}
