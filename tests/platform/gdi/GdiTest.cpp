// Text through the GDI calls with the pinned face: measuring, fit counts, monochrome drawing into 16-bit DIB
// sections, styles, bad handles and use from several threads.
#include <gtest/gtest.h>

#include <platform/kernel.h>
#include <platform/wingdi.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The name is copied without its terminator, which comes from the zeroed struct, so it must be
// shorter than the lfFaceName array. A positive height asks for a cell height, which is why the
// tests expect cy to equal it.
LOGFONTW fontOf(LONG height, const wchar_t* face, bool bold = false, bool italic = false)
{
    LOGFONTW font {};
    font.lfHeight = height;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = italic ? 1 : 0;
    font.lfCharSet = DEFAULT_CHARSET;
    std::wstring name(face);
    std::copy(name.begin(), name.end(), font.lfFaceName);
    return font;
}

// A memory context with a selected 16-bit section.
struct Canvas {
    // Rows of a DIB section are padded to four bytes, which is an even number of 16-bit pixels. A
    // width of 5 gives a stride of 6, and a width of 4 stays 4.
    Canvas(LONG width, LONG height, bool bottomUp = true)
        : width(width)
        , height(height)
        , stride((width + 1) & ~1)
        , bottomUp(bottomUp)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height asks for a section whose first row in memory is the top one.
        info.bmiHeader.biHeight = bottomUp ? height : -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 16;
        // With 16 bits per pixel BI_RGB means five bits for each colour, so white reads back as
        // 0x7FFF and not 0xFFFF.
        info.bmiHeader.biCompression = BI_RGB;
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        // The earlier bitmap is kept because it has to be selected again before this one is
        // deleted.
        oldBitmap = SelectObject(dc, bitmap);
    }
    // Each object is deselected before it is deleted, and the context goes last because the
    // deselecting still needs it.
    ~Canvas()
    {
        if (font != nullptr) {
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Call it at most once per canvas: the two font fields hold one font and the one selected
    // before it, and the destructor releases just that.
    void useFont(const LOGFONTW& logFont)
    {
        font = CreateFontIndirectW(&logFont);
        oldFont = SelectObject(dc, font);
    }
    // Row counted from the top.
    WORD at(LONG x, LONG y) const { return bits[(bottomUp ? height - 1 - y : y) * stride + x]; }
    int count(WORD value) const
    {
        int n = 0;
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x) n += at(x, y) == value;
        return n;
    }
    // The box of pixels that differ from the value: left, top, right, bottom (exclusive); all 0 when none.
    RECT boxOfOther(WORD value) const
    {
        // Starts inside out, so the first differing pixel sets all four sides.
        RECT box { width, height, 0, 0 };
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                if (at(x, y) != value) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        // Any differing pixel makes right at least 1, so 0 here means that none was found.
        if (box.right == 0) box = RECT { 0, 0, 0, 0 };
        return box;
    }

    LONG width;
    LONG height;
    // Counted in pixels, not bytes, because it indexes an array of WORD.
    LONG stride;
    // When set, row 0 from the top of a canvas 60 high is row 59 in memory; otherwise it is row 0.
    bool bottomUp;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    HFONT font = nullptr;
    HGDIOBJ oldFont = nullptr;
    // Points into memory owned by the bitmap, so it is valid only until the bitmap is deleted.
    WORD* bits = nullptr;
};

// The canvas only supplies a context with the font selected. Nothing is drawn, so its tiny size
// does not limit the result.
SIZE extentOf(const LOGFONTW& logFont, const std::wstring& text)
{
    Canvas canvas(4, 4);
    canvas.useFont(logFont);
    SIZE size {};
    // The maximum width of 0 has no effect without a fit count to fill; the size still covers the
    // whole text.
    EXPECT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), static_cast<int>(text.size()), 0, nullptr, nullptr, &size));
    return size;
}

TEST(GdiText, DefaultAndUnknownFacesResolveToThePinnedFamilyWithItsStyles)
{
    const std::wstring text = L"Hello, panel 0123";
    SIZE tahoma = extentOf(fontOf(30, L"Tahoma"), text);
    EXPECT_EQ(tahoma.cy, 30);
    EXPECT_GT(tahoma.cx, 100);
    // Equal widths for the same text serve as the sign that two names led to the same face.
    EXPECT_EQ(extentOf(fontOf(30, L"No Such Face At All"), text).cx, tahoma.cx);
    EXPECT_EQ(extentOf(fontOf(30, L""), text).cx, tahoma.cx);
    EXPECT_EQ(extentOf(fontOf(30, L"DejaVu Sans"), text).cx, tahoma.cx);
    // Real bold glyphs are wider; the cell height is the font height for every style.
    SIZE bold = extentOf(fontOf(30, L"Tahoma", true), text);
    EXPECT_GT(bold.cx, tahoma.cx);
    EXPECT_EQ(extentOf(fontOf(30, L"Tahoma", false, true), text).cy, 30);
    EXPECT_EQ(extentOf(fontOf(12, L"Tahoma"), text).cy, 12);
    // 12 is 0.4 of 30, so the width should shrink to about 40 percent; half leaves room for
    // rounding.
    EXPECT_LT(extentOf(fontOf(12, L"Tahoma"), text).cx, tahoma.cx / 2);
}

TEST(GdiText, FitCountAndPartialExtents)
{
    Canvas canvas(4, 4);
    canvas.useFont(fontOf(20, L"Tahoma"));
    const std::wstring text = L"abcdefghij";
    // Each entry is the distance from the start of the text to the end of that character, so the
    // last one must equal the full width.
    std::vector<int> extents(text.size());
    int fit = -1;
    SIZE size {};
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), 10, 1000, &fit, extents.data(), &size));
    EXPECT_EQ(fit, 10);
    EXPECT_EQ(extents.back(), size.cx);
    for (std::size_t i = 1; i < extents.size(); ++i) EXPECT_GT(extents[i], extents[i - 1]);
    // Exactly at an extent that character still fits; one pixel less and it does not.
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), 10, extents[4], &fit, nullptr, nullptr));
    // extents[4] is where the fifth character ends, so five characters fit.
    EXPECT_EQ(fit, 5);
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), 10, extents[4] - 1, &fit, nullptr, nullptr));
    EXPECT_EQ(fit, 4);
    // No room at all is still a successful call, with a fit count of 0.
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), 10, 0, &fit, nullptr, nullptr));
    EXPECT_EQ(fit, 0);
    ASSERT_TRUE(GetTextExtentExPointW(canvas.dc, text.c_str(), 0, 10, &fit, nullptr, &size));
    EXPECT_EQ(size.cx, 0);
}

TEST(GdiText, WhiteTextSetsOnlyCoveredPixelsWithinItsCell)
{
    // Both row orders must give the same picture, as at() hides the difference from the checks.
    for (bool bottomUp : { true, false }) {
        Canvas canvas(200, 60, bottomUp);
        canvas.useFont(fontOf(30, L"Tahoma"));
        // Keeps the cell background unpainted, so pixels outside the strokes stay at the 0 of a
        // new section.
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, 0xFFFFFF);
        SIZE size {};
        GetTextExtentPoint32W(canvas.dc, L"Ag", 2, &size);
        ASSERT_TRUE(ExtTextOutW(canvas.dc, 10, 20, 0, nullptr, L"Ag", 2, nullptr));
        int white = canvas.count(0x7FFF);
        EXPECT_GT(white, 50);
        // Monochrome: every pixel is either untouched or full white.
        EXPECT_EQ(white + canvas.count(0), 200 * 60);
        // The text starts at 10, 20 and its cell is 30 high, so the strokes must lie between rows
        // 20 and 50. One extra pixel is allowed on the right.
        RECT box = canvas.boxOfOther(0);
        EXPECT_GE(box.left, 10);
        EXPECT_LE(box.right, 10 + size.cx + 1);
        EXPECT_GE(box.top, 20);
        EXPECT_LE(box.bottom, 50);
        // The descender of the g reaches well below the A's baseline part.
        EXPECT_GT(box.bottom, 20 + 22);
    }
}

TEST(GdiText, BlackTextOnAWhiteFillAndAClippedDrawing)
{
    Canvas canvas(60, 30);
    HBRUSH white = CreateSolidBrush(0xFFFFFF);
    // Right and bottom are exclusive, so this rectangle covers exactly the 60 by 30 pixels.
    RECT all { 0, 0, 60, 30 };
    ASSERT_TRUE(FillRect(canvas.dc, &all, white));
    EXPECT_EQ(canvas.count(0x7FFF), 60 * 30);
    canvas.useFont(fontOf(30, L"Tahoma"));
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, 0);
    // Drawn partly outside the bitmap on every side: the part inside is kept, nothing else is touched.
    ASSERT_TRUE(ExtTextOutW(canvas.dc, -8, -10, 0, nullptr, L"WWWWWW", 6, nullptr));
    int black = canvas.count(0);
    EXPECT_GT(black, 30);
    // Black and white together account for every pixel, so the clipped drawing left no other value
    // behind.
    EXPECT_EQ(black + canvas.count(0x7FFF), 60 * 30);
    // The brush was handed to FillRect and never selected, so it can be deleted while the canvas
    // still lives.
    EXPECT_TRUE(DeleteObject(white));
}

TEST(GdiText, UnderlineAndStrikeOutDrawLinesAcrossTheText)
{
    // The letter o has no descender and the spaces leave gaps, so a line adds pixels between the
    // letters and an underline shows as a lower bottom edge.
    auto pixelsOf = [](const LOGFONTW& font) {
        Canvas canvas(200, 40);
        canvas.useFont(font);
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, 0xFFFFFF);
        ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, L"o o o", 5, nullptr);
        return std::make_pair(canvas.count(0x7FFF), canvas.boxOfOther(0));
    };
    LOGFONTW plain = fontOf(30, L"Tahoma");
    LOGFONTW underline = plain;
    underline.lfUnderline = 1;
    LOGFONTW strike = plain;
    strike.lfStrikeOut = 1;
    auto [plainCount, plainBox] = pixelsOf(plain);
    auto [underCount, underBox] = pixelsOf(underline);
    auto [strikeCount, strikeBox] = pixelsOf(strike);
    // The margin of 40 pixels makes sure that a whole line was added, not a few stray pixels.
    EXPECT_GT(underCount, plainCount + 40);
    EXPECT_GT(strikeCount, plainCount + 40);
    // The underline lies below the letters, the strike-out within them.
    EXPECT_GT(underBox.bottom, plainBox.bottom);
    EXPECT_EQ(strikeBox.bottom, plainBox.bottom);
    // The line starts at the left edge of the first letter or before it.
    EXPECT_LT(strikeBox.left, plainBox.left + 1);
}

TEST(GdiText, MissingGlyphsHugeSizesAndBadHandlesDoNotCrash)
{
    Canvas canvas(100, 100);
    canvas.useFont(fontOf(5000, L"Tahoma"));
    // The first value needs a 32-bit wchar_t, and 0xD800 is half of a surrogate pair, not a
    // character. The final 0 is left out of the length of 4 passed below.
    const wchar_t odd[] = { 0x10FFFF, 0xD800, 0x0007, 0x4E2D, 0 };
    SIZE size {};
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, odd, 4, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, odd, 4, nullptr));

    // The address of a local is readable memory but was never handed out as a handle, so each call
    // has to recognise that and fail.
    int bogus = 0;
    EXPECT_FALSE(DeleteObject(&bogus));
    EXPECT_EQ(SelectObject(canvas.dc, &bogus), nullptr);
    EXPECT_FALSE(GetTextExtentPoint32W(reinterpret_cast<HDC>(&bogus), L"a", 1, &size));
    // Stock objects belong to the system: the deletion is refused and the brush can still be
    // obtained afterwards.
    EXPECT_FALSE(DeleteObject(GetStockObject(NULL_BRUSH)));
    EXPECT_NE(GetStockObject(NULL_BRUSH), nullptr);
    // A font deleted while selected loses its handle but keeps drawing until it is deselected.
    LOGFONTW small = fontOf(20, L"Tahoma");
    // Created without useFont, because the canvas already owns the huge font and this one is
    // deleted in the middle of the test.
    HFONT font = CreateFontIndirectW(&small);
    HGDIOBJ previous = SelectObject(canvas.dc, font);
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    // A height of 20 proves that the deleted font is still the one in use, not a fallback or the
    // earlier font of 5000.
    EXPECT_TRUE(GetTextExtentPoint32W(canvas.dc, L"abc", 3, &size));
    EXPECT_EQ(size.cy, 20);
    // SelectObject normally returns the object it replaces, but the deleted font has no handle
    // left to return. This also puts the font of the canvas back for its destructor.
    EXPECT_EQ(SelectObject(canvas.dc, previous), nullptr);

    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 10;
    info.bmiHeader.biHeight = 10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The same header with 16 bits per pixel is the form the canvas uses; 32 is refused.
    EXPECT_EQ(CreateDIBSection(canvas.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    info.bmiHeader.biBitCount = 16;
    // 1 << 20 is 1048576 pixels per row, which is refused for its size.
    info.bmiHeader.biWidth = 1 << 20;
    EXPECT_EQ(CreateDIBSection(canvas.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    // Neither failed call may store a pointer.
    EXPECT_EQ(bits, nullptr);
}

TEST(GdiText, ThreadsMeasureAndDrawAtTheSameTime)
{
    const std::wstring text = L"The quick brown fox jumps";
    // Each call builds and frees its own context, bitmap and font, so the threads share no handles
    // and only what lies behind the GDI calls is under test. The number of white pixels stands for
    // the whole drawing when results are compared.
    auto draw = [&](LONG height, bool bold) {
        Canvas canvas(400, 40);
        canvas.useFont(fontOf(height, L"Tahoma", bold));
        SetBkMode(canvas.dc, TRANSPARENT);
        SetTextColor(canvas.dc, 0xFFFFFF);
        ExtTextOutW(canvas.dc, 0, 0, 0, nullptr, text.c_str(), static_cast<UINT>(text.size()), nullptr);
        return canvas.count(0x7FFF);
    };
    std::vector<int> expected;
    // Filled before any thread starts and only read afterwards, so it needs no lock. Heights run
    // from 14 to 21, and the odd indexes are bold.
    for (int i = 0; i < 8; ++i) expected.push_back(draw(14 + i, i % 2 == 1));
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write to the same element.
    std::vector<int> mismatches(8, 0);
    // Each thread starts at its own offset, so different fonts are in use at the same moment.
    // Thread 3 begins with index 3, which is height 17 in bold, and wraps round after index 7.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // Twenty rounds of eight fonts make 160 drawings per thread.
            for (int round = 0; round < 20; ++round)
                for (int i = 0; i < 8; ++i)
                    if (draw(14 + (i + t) % 8, (i + t) % 8 % 2 == 1) != expected[(i + t) % 8]) ++mismatches[t];
        });
    // The counters may be read only after all threads have ended.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
