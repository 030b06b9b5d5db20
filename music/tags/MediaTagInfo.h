// The tag record that every parser fills.
#pragma once

#include <platform/types.h>
#include <string>

// After a parse: 0 read (audio only, for the containers that can hold video), 1 read and holds video, 5 failed.
constexpr DWORD kTagStatusAudio = 0;
constexpr DWORD kTagStatusVideo = 1;
constexpr DWORD kTagStatusFailed = 5;

// channelMode values.
constexpr DWORD kChannelModeStereo = 0;
constexpr DWORD kChannelModeMono = 3;
constexpr DWORD kChannelModeSixChannels = 4;
constexpr DWORD kChannelModeOther = 5;

// The caller owns the record and starts it empty ({}); texts are empty when the file has none.
struct MediaTagInfo {
    DWORD status = 0;
    DWORD fileSize = 0;
    WORD trackNumber = 0;
    // Index into the genre list (Id3Genres.h); kUnknownGenre when a genre was given that the list does not hold.
    DWORD genre = 0;
    std::wstring title;
    std::wstring album;
    std::wstring artist;
    std::wstring comment;
    std::wstring composer;
    std::wstring year;
    // Byte offset and length of an embedded picture's data in the file.
    DWORD pictureOffset = 0;
    DWORD pictureLength = 0;
    // Whole seconds.
    DWORD duration = 0;
    DWORD sampleRate = 0;
    DWORD dataRate = 0;
    DWORD channelMode = 0;
    DWORD videoHeight = 0;
    DWORD videoWidth = 0;
    BYTE collectionId[16] = {};
};

// Empties the six texts.
void freeMediaTagInfo(MediaTagInfo* record);

// The channel mode of a channel count: 1 mono, 2 stereo, 6 six channels, anything else other.
DWORD channelModeOf(DWORD channels);
