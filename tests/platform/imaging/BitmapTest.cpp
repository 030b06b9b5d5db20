// Locking a drawn bitmap: whole or in part, one lock at a time, in the bitmap's own format.
#include "ImagingFixture.h"
#include "TestImages.h"

#include <cstring>

namespace velmora::test {
namespace {

class BitmapTest : public ImagingFixture {
protected:
    // A 5 x 3 bitmap, so a 16-bit row needs padding to stay 4-byte aligned.
    void SetUp() override
    {
        ImagingFixture::SetUp();
        platform::ComPtr<IImage> image;
        // Red grows by 50 per column and green by 100 per row, so every pixel has its own colour,
        // even after rounding to 565, and a wrong offset shows.
        Picture picture { 5, 3, [](UINT x, UINT y) { return Rgba { BYTE(x * 50), BYTE(y * 100), 0, 255 }; } };
        ASSERT_EQ(createImage(writePng(picture, PngKind::rgb), image), S_OK);
        ASSERT_EQ(m_factory->CreateBitmapFromImage(
                      image.get(), 5, 3, PixelFormat16bppRGB565, InterpolationHintDefault, m_bitmap.address()),
            S_OK);
    }

    platform::ComPtr<IBitmapImage> m_bitmap;
};

TEST_F(BitmapTest, ReportsSizeAndFormat)
{
    SIZE size {};
    ASSERT_EQ(m_bitmap->GetSize(&size), S_OK);
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 3);
    PixelFormatID format = 0;
    ASSERT_EQ(m_bitmap->GetPixelFormatID(&format), S_OK);
    EXPECT_EQ(format, PixelFormat16bppRGB565);
}

TEST_F(BitmapTest, PartLockPointsIntoTheWholeBitmap)
{
    BitmapData whole {};
    ASSERT_EQ(m_bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &whole), S_OK);
    EXPECT_EQ(whole.Width, 5u);
    EXPECT_EQ(whole.Height, 3u);
    // 5 pixels of 2 bytes are 10 bytes, rounded up to the next multiple of 4.
    EXPECT_EQ(whole.Stride, 12);
    EXPECT_EQ(whole.PixelFormat, PixelFormat16bppRGB565);
    // The first lock has to end before the next begins, as a bitmap takes one at a time.
    // Afterwards whole.Scan0 serves only as an address to compare with.
    ASSERT_EQ(m_bitmap->UnlockBits(&whole), S_OK);

    // Right and bottom are exclusive: 4 - 2 = 2 columns and 3 - 1 = 2 rows.
    RECT part { 2, 1, 4, 3 };
    BitmapData locked {};
    ASSERT_EQ(m_bitmap->LockBits(&part, ImageLockModeRead | ImageLockModeWrite, PixelFormat16bppRGB565, &locked), S_OK);
    EXPECT_EQ(locked.Width, 2u);
    EXPECT_EQ(locked.Height, 2u);
    EXPECT_EQ(locked.Stride, 12);
    // One row of 12 bytes down and two pixels of 2 bytes across, 16 bytes past the start. The
    // stride stays that of the whole bitmap, so stepping to the next row works the same in a part.
    EXPECT_EQ(static_cast<BYTE*>(locked.Scan0), static_cast<BYTE*>(whole.Scan0) + 12 + 2 * 2);
    std::uint16_t pixel = 0;
    std::memcpy(&pixel, locked.Scan0, sizeof pixel);
    // The first pixel of the part is (2, 1): red 2 * 50 and green 1 * 100.
    EXPECT_EQ(pixel, rgb565({ 100, 100, 0, 255 }));
    ASSERT_EQ(m_bitmap->UnlockBits(&locked), S_OK);
}

TEST_F(BitmapTest, RefusesBadLocks)
{
    struct BadLock {
        RECT rect;
        UINT flags;
        PixelFormatID format;
    };
    // In order: right edge past the width of 5, negative left edge, no width as left equals right,
    // neither read nor write asked for, a buffer supplied by the caller, and a format other than
    // the bitmap's own.
    const BadLock cases[] = {
        { { 0, 0, 6, 3 }, ImageLockModeRead, PixelFormatDontCare },
        { { -1, 0, 2, 2 }, ImageLockModeRead, PixelFormatDontCare },
        { { 2, 2, 2, 3 }, ImageLockModeRead, PixelFormatDontCare },
        { { 0, 0, 5, 3 }, 0, PixelFormatDontCare },
        { { 0, 0, 5, 3 }, ImageLockModeRead | ImageLockModeUserInputBuf, PixelFormatDontCare },
        { { 0, 0, 5, 3 }, ImageLockModeRead, PixelFormat32bppARGB },
    };
    for (const BadLock& bad : cases) {
        BitmapData data {};
        EXPECT_EQ(m_bitmap->LockBits(&bad.rect, bad.flags, bad.format, &data), E_INVALIDARG)
            << bad.rect.left << "," << bad.rect.top << "," << bad.rect.right << "," << bad.rect.bottom;
    }
    EXPECT_EQ(m_bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, nullptr), E_POINTER);

    BitmapData first {};
    BitmapData second {};
    // That this lock succeeds also shows that none of the refused ones left the bitmap locked.
    ASSERT_EQ(m_bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &first), S_OK);
    EXPECT_EQ(m_bitmap->LockBits(nullptr, ImageLockModeRead, PixelFormatDontCare, &second),
        HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION));
    BitmapData foreign = first;
    // An unlock with another address is refused and leaves the lock in place, so the true data
    // still unlocks. Doing that twice fails, as no lock is left.
    foreign.Scan0 = &second;
    EXPECT_EQ(m_bitmap->UnlockBits(&foreign), E_INVALIDARG);
    EXPECT_EQ(m_bitmap->UnlockBits(&first), S_OK);
    EXPECT_EQ(m_bitmap->UnlockBits(&first), E_INVALIDARG);
}

} // namespace
} // namespace velmora::test
