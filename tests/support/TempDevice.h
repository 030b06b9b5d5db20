// A throw-away device root for one test: VELMORA_DEVICE points at it while the object lives.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

class TempDevice {
public:
    TempDevice();
    ~TempDevice();
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    // Writes a file below the root (parents created); the path uses '/'.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path m_root;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// Runs a program with arguments (no shell) and returns its exit status; its standard output goes to out.
int runProgram(const std::vector<std::string>& argv, std::string* out = nullptr);
// Runs the device tool on the current device: velmora-device --device ROOT args...
int runDeviceTool(const std::vector<std::string>& args, std::string* out = nullptr);

}  // namespace velmora::test
