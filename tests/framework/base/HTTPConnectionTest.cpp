// The HTTP client against a loopback HTTP server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "framework/base/HTTPConnection.h"
#include "support/LoopbackHttpServer.h"

namespace {

using velmora::test::HttpHeaderList;
using velmora::test::HttpReply;
using velmora::test::LoopbackHttpServer;

// Widens the URL byte by byte, so it must be ASCII. The result of open is ignored because send
// answers a refused open with a response of status -1. The caller owns the response, which
// outlives the connection.
std::unique_ptr<HTTPResponse> fetch(const std::string& url)
{
    HTTPConnection connection;
    connection.open(std::wstring(url.begin(), url.end()), 0);
    return std::unique_ptr<HTTPResponse>(connection.send());
}

// Built from the length and not from the ending NUL, so a body with zero bytes inside is compared
// whole.
std::string bodyOf(const HTTPResponse& response)
{
    return std::string(reinterpret_cast<const char*>(response.getBody()), response.getBodyLength());
}

// The answer of a failed request: nothing but status -1.
void expectFailure(const HTTPResponse& response)
{
    EXPECT_EQ(response.getStatusCode(), -1);
    EXPECT_EQ(response.getBodyLength(), 0u);
    EXPECT_EQ(response.getBody()[0], 0);
    EXPECT_EQ(response.getHeader(L"Content-Length"), L"");
}

// The null handle names no single connection, so call this before fetch, which makes its own. A
// failed ASSERT leaves only this function; the calling test goes on.
void setProcessTimeout(DWORD option, DWORD milliseconds)
{
    ASSERT_TRUE(InternetSetOptionW(nullptr, option, &milliseconds, sizeof milliseconds));
}

// Repeats the 23 letters A to W. Since 23 shares no factor with a power of two, a block that is
// lost or swapped shifts the pattern and shows up: index 1024 holds 'M', not 'A'.
std::string patternBody(std::size_t size)
{
    std::string body(size, '\0');
    for (std::size_t index = 0; index < size; ++index) body[index] = static_cast<char>('A' + index % 23);
    return body;
}

// Googletest builds a new fixture for each test, so every test has its own server and its request
// counts start at zero.
class HTTPConnectionTest : public ::testing::Test {
protected:
    LoopbackHttpServer m_server;
};

TEST_F(HTTPConnectionTest, GetCarriesTheAgentAndA200ComesBackWithHeadersAndBody)
{
    m_server.on("/data", { 200,
        { { "Content-Type", "text/plain; charset=utf-8" }, { "X-Twice", "first" }, { "X-Twice", "second" },
            { "X-Padded", "   value with spaces   " } },
        "payload \xc3\xbc" });
    auto response = fetch(m_server.url("/data?x=1&y=%20"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(bodyOf(*response), "payload \xc3\xbc");
    EXPECT_EQ(response->getBodyText(), L"payload \u00fc");
    EXPECT_EQ(response->getHeader(L"Content-Type"), L"text/plain; charset=utf-8");
    EXPECT_EQ(response->getHeader(L"X-Twice"), L"first");
    EXPECT_EQ(response->getHeader(L"X-Padded"), L"value with spaces");
    // The length counts bytes: eight for "payload " and two for the UTF-8 umlaut, though the text
    // has nine characters.
    EXPECT_EQ(response->getHeader(L"Content-Length"), L"10");

    auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The query reaches the server as written; %20 is neither decoded nor escaped a second time.
    EXPECT_EQ(requests[0].target, "/data?x=1&y=%20");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"), "WinInetGet/0.1");
}

// HTTP itself ignores the case of header names, but this lookup does not: a caller has to spell
// the name as the server sent it.
TEST_F(HTTPConnectionTest, HeaderNamesMatchExactly)
{
    m_server.on("/lower", { 200, { { "content-type", "image/png" } }, "x" });
    auto response = fetch(m_server.url("/lower"));
    EXPECT_EQ(response->getHeader(L"Content-Type"), L"");
    EXPECT_EQ(response->getHeader(L"content-type"), L"image/png");
}

// An answer with an error status is still an answer, so its body is kept. Status -1 is for
// requests that got no usable answer.
TEST_F(HTTPConnectionTest, ErrorStatusesComeBackAsTheyAre)
{
    for (int status : { 404, 500 }) {
        m_server.on("/error", { status, {}, "error page" });
        auto response = fetch(m_server.url("/error"));
        EXPECT_EQ(response->getStatusCode(), status);
        EXPECT_EQ(bodyOf(*response), "error page");
    }
}

class HTTPBodyTest : public HTTPConnectionTest, public ::testing::WithParamInterface<HttpReply::Framing> { };

TEST_P(HTTPBodyTest, BodyArrivesWholeWhateverItsFraming)
{
    // 307207 bytes, an odd size that does not end on a round block boundary, so the last read is a
    // short one.
    std::string body = patternBody(300 * 1024 + 7);
    body[1000] = '\0';
    HttpReply reply { 200, {}, body };
    reply.framing = GetParam();
    m_server.on("/body", reply);
    auto response = fetch(m_server.url("/body"));
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(response->getBodyLength(), body.size());
    EXPECT_TRUE(bodyOf(*response) == body);
    // One zero byte follows the body and is not part of its length.
    EXPECT_EQ(response->getBody()[body.size()], 0);
    // The text stops at the first NUL byte; the bytes do not.
    EXPECT_EQ(response->getBodyText().size(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Framings, HTTPBodyTest,
    ::testing::Values(HttpReply::Framing::ContentLength, HttpReply::Framing::Chunked, HttpReply::Framing::Close),
    [](const auto& info) { return velmora::test::framingName(info.param); });

// The three Location values take different forms: a full URL, a path with a query, and a host
// without a scheme. Each must be resolved against the address that sent it.
TEST_F(HTTPConnectionTest, RedirectChainIsFollowedAndOnlyTheLastAnswerReturned)
{
    m_server.redirect("/first", m_server.url("/second"), 301);
    m_server.redirect("/second", "/third?step=3", 302);
    m_server.redirect("/third", "//127.0.0.1:" + std::to_string(m_server.port()) + "/final", 307);
    m_server.on("/final", { 200, { { "X-Final", "yes" } }, "arrived" });
    auto response = fetch(m_server.url("/first"));
    EXPECT_EQ(response->getStatusCode(), 200);
    EXPECT_EQ(bodyOf(*response), "arrived");
    EXPECT_EQ(response->getHeader(L"X-Final"), L"yes");
    // Headers of the redirects on the way must not mix with those of the last answer.
    EXPECT_EQ(response->getHeader(L"Location"), L"");
    for (const char* path : { "/first", "/second", "/third", "/final" }) {
        EXPECT_EQ(m_server.requestCount(path), 1u) << path;
    }
    EXPECT_EQ(m_server.requests()[2].target, "/third?step=3");
}

TEST_F(HTTPConnectionTest, RedirectLoopEndsWithTheLastRedirectAfterTheLimit)
{
    m_server.redirect("/loop", "/loop");
    auto response = fetch(m_server.url("/loop"));
    EXPECT_EQ(response->getStatusCode(), 302);
    EXPECT_EQ(response->getHeader(L"Location"), L"/loop");
    // The first request plus one for each redirect followed. The next redirect is not followed but
    // handed to the caller as it came.
    EXPECT_EQ(m_server.requestCount("/loop"), static_cast<std::size_t>(HTTPConnection::MaximumRedirects + 1));
}

// The ftp address cannot be requested, so the status is -1, but the Location stays readable so
// that the caller can see where the redirect led.
TEST_F(HTTPConnectionTest, RedirectThatCannotBeOpenedKeepsItsLocation)
{
    m_server.redirect("/away", "ftp://elsewhere/file");
    auto response = fetch(m_server.url("/away"));
    EXPECT_EQ(response->getStatusCode(), -1);
    EXPECT_EQ(response->getHeader(L"Location"), L"ftp://elsewhere/file");
    EXPECT_EQ(response->getBodyLength(), 0u);
}

// An expected status of -1 means that the body is refused.
struct BodyLimitCase {
    const char* name;
    HttpReply reply;
    int expectedStatus;
};

// Googletest finds this by argument lookup and prints the name; without it a failure would show
// the raw bytes of the struct.
void PrintTo(const BodyLimitCase& limit, std::ostream* out)
{
    *out << limit.name;
}

class HTTPBodyLimitTest : public HTTPConnectionTest, public ::testing::WithParamInterface<BodyLimitCase> { };

TEST_P(HTTPBodyLimitTest, BodiesBeyondTheLimitAreRefused)
{
    const BodyLimitCase& limit = GetParam();
    m_server.on("/sized", limit.reply);
    auto response = fetch(m_server.url("/sized"));
    // A body beyond the limit gives the same empty answer as a failed connection, not one cut at
    // the limit.
    if (limit.expectedStatus == -1) {
        expectFailure(*response);
        return;
    }
    EXPECT_EQ(response->getStatusCode(), limit.expectedStatus);
    EXPECT_EQ(response->getBodyLength(), limit.reply.body.size());
}

HttpReply sizedReply(std::int64_t size, HttpReply::Framing framing, HttpHeaderList headers = {})
{
    HttpReply reply { 200, std::move(headers), patternBody(static_cast<std::size_t>(size)) };
    reply.framing = framing;
    return reply;
}

constexpr std::int64_t Limit = HTTPConnection::MaximumBodyLength;

// The limit itself is still allowed and one byte more is not. The chunked and the close-framed
// body announce no length, so they can only be refused while they are read. The last case sends
// just 10 bytes: only its announced number, too large for 32 bits, is beyond the limit.
INSTANTIATE_TEST_SUITE_P(Limits, HTTPBodyLimitTest,
    ::testing::Values(BodyLimitCase { "ExactlyTheLimit", sizedReply(Limit, HttpReply::Framing::ContentLength), 200 },
        BodyLimitCase { "AnnouncedBeyond", sizedReply(Limit + 1, HttpReply::Framing::ContentLength), -1 },
        BodyLimitCase { "ChunkedBeyond", sizedReply(Limit + 1, HttpReply::Framing::Chunked), -1 },
        BodyLimitCase { "UnannouncedBeyond", sizedReply(Limit + 1, HttpReply::Framing::Close), -1 },
        BodyLimitCase { "HugeAnnouncement",
            sizedReply(10, HttpReply::Framing::Close, { { "Content-Length", "99999999999999" } }), -1 }),
    [](const auto& info) { return std::string(info.param.name); });

struct TransferFailureCase {
    const char* name;
    HttpReply reply;
};

void PrintTo(const TransferFailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class HTTPTransferFailureTest : public HTTPConnectionTest, public ::testing::WithParamInterface<TransferFailureCase> {
};

// A failed transfer never hands out what arrived before the failure.
TEST_P(HTTPTransferFailureTest, FailedTransferGivesNoHalfBody)
{
    // Ends the two stalled cases after 300 ms; the closed one fails without it. It has to be set
    // before the request starts.
    setProcessTimeout(INTERNET_OPTION_RECEIVE_TIMEOUT, 300);
    m_server.on("/failing", GetParam().reply);
    expectFailure(*fetch(m_server.url("/failing")));
}

// The server counts its cut from the first byte of the answer, so the head is added. The text
// below must match what the server sends: it is 60 bytes long, so 2500 body bytes put the cut at
// 2560, halfway through the body.
HttpReply cutAfterBodyBytes(std::size_t bodyBytes, bool stall)
{
    HttpReply reply { 200, {}, patternBody(5000) };
    std::size_t head = std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n").size();
    (stall ? reply.stallAfter : reply.closeAfter) = head + bodyBytes;
    return reply;
}

// A limit of 0 stalls before even the status line is sent.
HttpReply stallBeforeAnswer()
{
    HttpReply reply;
    reply.stallAfter = 0;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(Failures, HTTPTransferFailureTest,
    ::testing::Values(TransferFailureCase { "StallBeforeTheAnswer", stallBeforeAnswer() },
        TransferFailureCase { "StallInTheBody", cutAfterBodyBytes(2500, true) },
        TransferFailureCase { "ClosedInTheBody", cutAfterBodyBytes(2500, false) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HTTPConnectionRefusedTest, RefusedConnectionGivesStatusMinusOne)
{
    // Bound and never listening: connections to it are refused.
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still 0 here, so the system picks a free one, which getsockname then reads back.
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // The socket stays open during the request so that no other program can take the port and
    // answer.
    auto response = fetch("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    ::close(socket);
    expectFailure(*response);
    EXPECT_EQ(response->getHeader(L"Location"), L"");
}

TEST_F(HTTPConnectionTest, SchemeIsReadWithoutRegardToCase)
{
    m_server.on("/plain", { 200, {}, "plain" });
    std::string address = "127.0.0.1:" + std::to_string(m_server.port());
    EXPECT_EQ(bodyOf(*fetch("HTTP://" + address + "/plain")), "plain");
    // "HTTPS" asks for TLS, which this plain server never answers: the handshake is cut by the connect time-out.
    setProcessTimeout(INTERNET_OPTION_CONNECT_TIMEOUT, 500);
    expectFailure(*fetch("HTTPS://" + address + "/plain"));
    // Only the plain request arrived; the TLS attempt never became a request for the path.
    EXPECT_EQ(m_server.requestCount("/plain"), 1u);
}

TEST(HTTPConnectionOpenTest, UrlsThatCannotBeRequestedAreRefusedAtOpen)
{
    // In turn: no scheme, a port that is not a number, two schemes other than HTTP, an empty host,
    // and a user name before the host.
    for (const wchar_t* url : { L"no colon here", L"http://host:port/", L"ftp://127.0.0.1/file", L"file:///etc/hosts",
             L"http:///path", L"http://user@127.0.0.1/" }) {
        HTTPConnection connection;
        EXPECT_FALSE(connection.open(url, 0)) << url;
        // Sending after a refused open must still give a response object, because fetch and its
        // callers use the result without a null check.
        std::unique_ptr<HTTPResponse> response(connection.send());
        expectFailure(*response);
    }
}

}  // namespace
