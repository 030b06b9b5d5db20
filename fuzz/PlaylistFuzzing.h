// One input of a playlist fuzz target: the bytes become a playlist file on a throw-away device that also holds a
// few tracks, and the reader reads it.
#pragma once

#include "music/library/PlaylistFileReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <platform/com.h>
#include <string>
#include <vector>

class PlaylistFuzzDevice {
public:
    PlaylistFuzzDevice()
    {
        char pattern[] = "/tmp/velmora-fuzz-playlist-XXXXXX";
        // mkdtemp fills in the X's of the array itself, and the result becomes the root of the
        // device.
        m_root = mkdtemp(pattern);
        setenv("VELMORA_DEVICE", m_root.c_str(), 1);
        // The parent folders made here include "Lists", where read() later puts the input file.
        for (const char* track : { "MUSIC/a.mp3", "Lists/b.wma", "Storage Card/MUSIC/c.m4a" }) {
            const std::filesystem::path path = m_root / track;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    ~PlaylistFuzzDevice()
    {
        CoUninitialize();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    // The object owns the folder and removes it when destroyed, so there must be only one owner.
    PlaylistFuzzDevice(const PlaylistFuzzDevice&) = delete;
    PlaylistFuzzDevice& operator=(const PlaylistFuzzDevice&) = delete;

    void read(const std::string& extension, const std::uint8_t* data, std::size_t size) const
    {
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before the reader opens it.
        std::ofstream(m_root / "Lists" / ("input." + extension), std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        const PlaylistFileReader reader { PlaylistSearchFolders { L"\\Lists", L"\\Storage Card" } };
        std::vector<std::wstring> tracks;
        // Widening character by character suits the plain ASCII extensions the targets pass: "wpl"
        // gives "\Lists\input.wpl", the device path of the file just written.
        reader.read(L"\\Lists\\input." + std::wstring(extension.begin(), extension.end()), &tracks);
    }

private:
    std::filesystem::path m_root;
};

inline void readPlaylistInput(const std::string& extension, const std::uint8_t* data, std::size_t size)
{
    // One device serves all inputs of the process; each input replaces the file of its extension.
    static const PlaylistFuzzDevice device;
    device.read(extension, data, size);
}
