// The demo's images, drawn in code (the demo needs no files), shared through the texture cache under their names
// as loaded images are, so the buttons take them by name.
#pragma once

#include <string>
#include <vector>

class ZanUIDisplay;
class ZanUITexture;

class DemoImages {
public:
    static constexpr const wchar_t* kButton = L"demo:button";
    static constexpr const wchar_t* kButtonPressed = L"demo:button-pressed";
    static constexpr const wchar_t* kArrowRight = L"demo:arrow-right";
    static constexpr const wchar_t* kArrowLeft = L"demo:arrow-left";
    static constexpr const wchar_t* kSquare = L"demo:square";
    static constexpr const wchar_t* kCross = L"demo:cross";
    static constexpr int kButtonWidth = 200;
    static constexpr int kButtonHeight = 80;
    static constexpr int kLabelSize = 40;

    explicit DemoImages(ZanUIDisplay* display);
    // Gives the demo's own references back; the buttons give theirs when they go.
    ~DemoImages();
    DemoImages(const DemoImages&) = delete;
    DemoImages& operator=(const DemoImages&) = delete;

    // The image list of a button with this label image.
    static std::vector<std::wstring> buttonImages(const wchar_t* label);

private:
    template <typename Inside> void add(const wchar_t* name, int width, int height, Inside inside);

    ZanUIDisplay* m_display;
    std::vector<ZanUITexture*> m_textures;
};
