// The built "StretchTemplates.txt" read by the program's own loader on a real display (headless Mesa): every
// line parses, every template's image decodes to its segments, and each renders at every size the screens ask
// for, its tiles covering exactly that size.
#include "GlTestDisplay.h"
#include "framework/ui/StretchTemplate.h"
#include "framework/ui/StretchTemplateStore.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using velmora::test::GlTestDisplay;
using Sizes = std::vector<std::pair<LONG, LONG>>;

constexpr size_t kTemplateCount = 40;

// The sizes the screens render the stretching templates at; every template is rendered at its image's size too.
const std::map<std::wstring, Sizes>& requestedSizes()
{
    static const Sizes topbarLeft = { { 96, 87 }, { 101, 87 }, { 124, 87 } };
    static const Sizes topbarRight = { { 96, 87 }, { 379, 87 } };
    static const Sizes topbarLandscapeLeft = { { 115, 87 }, { 124, 87 }, { 140, 87 } };
    static const Sizes topbarLandscapeRight = { { 124, 87 }, { 479, 87 }, { 512, 87 } };
    static const Sizes keypadPressed = { { 158, 102 }, { 132, 92 } };
    static const Sizes playerLeft = { { 140, 136 }, { 174, 136 } };
    static const Sizes playerRight = { { 150, 136 }, { 174, 136 } };
    static const std::map<std::wstring, Sizes> sizes = {
        { L"Background", { { 240, 697 } } },
        { L"Background_ls", { { 400, 377 } } },
        { L"RoundBgOverlay", { { 480, 579 } } },
        { L"Topbar_l_default", topbarLeft },
        { L"Topbar_l_pressed", topbarLeft },
        { L"Topbar_r_default", topbarRight },
        { L"Topbar_r_pressed", topbarRight },
        { L"Topbar_ls_l_default", topbarLandscapeLeft },
        { L"Topbar_ls_l_pressed", topbarLandscapeLeft },
        { L"Topbar_ls_r_default", topbarLandscapeRight },
        { L"Topbar_ls_r_pressed", topbarLandscapeRight },
        // The settings box holds n rows of 88 pixels and 42 more; the edit box is 180 high, dialogs 250.
        { L"Settings_box", { { 435, 42 }, { 435, 130 }, { 435, 180 }, { 435, 218 }, { 435, 250 }, { 435, 482 } } },
        { L"log_map_overlay", { { 662, 48 } } },
        { L"Button_keypad_call_list_pressed", keypadPressed },
        { L"Button_player_l_default", playerLeft },
        { L"Button_player_l_pressed", playerLeft },
        { L"Button_player_m_default", { { 170, 136 } } },
        { L"Button_player_m_pressed", { { 170, 136 } } },
        { L"Button_player_r_default", playerRight },
        { L"Button_player_r_pressed", playerRight },
    };
    return sizes;
}

class StretchTemplatesFileTest : public GlTestDisplay {
protected:
    void SetUp() override
    {
        GlTestDisplay::SetUp();
        // The build's "Resources" as the device's folder of that name.
        std::filesystem::create_directory_symlink(
            std::filesystem::path(VELMORA_TEST_BIN_DIR) / "Resources", m_device.root() / "Resources");
    }

    // The names of the file's declarations, in order.
    static std::vector<std::wstring> declaredNames()
    {
        std::ifstream file(std::filesystem::path(VELMORA_TEST_BIN_DIR) / "Resources" / "StretchTemplates.txt");
        std::vector<std::wstring> names;
        for (std::string line; std::getline(file, line);) {
            if (line.size() < 3 || line.front() == ';') continue;
            std::string name = line.substr(0, line.find(':'));
            names.emplace_back(name.begin(), name.end());
        }
        return names;
    }
};

TEST_F(StretchTemplatesFileTest, EveryTemplateRendersAtEverySizeTheScreensAskFor)
{
    StretchTemplateStore store(m_display);
    ASSERT_EQ(store.load(L"\\Resources\\StretchTemplates.txt", L"\\Resources"), S_OK);
    std::vector<std::wstring> names = declaredNames();
    ASSERT_EQ(names.size(), kTemplateCount);
    EXPECT_EQ(store.getCount(), kTemplateCount);
    for (const auto& [name, sizes] : requestedSizes())
        EXPECT_NE(store.find(name), nullptr) << std::string(name.begin(), name.end());

    for (const std::wstring& name : names) {
        StretchTemplate* declared = store.find(name);
        ASSERT_NE(declared, nullptr);
        Sizes sizes = { { declared->getTotalWidth(), declared->getTotalHeight() } };
        if (auto found = requestedSizes().find(name); found != requestedSizes().end())
            sizes.insert(sizes.end(), found->second.begin(), found->second.end());
        for (const auto& [width, height] : sizes) {
            SCOPED_TRACE(std::string(name.begin(), name.end()) + " at " + std::to_string(width) + " x "
                + std::to_string(height));
            ZanUITexture* composite = nullptr;
            ASSERT_EQ(store.render(name, width, height, &composite), S_OK);
            LONG right = 0;
            LONG bottom = 0;
            bool anyPiece = false;
            for (int index = 0; index < composite->getTileCount(); ++index) {
                const ZanUITextureTile* tile = composite->getTile(index);
                right = std::max(right, tile->x + tile->width);
                bottom = std::max(bottom, tile->y + tile->height);
                anyPiece = anyPiece || tile->texture != nullptr;
            }
            EXPECT_EQ(right, width);
            EXPECT_EQ(bottom, height);
            EXPECT_TRUE(anyPiece);
            composite->release();
        }
    }
    // The pieces reach GL.
    frame();
}

} // namespace
