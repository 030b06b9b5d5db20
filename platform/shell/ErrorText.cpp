// The system's texts for its error codes, as FormatMessageW gives them.
#include "platform/kernel.h"
#include "platform/menubar.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

struct ErrorText {
    DWORD code;
    const wchar_t* text;
};

// Sorted by code.
constexpr ErrorText kErrorTexts[] = {
    { ERROR_SUCCESS, L"The operation completed successfully." },
    { ERROR_INVALID_FUNCTION, L"Incorrect function." },
    { ERROR_FILE_NOT_FOUND, L"The file cannot be found." },
    { ERROR_PATH_NOT_FOUND, L"The path cannot be found." },
    { ERROR_TOO_MANY_OPEN_FILES, L"Too many files are open." },
    { ERROR_ACCESS_DENIED, L"Access is denied." },
    { ERROR_INVALID_HANDLE, L"The handle is invalid." },
    { ERROR_NOT_ENOUGH_MEMORY, L"Not enough memory for this command." },
    { ERROR_BAD_FORMAT, L"The file has a wrong format." },
    { ERROR_INVALID_DATA, L"The data is invalid." },
    { ERROR_OUTOFMEMORY, L"Not enough memory for this operation." },
    { ERROR_NO_MORE_FILES, L"There are no more files." },
    { ERROR_WRITE_FAULT, L"The device cannot be written." },
    { ERROR_READ_FAULT, L"The device cannot be read." },
    { ERROR_SHARING_VIOLATION, L"The file is in use by another process." },
    { ERROR_LOCK_VIOLATION, L"A part of the file is locked by another process." },
    { ERROR_HANDLE_EOF, L"The end of the file was reached." },
    { ERROR_NOT_SUPPORTED, L"The request is not supported." },
    { ERROR_FILE_EXISTS, L"The file exists." },
    { ERROR_INVALID_PARAMETER, L"The parameter is incorrect." },
    { ERROR_BROKEN_PIPE, L"The pipe has been ended." },
    { ERROR_DISK_FULL, L"There is not enough space on the disk." },
    { ERROR_INSUFFICIENT_BUFFER, L"The data area passed is too small." },
    { ERROR_INVALID_NAME, L"The file name, folder name or volume label is incorrect." },
    { ERROR_MOD_NOT_FOUND, L"The module cannot be found." },
    { ERROR_PROC_NOT_FOUND, L"The procedure cannot be found." },
    { ERROR_NEGATIVE_SEEK, L"The file pointer cannot be moved before the start of the file." },
    { ERROR_DIR_NOT_EMPTY, L"The folder is not empty." },
    { ERROR_BAD_PATHNAME, L"The path is invalid." },
    { ERROR_ALREADY_EXISTS, L"The object already exists." },
    { ERROR_ENVVAR_NOT_FOUND, L"The environment option cannot be found." },
    { ERROR_MORE_DATA, L"More data is available." },
    { ERROR_NO_MORE_ITEMS, L"There are no more items." },
    { ERROR_DIRECTORY, L"The name is not a folder." },
    { ERROR_NOT_OWNER, L"The caller does not own the mutex." },
    { ERROR_TOO_MANY_POSTS, L"Too many posts were made to a semaphore." },
    { ERROR_MR_MID_NOT_FOUND, L"No text is known for this error code." },
    { ERROR_BADKEY, L"The registry key is invalid." },
    { ERROR_CANTOPEN, L"The registry key cannot be opened." },
    { ERROR_CANTREAD, L"The registry key cannot be read." },
    { ERROR_CANTWRITE, L"The registry key cannot be written." },
    { ERROR_REGISTRY_CORRUPT, L"The registry is damaged." },
    { ERROR_KEY_DELETED, L"The registry key has been deleted." },
    { ERROR_NO_UNICODE_TRANSLATION, L"The text has no mapping in the target code page." },
    { ERROR_DLL_INIT_FAILED, L"The library refused to start." },
    { ERROR_CANCELLED, L"The operation was cancelled." },
    { ERROR_INVALID_WINDOW_HANDLE, L"The window handle is invalid." },
    { ERROR_TLW_WITH_WSCHILD, L"A top-level window cannot be a child window." },
    { ERROR_CANNOT_FIND_WND_CLASS, L"The window class cannot be found." },
    { ERROR_CLASS_ALREADY_EXISTS, L"The window class already exists." },
    { ERROR_CLASS_DOES_NOT_EXIST, L"The window class does not exist." },
    { ERROR_CLASS_HAS_WINDOWS, L"The window class still has windows." },
    { ERROR_INVALID_INDEX, L"The index is invalid." },
    { ERROR_INVALID_THREAD_ID, L"The thread identifier is invalid." },
    { ERROR_TIMEOUT, L"The operation timed out." },
    { ERROR_RESOURCE_DATA_NOT_FOUND, L"The module holds no resource data." },
    { ERROR_RESOURCE_TYPE_NOT_FOUND, L"The resource type cannot be found in the module." },
    { ERROR_RESOURCE_NAME_NOT_FOUND, L"The resource name cannot be found in the module." },
    { ERROR_DEVICE_NOT_AVAILABLE, L"The device is not ready for use." },
};

// Fails the build when an entry is out of order, since the binary search in findText would then
// miss codes that are in the table. The comparison is strict, so two equal codes in a row still
// pass; findText would return the first of them.
static_assert(std::is_sorted(std::begin(kErrorTexts), std::end(kErrorTexts),
    [](const ErrorText& first, const ErrorText& second) { return first.code < second.code; }));

// Returns the table's own text, which lives as long as the program and must not be freed, or
// nullptr for a code without an entry.
const wchar_t* findText(DWORD code)
{
    // lower_bound stops at the first entry whose code is not below the wanted one, which need not
    // be a match. For code 5 it stops at ERROR_ACCESS_DENIED, which is 5; for code 7, which has no
    // entry, it stops at ERROR_NOT_ENOUGH_MEMORY, which is 8.
    auto found = std::lower_bound(std::begin(kErrorTexts), std::end(kErrorTexts), code,
        [](const ErrorText& entry, DWORD wanted) { return entry.code < wanted; });
    // The end test comes first because a code above the last entry gives the end iterator, which
    // must not be read. The equality test then turns a near miss, such as 7 landing on 8, into
    // nullptr.
    return found != std::end(kErrorTexts) && found->code == code ? found->text : nullptr;
}

// Sets the last error and returns 0, the value by which FormatMessageW reports failure, so that a
// caller can refuse in a single return statement.
DWORD fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

// Copies the text with its terminator into the caller's buffer. The size counts characters and
// must cover the terminator, while the returned length leaves it out. "Access is denied." has 17
// characters and 19 with the line end, so it needs a size of at least 20 and returns 19.
DWORD copyText(const std::wstring& text, LPWSTR buffer, DWORD size)
{
    // Nothing is written unless the whole text fits; there is no shortened copy. A null buffer is
    // refused with the same error as a small one.
    if (buffer == nullptr || text.size() + 1 > size) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(buffer, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return static_cast<DWORD>(text.size());
}

// Hands the text over in a new block that then belongs to the caller, who releases it with
// LocalFree. On failure the target keeps its old value, so it may only be read when the result is
// not 0.
DWORD allocateText(const std::wstring& text, LPWSTR* target)
{
    if (target == nullptr) return fail(ERROR_INVALID_PARAMETER);
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, (text.size() + 1) * sizeof(wchar_t)));
    if (block == nullptr) return fail(ERROR_NOT_ENOUGH_MEMORY);
    // LocalAlloc and memcpy count bytes, hence the sizeof factor; the extra character is the
    // terminator.
    std::memcpy(block, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    *target = block;
    return static_cast<DWORD>(text.size());
}

} // namespace

// Looks the code up in the table, adds the line end and delivers the text by one of two ways. As
// only the system's texts are served and none of them holds an insert, the source, the language
// and the arguments have no influence on the result.
DWORD FormatMessageW(
    DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size, va_list* arguments)
{
    constexpr DWORD sources = FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM;
    // The system must be the one source named. A call that combines it with a string or a module
    // is refused too, instead of falling back to the table.
    if ((flags & sources) != FORMAT_MESSAGE_FROM_SYSTEM) return fail(ERROR_INVALID_PARAMETER);
    const wchar_t* text = findText(messageId);
    if (text == nullptr) return fail(ERROR_MR_MID_NOT_FOUND);
    // System messages end with a line break, and callers see it counted in the returned length.
    std::wstring line = std::wstring(text) + L"\r\n";
    // With this flag the buffer argument is really the address of a pointer that receives the
    // block, which is why it is cast. The size is not used on this way.
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) return allocateText(line, reinterpret_cast<LPWSTR*>(buffer));
    return copyText(line, buffer, size);
}
