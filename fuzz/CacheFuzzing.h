// One input of a cache fuzz target: the bytes become a cache file in the settings folder of a throw-away device
// that holds a folder of tracks and a playlist, and the cache reads it.
#pragma once

#include "framework/base/InstallFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CacheFuzzDevice {
public:
    CacheFuzzDevice()
    {
        char pattern[] = "/tmp/velmora-fuzz-cache-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("VELMORA_DEVICE", m_root.c_str(), 1);
        std::filesystem::create_directories(m_root / ".device" / "run");
        std::filesystem::create_directories(m_root / "Program Files" / "Velmora" / "settings");
        for (const char* track : { "MUSIC/a.mp3", "MUSIC/b.wma" })
            std::ofstream(m_root / track) << "x";
        std::ofstream(m_root / "MUSIC" / "list.m3u") << "a.mp3\nb.wma\n";
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
    }
    ~CacheFuzzDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CacheFuzzDevice(const CacheFuzzDevice&) = delete;
    CacheFuzzDevice& operator=(const CacheFuzzDevice&) = delete;

    void write(const std::string& name, const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream(m_root / "Program Files" / "Velmora" / "settings" / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }

private:
    std::filesystem::path m_root;
};
