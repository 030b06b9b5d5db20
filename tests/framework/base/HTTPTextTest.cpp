// The HTTP client's URL parsing, response and text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "framework/base/HTTPResponse.h"
#include "framework/base/TextHelpers.h"
#include "framework/base/Url.h"

namespace {

// A port of -1 means that the URL names none, which differs from an explicit 0. The parts are left
// empty in cases that do not parse, since they are not compared.
struct UrlCase {
    const wchar_t* text;
    bool parses;
    const wchar_t* scheme;
    const wchar_t* host;
    const wchar_t* path;
    std::int32_t port;
};

// The scheme comes back in lower case while the host keeps its spelling. Port 65536 is one past
// the largest 16-bit number and fails the whole parse, as an empty or negative port does.
TEST(UrlTest, PartsAreTakenApart)
{
    const UrlCase cases[] = {
        { L"http://example.com:8080/path/to?q=1&b=2", true, L"http", L"example.com", L"/path/to?q=1&b=2", 8080 },
        { L"HTTPS://Example.com", true, L"https", L"Example.com", L"", -1 },
        { L"http://host/a:b", true, L"http", L"host", L"/a:b", -1 },
        { L"http://host:0/", true, L"http", L"host", L"/", 0 },
        // A "//" further on is part of the path, not the start of the host.
        { L"http:host/a//b", true, L"http", L"host", L"/a//b", -1 },
        { L"no colon", false, L"", L"", L"", -1 },
        { L"http://host:abc/", false, L"", L"", L"", -1 },
        { L"http://host:/", false, L"", L"", L"", -1 },
        { L"http://host:-1/", false, L"", L"", L"", -1 },
        { L"http://host:65536/", false, L"", L"", L"", -1 },
    };
    for (const UrlCase& expected : cases) {
        Url url;
        ASSERT_EQ(url.parse(expected.text), expected.parses) << expected.text;
        if (!expected.parses) continue;
        EXPECT_EQ(url.getText(), expected.text);
        EXPECT_EQ(url.getScheme(), expected.scheme) << expected.text;
        EXPECT_EQ(url.getHost(), expected.host) << expected.text;
        EXPECT_EQ(url.getPath(), expected.path) << expected.text;
        EXPECT_EQ(url.getPort(), expected.port) << expected.text;
    }
}

TEST(HTTPResponseTest, BodyIsKeptWholeAndEndedByANulTheLengthDoesNotCount)
{
    HTTPResponse empty;
    EXPECT_EQ(empty.getStatusCode(), -1);
    EXPECT_EQ(empty.getBodyLength(), 0u);
    // Even an empty response gives a readable pointer, so callers need no null check before they
    // read the body.
    ASSERT_NE(empty.getBody(), nullptr);
    EXPECT_EQ(empty.getBodyText(), L"");

    HTTPResponse response;
    const char bytes[] = "gr\xc3\xbc\xc3\x9f\0tail";
    // The sizeof includes the literal's own ending NUL; one less leaves 11 bytes, with a zero in
    // the middle. The length counts all 11, but the text ends at that zero after four characters.
    response.setBody(std::vector<BYTE>(bytes, bytes + sizeof bytes - 1));
    EXPECT_EQ(response.getBodyLength(), sizeof bytes - 1);
    EXPECT_EQ(response.getBody()[sizeof bytes - 1], 0);
    EXPECT_EQ(std::memcmp(response.getBody(), bytes, sizeof bytes - 1), 0);
    EXPECT_EQ(response.getBodyText(), L"gr\u00fc\u00df");

    response.addHeader(L"Content-Type", L"image/png");
    response.addHeader(L"Content-Type", L"text/html");
    // A repeated header is not joined or replaced: the first value wins.
    EXPECT_EQ(response.getHeader(L"Content-Type"), L"image/png");
    EXPECT_EQ(response.getHeader(L"content-type"), L"");
}

// Tabs are kept, and a tab at either end also protects the spaces behind it: the second case comes
// back unchanged.
TEST(TextHelpersTest, TrimmingTakesOnlySpaces)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        { L"  a b  ", L"a b" },
        { L"\ta \t", L"\ta \t" },
        { L"    ", L"" },
        { L"", L"" },
        { L"x", L"x" },
    };
    for (const auto& [text, trimmed] : cases) EXPECT_EQ(trimWhitespace(text), trimmed) << text;
}

TEST(TextHelpersTest, CaseNumbersAndUtf8)
{
    // Letters outside ASCII are lowered too, such as the Greek delta; the sharp s is already lower
    // case.
    EXPECT_EQ(toLowerCopy(L"\u00c4BC Stra\u00dfe \u0394"), L"\u00e4bc stra\u00dfe \u03b4");
    EXPECT_EQ(intToWString(0), L"0");
    // The smallest value has no positive counterpart in 64 bits, so a conversion that simply
    // negates it would overflow.
    EXPECT_EQ(intToWString(std::numeric_limits<std::int64_t>::min()), L"-9223372036854775808");
    EXPECT_EQ(intToWString(std::numeric_limits<std::int64_t>::max()), L"9223372036854775807");
    EXPECT_EQ(multiByteToWide("gr\xc3\xbc\xc3\x9f \xe2\x82\xac"), L"gr\u00fc\u00df \u20ac");
    // Bytes that are not UTF-8 read as Windows-1252.
    EXPECT_EQ(multiByteToWide("gr\xfc\xdf"), L"gr\u00fc\u00df");
}

}  // namespace
