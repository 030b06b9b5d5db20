// The factory through the class table, images from device files, and the arguments it refuses.
#include "ImagingFixture.h"
#include "TestImages.h"
#include "support/TempDevice.h"

#include <framework/base/FileStream.h>

namespace velmora::test {
namespace {

constexpr Rgba red { 255, 0, 0, 255 };
constexpr Rgba clear { 0, 0, 0, 0 };

using FactoryTest = ImagingFixture;

TEST_F(FactoryTest, FactoryAnswersItsInterfacesOnly)
{
    platform::ComPtr<IUnknown> unknown;
    // IUnknown must be answered by every COM object. The refusal below has to leave the pointer
    // empty, so that nothing is released that was never handed out.
    EXPECT_EQ(m_factory.queryInterface(unknown), S_OK);
    platform::ComPtr<IImage> notAnImage;
    EXPECT_EQ(m_factory.queryInterface(notAnImage), E_NOINTERFACE);
    EXPECT_FALSE(notAnImage);
}

// A device path with backslashes and another case finds the file, as every file call of the platform does; the
// framework's file stream gives the same image.
TEST_F(FactoryTest, ImagesFromDeviceFiles)
{
    // The factory was made in SetUp, before this device, so a path has to be resolved when the
    // file is opened and not when the factory is created.
    TempDevice device;
    std::vector<BYTE> png = writePng(quadrants(30, 20, red, clear, clear, red), PngKind::rgba);
    device.write("Resources/skin.png", std::string(png.begin(), png.end()));

    platform::ComPtr<IImage> fromPath;
    ASSERT_EQ(m_factory->CreateImageFromFile(L"\\Resources\\Skin.PNG", fromPath.address()), S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(createFileStream(L"\\Resources\\skin.png", &stream), S_OK);
    platform::ComPtr<IImage> fromStream;
    ASSERT_EQ(m_factory->CreateImageFromStream(stream, fromStream.address()), S_OK);
    // The test gives up its own reference before anything is drawn, so the image must hold on to
    // whatever it still needs from the stream.
    stream->Release();

    for (IImage* image : { fromPath.get(), fromStream.get() }) {
        ImageInfo info {};
        ASSERT_EQ(image->GetImageInfo(&info), S_OK);
        EXPECT_EQ(info.Width, 30u);
        EXPECT_EQ(info.Height, 20u);
        EXPECT_TRUE(IsAlphaPixelFormat(info.PixelFormat));
        DrawnBitmap drawn = draw(image, 30, 20, PixelFormat32bppARGB);
        ASSERT_EQ(drawn.result, S_OK);
        // Of the 30 x 20 picture, (29, 19) lies in the bottom right quadrant, which is red, and
        // (29, 0) in the top right one, which is clear. A picture flipped top to bottom would swap
        // the two.
        EXPECT_EQ(drawn.at(29, 19), 0xFFFF0000u);
        EXPECT_EQ(drawn.at(29, 0), 0x00000000u);
    }

    platform::ComPtr<IImage> missing;
    EXPECT_EQ(m_factory->CreateImageFromFile(L"\\Resources\\none.png", missing.address()),
        HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(missing);
}

TEST_F(FactoryTest, RefusesBadArguments)
{
    platform::ComPtr<IImage> image;
    ASSERT_EQ(createImage(writePng(quadrants(4, 4, red, red, red, red), PngKind::rgb), image), S_OK);
    // A value that is not null, so the check after the call proves that a refused call clears the
    // result. It must never be dereferenced, and a ComPtr could not hold it, as it would try to
    // release it.
    IImage* noImage = reinterpret_cast<IImage*>(1);
    EXPECT_EQ(m_factory->CreateImageFromStream(nullptr, &noImage), E_POINTER);
    EXPECT_EQ(noImage, nullptr);
    EXPECT_EQ(m_factory->CreateImageFromFile(nullptr, &noImage), E_POINTER);
    EXPECT_EQ(m_factory->CreateImageFromFile(L"\\x.png", nullptr), E_POINTER);
    EXPECT_EQ(image->GetImageInfo(nullptr), E_POINTER);

    struct BadDraw {
        IImage* image;
        UINT width;
        UINT height;
        PixelFormatID format;
        HRESULT result;
    };
    // Each of the first five cases spoils one argument of a valid 4 x 4 draw. The last has nothing
    // wrong but its size: in 32-bit arithmetic 0xFFFFFFFF * 0xFFFFFFFF wraps to 1, which would
    // pass for a single pixel, and the byte count overflows even 64 bits. The size must be checked
    // without wrapping to give E_OUTOFMEMORY.
    const BadDraw cases[] = {
        { nullptr, 4, 4, PixelFormat32bppARGB, E_INVALIDARG },
        { image.get(), 0, 4, PixelFormat32bppARGB, E_INVALIDARG },
        { image.get(), 4, 0, PixelFormat16bppRGB565, E_INVALIDARG },
        { image.get(), 4, 4, PixelFormat24bppRGB, E_INVALIDARG },
        { image.get(), 4, 4, PixelFormatDontCare, E_INVALIDARG },
        { image.get(), 0xFFFFFFFF, 0xFFFFFFFF, PixelFormat32bppARGB, E_OUTOFMEMORY },
    };
    for (const BadDraw& bad : cases) {
        // Set anew in each round, since the call before has cleared it.
        IBitmapImage* bitmap = reinterpret_cast<IBitmapImage*>(1);
        EXPECT_EQ(m_factory->CreateBitmapFromImage(
                      bad.image, bad.width, bad.height, bad.format, InterpolationHintDefault, &bitmap),
            bad.result)
            << bad.width << "x" << bad.height << " format " << std::hex << bad.format;
        EXPECT_EQ(bitmap, nullptr);
    }
    EXPECT_EQ(
        m_factory->CreateBitmapFromImage(image.get(), 4, 4, PixelFormat32bppARGB, InterpolationHintDefault, nullptr),
        E_POINTER);
}

} // namespace
} // namespace velmora::test
