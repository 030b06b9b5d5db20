/*
 * Empties a tag record by swapping each text with a new string, which gives up its buffer too, and
 * maps channel counts to channel modes.
 */
#include "music/tags/MediaTagInfo.h"

void freeMediaTagInfo(MediaTagInfo* record)
{
    if (!record) return;
    for (std::wstring* text :
        { &record->title, &record->album, &record->artist, &record->comment, &record->composer, &record->year })
        std::wstring().swap(*text);
}

DWORD channelModeOf(DWORD channels)
{
    switch (channels) {
    case 1:
        return kChannelModeMono;
    case 2:
        return kChannelModeStereo;
    case 6:
        return kChannelModeSixChannels;
    default:
        return kChannelModeOther;
    }
}
