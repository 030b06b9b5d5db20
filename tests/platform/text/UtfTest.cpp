#include <gtest/gtest.h>

#include "platform/utf.h"

using namespace velmora::platform;

TEST(Utf, RoundTripsAcrossPlanes)
{
    std::wstring text = L"Gr\u00fc\u00dfe \u20ac \U0001F697";
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    EXPECT_EQ(fromUtf16Le(toUtf16Le(text)), text);
    EXPECT_EQ(toUtf16Le(L"\U0001F697").size(), 4u);
}

TEST(Utf, InvalidUtf8FallsBackToWindows1252)
{
    // "caf\xe9 \x80" is Latin text written by another system.
    EXPECT_EQ(fromUtf8("caf\xe9 \x80"), L"caf\u00e9 \u20ac");
    EXPECT_EQ(fromUtf8("\xc0\xaf"), L"\u00c0\u00af");  // an overlong form is not UTF-8
    EXPECT_EQ(toWindows1252(L"\u20ac\u00e9\u4e2d"), "\x80\xe9?");
}
