/*
 * Answers questions about a media file from one table keyed by extension. Path lookups go through
 * findExtension and then findRow, while extension lookups enter at findRow. Rows of kind 0 are
 * containers that may hold audio or video: for them readMediaInfo runs a resolver, which parses
 * the file through the parser factory and turns the record's status into a kind. Rows without a
 * resolver give their kind directly, and the parse then only fills the record.
 */
#include "music/tags/MediaTypeTable.h"

#include "music/tags/ParserFactory.h"

#include <platform/drm.h>
#include <platform/text.h>
#include <string_view>

namespace {

using Resolver = DWORD (*)(const wchar_t* path, MediaTagInfo* record);

// The kind a parse gives a file that may be audio or video; failure (or a status of neither) counts as the
// fallback's kind.
DWORD kindFromContents(const wchar_t* path, MediaTagInfo* record, DWORD fallbackStatus)
{
    HRESULT result = readTagsWithParser(path, record);
    if (SUCCEEDED(result) && record->status == kTagStatusAudio) return kMediaKindAudio;
    if (SUCCEEDED(result) && record->status == kTagStatusVideo) return kMediaKindVideo;
    // Replaces the status that a failed parse left, so that it agrees with the returned kind: an
    // mp4 that cannot be parsed ends with status 1 and kind video.
    record->status = fallbackStatus;
    return fallbackStatus == kTagStatusAudio ? kMediaKindAudio : kMediaKindVideo;
}

DWORD resolveContainerKind(const wchar_t* path, MediaTagInfo* record)
{
    return kindFromContents(path, record, kTagStatusVideo);
}

DWORD resolveAsfKind(const wchar_t* path, MediaTagInfo* record)
{
    return kindFromContents(path, record, kTagStatusAudio);
}

// Touches neither the file nor the record, so readMediaInfo returns S_OK for this row without
// looking for a parser.
DWORD playlistKind(const wchar_t*, MediaTagInfo*)
{
    return kMediaKindPlaylist;
}

// A kind of 0 means that the contents decide. mediaKindFromExtension hands that 0 on, so its
// callers must tell it from kMediaKindUnknown, which means that no row matched.
struct MediaTypeRow {
    const wchar_t* extension;
    DWORD type;
    DWORD kind;
    Resolver resolver;
};

// Lookups by extension and by type both stop at the first match, so extensions and type ids must
// each stay unique; the order of rows has no effect.
constexpr MediaTypeRow s_rows[] = {
    { L"3g2", kMediaType3g2, 0, resolveContainerKind },
    { L"3gp", kMediaType3gp, 0, resolveContainerKind },
    { L"aac", kMediaTypeAac, kMediaKindAudio, nullptr },
    { L"amr", kMediaTypeAmr, kMediaKindAudio, nullptr },
    { L"asf", kMediaTypeAsf, 0, resolveAsfKind },
    { L"asx", kMediaTypeAsx, kMediaKindPlaylist, nullptr },
    { L"bmp", kMediaTypeBmp, kMediaKindImage, nullptr },
    { L"gif", kMediaTypeGif, kMediaKindImage, nullptr },
    { L"jpe", kMediaTypeJpe, kMediaKindImage, nullptr },
    { L"m3u", kMediaTypeM3u, kMediaKindPlaylist, nullptr },
    { L"m4a", kMediaTypeM4a, kMediaKindAudio, nullptr },
    { L"m4b", kMediaTypeM4b, kMediaKindAudioBook, nullptr },
    { L"m4v", kMediaTypeM4v, kMediaKindVideo, nullptr },
    { L"mp3", kMediaTypeMp3, kMediaKindAudio, nullptr },
    { L"mp3d", kMediaTypeMp3d, kMediaKindSoundFile, nullptr },
    { L"mp4", kMediaTypeMp4, 0, resolveContainerKind },
    { L"pls", kMediaTypePls, kMediaKindPlaylist, playlistKind },
    { L"png", kMediaTypePng, kMediaKindImage, nullptr },
    { L"tif", kMediaTypeTif, kMediaKindImage, nullptr },
    { L"tiff", kMediaTypeTiff, kMediaKindImage, nullptr },
    { L"wav", kMediaTypeWav, kMediaKindSoundFile, nullptr },
    { L"wave", kMediaTypeWave, kMediaKindSoundFile, nullptr },
    { L"wbm", kMediaTypeWbm, kMediaKindImage, nullptr },
    { L"wbmp", kMediaTypeWbmp, kMediaKindImage, nullptr },
    { L"wma", kMediaTypeWma, kMediaKindAudio, nullptr },
    { L"wmv", kMediaTypeWmv, kMediaKindVideo, nullptr },
    { L"wpl", kMediaTypeWpl, kMediaKindPlaylist, nullptr },
};

const MediaTypeRow* findRow(const wchar_t* extension, size_t length)
{
    if (!extension) return nullptr;
    std::wstring_view given(extension, length);
    for (const MediaTypeRow& row : s_rows)
        if (velmora::platform::compareIgnoringCase(given, row.extension) == 0) return &row;
    return nullptr;
}

const MediaTypeRow* findRowOfPath(const wchar_t* path, size_t length)
{
    size_t extensionLength = 0;
    const wchar_t* extension = findExtension(path, length, &extensionLength);
    return extension ? findRow(extension, extensionLength) : nullptr;
}

} // namespace

// The test runs before the decrement, so the last index examined is 1 and a leading '.' does not
// count: ".mp3" gives null, "a.mp3" gives "mp3" with length 3. The result points into the path and
// lives as long as it does. "song." gives a non-null result of length 0.
const wchar_t* findExtension(const wchar_t* path, size_t length, size_t* extensionLength)
{
    if (!path) return nullptr;
    for (size_t index = length; index-- > 1;) {
        if (path[index] != L'.') continue;
        if (extensionLength) *extensionLength = length - index - 1;
        return path + index + 1;
    }
    return nullptr;
}

DWORD mediaTypeFromExtension(const wchar_t* extension, size_t length)
{
    const MediaTypeRow* row = findRow(extension, length);
    return row ? row->type : kMediaTypeUnknown;
}

DWORD mediaTypeFromPath(const wchar_t* path, size_t length)
{
    const MediaTypeRow* row = findRowOfPath(path, length);
    return row ? row->type : kMediaTypeUnknown;
}

DWORD mediaKindFromExtension(const wchar_t* extension, size_t length)
{
    const MediaTypeRow* row = findRow(extension, length);
    return row ? row->kind : kMediaKindUnknown;
}

const wchar_t* extensionOfMediaType(DWORD type)
{
    for (const MediaTypeRow& row : s_rows)
        if (row.type == type) return row.extension;
    return nullptr;
}

bool isAudioFile(const wchar_t* path, size_t length)
{
    const MediaTypeRow* row = findRowOfPath(path, length);
    return row && (row->kind == kMediaKindAudio || row->kind == kMediaKindAudioBook);
}

bool isPlaylistFile(const wchar_t* path, size_t length)
{
    DWORD type = mediaTypeFromPath(path, length);
    return type == kMediaTypeM3u || type == kMediaTypePls || type == kMediaTypeWpl || type == kMediaTypeAsx;
}

bool isDrmProtected(const wchar_t* path)
{
    BOOL protectedFile = FALSE;
    return FAILED(FileDrmIsDRM(path, &protectedFile)) || protectedFile;
}

HRESULT readMediaInfo(const wchar_t* path, size_t length, DWORD* kind, MediaTagInfo* record)
{
    if (!path || !kind || !record) return E_INVALIDARG;
    *kind = 0;
    const MediaTypeRow* row = findRowOfPath(path, length);
    if (!row) return E_INVALIDARG;
    // A resolver absorbs a failed parse by choosing its fallback kind, hence the S_OK whatever the
    // parse returned.
    if (row->resolver) {
        *kind = row->resolver(path, record);
        return S_OK;
    }
    *kind = row->kind;
    // The kind is already set when this fails: a bmp has no parser, so the caller gets
    // E_INVALIDARG together with kind image.
    return readTagsWithParser(path, record);
}
