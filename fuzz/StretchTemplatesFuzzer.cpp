// Fuzzes the reader of "StretchTemplates.txt": the bytes become the file on a throw-away device, the store loads
// it, and every template it took is asked for a few sizes (without a display no image is decoded).
#include "framework/ui/StretchTemplateStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class TemplateFuzzDevice {
public:
    TemplateFuzzDevice()
    {
        char pattern[] = "/tmp/velmora-fuzz-templates-XXXXXX";
        m_root = mkdtemp(pattern);
        setenv("VELMORA_DEVICE", m_root.c_str(), 1);
    }
    ~TemplateFuzzDevice()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    TemplateFuzzDevice(const TemplateFuzzDevice&) = delete;
    TemplateFuzzDevice& operator=(const TemplateFuzzDevice&) = delete;

    void load(const std::uint8_t* data, std::size_t size) const
    {
        std::ofstream(m_root / "StretchTemplates.txt", std::ios::binary)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        StretchTemplateStore store(nullptr);
        store.load(L"\\StretchTemplates.txt", L"\\Resources");
        for (const wchar_t* name : { L"bar", L"Background", L"a" }) {
            for (LONG side : { 0, 1, 100, 0x7FFF }) {
                ZanUITexture* texture = nullptr;
                store.render(name, side, side, &texture);
            }
        }
    }

private:
    std::filesystem::path m_root;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const TemplateFuzzDevice device;
    device.load(data, size);
    return 0;
}
