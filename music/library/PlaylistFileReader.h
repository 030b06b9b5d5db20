// The tracks named by a playlist file: PLS, M3U, ASX or WPL, told by its extension.
#pragma once

#include <platform/types.h>
#include <string>
#include <string_view>
#include <vector>

class ZXMLNode;

// The folders searched for an entry whose file is not where the entry says; empty when the device has none.
struct PlaylistSearchFolders {
    std::wstring myMusic;
    std::wstring storageCard;
};

class PlaylistFileReader {
public:
    explicit PlaylistFileReader(PlaylistSearchFolders folders);

    // The media type id of a playlist path (kMediaTypeUnknown when empty).
    static DWORD playlistType(std::wstring_view playlistPath);

    // Appends the paths of the existing, unprotected audio files the playlist names, in its order. PLS and M3U
    // give 0 even when the file cannot be read. ASX and WPL give E_INVALIDARG when the file cannot be read or is
    // larger than 4 MiB, and the parse result when its XML is malformed. E_INVALIDARG for another type. ASX and
    // WPL need COM initialised on the calling thread.
    HRESULT read(std::wstring_view playlistPath, std::vector<std::wstring>* tracks) const;

    // For an entry whose file is missing: the first of the playlist's folder, the root, My Music, "\MUSIC", the
    // storage card and its "MUSIC" folder that holds a file of the same name replaces path. False (path unchanged)
    // when none does.
    bool locateMissingEntry(std::wstring& path, std::wstring_view playlistPath) const;

private:
    enum class LineRule { FileKeys, EveryLine };
    enum class XmlLayout { Asx, Wpl };

    void readLines(std::wstring_view playlistPath, LineRule rule, std::vector<std::wstring>* tracks) const;
    HRESULT readXml(std::wstring_view playlistPath, XmlLayout layout, std::vector<std::wstring>* tracks) const;
    void addEntry(
        const char* entry, size_t length, std::wstring_view playlistPath, std::vector<std::wstring>* tracks) const;
    std::vector<std::wstring> candidateFolders(std::wstring_view playlistPath) const;

    PlaylistSearchFolders m_folders;
};
