// Media files told by their extension: type ids, kinds, and the tags of a file read by its kind.
#pragma once

#include "music/tags/MediaTagInfo.h"

#include <platform/types.h>

enum MediaTypeId : DWORD {
    kMediaType3g2 = 1,
    kMediaType3gp = 2,
    kMediaTypeAac = 3,
    kMediaTypeAsf = 4,
    kMediaTypeAsx = 5,
    kMediaTypeBmp = 6,
    kMediaTypeWbm = 7,
    kMediaTypeWbmp = 8,
    kMediaTypeGif = 9,
    kMediaTypeJpe = 12,
    kMediaTypeM4v = 14,
    kMediaTypeM4a = 15,
    kMediaTypeM4b = 16,
    kMediaTypeMp3 = 17,
    kMediaTypeMp4 = 18,
    kMediaTypePng = 19,
    kMediaTypeTif = 20,
    kMediaTypeTiff = 21,
    kMediaTypeWav = 22,
    kMediaTypeWave = 23,
    kMediaTypeWma = 24,
    kMediaTypeWmv = 25,
    kMediaTypeWpl = 26,
    kMediaTypePls = 27,
    kMediaTypeM3u = 28,
    kMediaTypeMp3d = 29,
    kMediaTypeAmr = 30,
    kMediaTypeUnknown = 31,
};

// Kind flags. A sound file can be played but is never listed as a track.
constexpr DWORD kMediaKindAudio = 0x1;
constexpr DWORD kMediaKindVideo = 0x2;
constexpr DWORD kMediaKindImage = 0x8;
constexpr DWORD kMediaKindPlaylist = 0x20;
constexpr DWORD kMediaKindAudioBook = 0x2000;
constexpr DWORD kMediaKindSoundFile = 0x10000;
constexpr DWORD kMediaKindUnknown = 0x20000;

// Paths are wide texts with their length in characters. The extension is the text after the last '.', none
// when there is no '.' after the first character (a '.' in a folder name counts when the file name has none).
const wchar_t* findExtension(const wchar_t* path, size_t length, size_t* extensionLength);
// Extensions match as a whole, without regard to case: "mp" is not "mp3".
DWORD mediaTypeFromExtension(const wchar_t* extension, size_t length);
DWORD mediaTypeFromPath(const wchar_t* path, size_t length);
DWORD mediaKindFromExtension(const wchar_t* extension, size_t length);
// The table's extension of a type id ("mp3"); null for ids it does not hold.
const wchar_t* extensionOfMediaType(DWORD type);

// Audio and audio books; sound files (wav, wave, mp3d) and the containers decided by their contents are not.
bool isAudioFile(const wchar_t* path, size_t length);
// m3u, pls, wpl and asx.
bool isPlaylistFile(const wchar_t* path, size_t length);
// What the platform's DRM check says; a check that fails counts as protected.
bool isDrmProtected(const wchar_t* path);

// The kind and tags of a file. Containers that may hold video (3g2, 3gp, mp4, asf) get their kind from their
// contents and the result 0; other types get the table's kind and the parse result. E_INVALIDARG for a null
// argument or an extension the table does not hold.
HRESULT readMediaInfo(const wchar_t* path, size_t length, DWORD* kind, MediaTagInfo* record);
