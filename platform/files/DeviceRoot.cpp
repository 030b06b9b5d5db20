#include <cstdlib>
#include <system_error>

#include "platform/device.h"

namespace velmora::platform {

std::optional<std::filesystem::path> deviceRoot()
{
    const char* value = std::getenv("VELMORA_DEVICE");
    if (value == nullptr || *value == '\0') return std::nullopt;
    std::error_code error;
    std::filesystem::path root = std::filesystem::absolute(value, error);
    if (error) return std::nullopt;
    root = root.lexically_normal();
    // "/data/x/" names the same root as "/data/x"; without the trailing separator relative paths compare alike.
    return root.has_filename() ? root : root.parent_path();
}

std::optional<std::filesystem::path> stateFolder()
{
    auto root = deviceRoot();
    if (!root) return std::nullopt;
    return *root / ".device";
}

std::optional<std::filesystem::path> runtimeFolder()
{
    auto root = deviceRoot();
    if (!root) return std::nullopt;
    // Only a device that exists gets its runtime folder; a mistyped VELMORA_DEVICE must not become one.
    std::error_code error;
    if (!std::filesystem::is_directory(*root, error)) return std::nullopt;
    std::filesystem::path run = *root / ".device" / "run";
    std::filesystem::create_directories(run, error);
    if (error) return std::nullopt;
    return run;
}

}  // namespace velmora::platform
