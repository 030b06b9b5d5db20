// The device root: the folder a device lives in (VELMORA_DEVICE) and the mapping of device paths to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace velmora::platform {

// The device root named by VELMORA_DEVICE, made absolute; none when unset or empty.
VELMORA_PLATFORM_API std::optional<std::filesystem::path> deviceRoot();
// "<root>/.device": the platform's own state (registry hive, stores).
VELMORA_PLATFORM_API std::optional<std::filesystem::path> stateFolder();
// "<root>/.device/run": lock files, published windows, sockets, queue names, the device clock.
// Created on first use; none without a device root.
VELMORA_PLATFORM_API std::optional<std::filesystem::path> runtimeFolder();

enum class PathKind {
    File,     // an ordinary file or folder name
    Program,  // a program or library: "X.exe" / "X.dll" falls back to "X" / "X.so" in the same folder
};

// Maps a device path ("\Program Files\Velmora\x.txt", both separators, repeated separators collapse)
// to a host path below the device root. Components that do not exist with their exact case are matched
// case-insensitively. Sets the last error and returns none without a device root or for a bad name.
VELMORA_PLATFORM_API std::optional<std::filesystem::path> hostPath(std::wstring_view devicePath,
                                                                   PathKind kind = PathKind::File);
// The device path ("\Program Files\...") of a host path below the device root; none when outside it.
VELMORA_PLATFORM_API std::optional<std::wstring> devicePath(const std::filesystem::path& hostPath);

}  // namespace velmora::platform
