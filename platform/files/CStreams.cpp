/*
 * Opens C streams on device files by wide name and reads wide lines from them. _wfopen turns the
 * mode string into an OpenRequest, maps the name with hostPath, opens it through openFile, then
 * wraps the descriptor in a text or a binary stream. Its failures go through failStream, so the
 * device's last error and errno are both set. velmora_fgetws reads bytes and hands those from 0x80
 * up to appendSequence, which decodes UTF-8 and falls back to Windows-1252.
 */
#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "files/FileOpening.h"
#include "files/TextModeStream.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/kernel.h"
#include "platform/utf.h"

using namespace velmora::platform;

namespace {

// What openFile and the stream wrapper need from one mode string. The text flag stays true when
// neither 'b' nor 't' is given, so "r" opens a text stream.
struct StreamMode {
    OpenRequest request;
    std::string fdopenMode;
    bool text = true;
};

// "r", "w" or "a", then at most one each of '+' and 'b' or 't'.
std::optional<StreamMode> parseMode(std::wstring_view mode)
{
    if (mode.empty()) return std::nullopt;
    StreamMode parsed;
    parsed.request.shareMode = FILE_SHARE_READ | FILE_SHARE_WRITE;
    switch (mode[0]) {
    case L'r':
        parsed.request.access = GENERIC_READ;
        parsed.request.disposition = OPEN_EXISTING;
        break;
    case L'w':
        parsed.request.access = GENERIC_WRITE;
        parsed.request.disposition = CREATE_ALWAYS;
        break;
    case L'a':
        parsed.request.access = GENERIC_WRITE;
        parsed.request.disposition = OPEN_ALWAYS;
        // With O_APPEND the kernel puts every write at the current end of the file, even after a
        // seek.
        parsed.request.extraFlags = O_APPEND;
        break;
    default:
        return std::nullopt;
    }
    // The 'b' or 't' never gets into this string: L"rb+" gives "r+" with text false.
    parsed.fdopenMode = static_cast<char>(mode[0]);
    bool update = false;
    bool translation = false;
    for (wchar_t flag : mode.substr(1)) {
        if (flag == L'+' && !update) {
            update = true;
            // Update widens the access but keeps the disposition: "r+" still needs an existing
            // file and "w+" still empties one.
            parsed.request.access = GENERIC_READ | GENERIC_WRITE;
            parsed.fdopenMode += '+';
        } else if ((flag == L'b' || flag == L't') && !translation) {
            translation = true;
            parsed.text = flag == L't';
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

// Both errors come by value, so a caller may pass errno itself; errno is stored last, after
// SetLastError has run.
FILE* failStream(int systemError, DWORD error)
{
    SetLastError(error);
    errno = systemError;
    return nullptr;
}

constexpr wchar_t s_byteOrderMark = 0xFEFF;
constexpr wchar_t s_replacement = 0xFFFD;
// The most characters one sequence can give: four bytes that turn out not to be UTF-8.
constexpr size_t s_longestSequence = 4;

wchar_t windows1252(int byte)
{
    return fromWindows1252(std::string(1, static_cast<char>(byte)))[0];
}

// Reads the rest of the UTF-8 sequence that begins with lead and appends it to the buffer: one character when
// it is valid, else each byte read as Windows-1252 (a byte that cannot continue it is left for the next one).
// When those bytes do not fit in room, they become one replacement character.
size_t appendSequence(int lead, FILE* stream, wchar_t* out, size_t room)
{
    int more = 0;
    // The narrower bounds hold for the second byte alone. After E0 and F0 they shut out overlong
    // forms, after ED the surrogates, and after F4 values above U+10FFFF. A lead that matches no
    // branch leaves more at 0 and is read as Windows-1252.
    std::uint32_t low = 0x80;
    std::uint32_t high = 0xBF;
    std::uint32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        codePoint = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        codePoint = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    int bytes[s_longestSequence] = { lead };
    int count = 1;
    // The count includes the lead. For E2 82 AC the code point goes 0x02, 0x82, 0x20AC and count
    // ends at 3, which is more + 1.
    for (; count <= more; ++count) {
        int next = getc(stream);
        std::uint32_t allowedLow = count == 1 ? low : 0x80;
        std::uint32_t allowedHigh = count == 1 ? high : 0xBF;
        if (next == EOF) break;
        if (static_cast<std::uint32_t>(next) < allowedLow || static_cast<std::uint32_t>(next) > allowedHigh) {
            // The byte may start a character of its own: C3 41 gives the Windows-1252 character
            // for C3, and 41 is read next as 'A'.
            ungetc(next, stream);
            break;
        }
        bytes[count] = next;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (more > 0 && count == more + 1) {
        out[0] = static_cast<wchar_t>(codePoint);
        return 1;
    }
    // The bytes are already consumed and ungetc promises room for just one, so they cannot wait
    // for the next call. With room 2, the bytes F0 9F 98 before an 'A' become one U+FFFD.
    if (static_cast<size_t>(count) > room) {
        out[0] = s_replacement;
        return 1;
    }
    for (int index = 0; index < count; ++index)
        out[index] = windows1252(bytes[index]);
    return static_cast<size_t>(count);
}

}  // namespace

FILE* _wfopen(const wchar_t* fileName, const wchar_t* mode)
{
    if (fileName == nullptr || mode == nullptr) return failStream(EINVAL, ERROR_INVALID_PARAMETER);
    std::optional<StreamMode> parsed = parseMode(mode);
    if (!parsed) return failStream(EINVAL, ERROR_INVALID_PARAMETER);
    std::optional<std::filesystem::path> host = hostPath(fileName);
    if (!host) return failStream(ENOENT, GetLastError());
    OpenedFile opened = openFile(*host, parsed->request);
    if (!opened.fd) return failStream(opened.systemError, opened.error);
    // The text stream takes the descriptor over here; fdopen merely borrows its number until the
    // release below.
    FILE* stream = parsed->text ? TextModeStream::open(std::move(opened.fd), parsed->fdopenMode.c_str())
                                : fdopen(opened.fd.get(), parsed->fdopenMode.c_str());
    if (stream == nullptr) return failStream(errno, ERROR_NOT_ENOUGH_MEMORY);
    // The stream now closes the descriptor, so opened must give it up or it would be closed twice.
    // This comes after the null check because a failed fdopen leaves the descriptor with opened.
    if (!parsed->text) opened.fd.release();
    return stream;
}

// Reads up to and including a line feed, or until the buffer is full, and ends the text with a
// null character. On a null return the buffer is not terminated.
wchar_t* velmora_fgetws(wchar_t* buffer, int count, FILE* stream)
{
    if (buffer == nullptr || stream == nullptr || count <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    // A stream that cannot seek gives -1 here, so a byte order mark at its start is kept as a
    // character.
    bool atFileStart = ftello(stream) == 0;
    size_t room = static_cast<size_t>(count) - 1;
    size_t length = 0;
    bool readAnything = false;
    while (length < room) {
        int byte = getc(stream);
        if (byte == EOF) break;
        readAnything = true;
        if (byte < 0x80) {
            buffer[length++] = static_cast<wchar_t>(byte);
            if (byte == '\n') break;
            continue;
        }
        // A sequence may give several characters; it waits for the next call when they might not fit.
        if (length > 0 && room - length < s_longestSequence) {
            // With count 10 the room is 9; at length 6 three places are left, so the call ends
            // short and the next one starts at this lead byte. An empty buffer goes on regardless,
            // or a small one would never advance.
            ungetc(byte, stream);
            break;
        }
        size_t added = appendSequence(byte, stream, buffer + length, room - length);
        if (atFileStart && length == 0 && added == 1 && buffer[0] == s_byteOrderMark) added = 0;
        atFileStart = false;
        length += added;
    }
    // A file that holds nothing but a byte order mark has read something yet has length 0, and
    // counts as the end of the file. A stream error discards the characters gathered so far.
    if (ferror(stream) || !readAnything || (length == 0 && feof(stream))) return nullptr;
    buffer[length] = L'\0';
    return buffer;
}
