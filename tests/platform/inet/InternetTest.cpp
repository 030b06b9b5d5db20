// The Internet functions against a loopback HTTP server (and a TLS server with a certificate nobody trusts).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "support/LoopbackHttpServer.h"
#include "support/TempDevice.h"
#include "platform/kernel.h"
#include "platform/utf.h"
#include "platform/wininet.h"

// posix_spawn takes the child's environment from here; POSIX leaves the declaration to the
// program.
extern char** environ;

namespace {

using velmora::platform::fromUtf8;
using velmora::test::HttpReply;
using velmora::test::LoopbackHttpServer;

// The first test compares the User-Agent header with this text written out again, so both must
// change together.
constexpr const wchar_t* Agent = L"InternetTest/1.0";

// Session, connection and request of one GET, closed in reverse order.
struct OpenRequest {
    HINTERNET session = nullptr;
    HINTERNET connection = nullptr;
    HINTERNET request = nullptr;

    // Opens the handles without sending; the tests send for themselves. No step throws: a failed
    // one leaves its handle null, and the test finds out through its own checks.
    OpenRequest(std::uint16_t port, const std::wstring& path, DWORD flags = INTERNET_FLAG_RELOAD)
    {
        session = InternetOpenW(Agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        connection = InternetConnectW(session, L"127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
        request = HttpOpenRequestW(connection, L"GET", path.c_str(), nullptr, nullptr, nullptr, flags, 0);
    }
    ~OpenRequest()
    {
        for (HINTERNET handle : { request, connection, session }) {
            // A handle is null if opening it failed, or if the test closed it and cleared the
            // field.
            if (handle) InternetCloseHandle(handle);
        }
    }
    // A copy would close the same three handles a second time.
    OpenRequest(const OpenRequest&) = delete;
    OpenRequest& operator=(const OpenRequest&) = delete;
};

std::wstring query(HINTERNET request, DWORD level, const std::wstring& name = {})
{
    // The buffer carries data both ways: a custom query reads the header's name from it and then
    // writes the value over it. The name gets room for its terminator, and the buffer never has
    // fewer than 1024 characters.
    std::vector<wchar_t> buffer(name.begin(), name.end());
    buffer.resize(std::max<std::size_t>(buffer.size() + 1, 1024));
    // The size is counted in bytes both going in and coming out, hence the conversions.
    DWORD size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
    if (!HttpQueryInfoW(request, level, buffer.data(), &size, nullptr)) {
        // The error number becomes part of the text, so a test can compare it like a value and a
        // mismatch shows it.
        return L"<error " + std::to_wstring(GetLastError()) + L">";
    }
    // On success the size leaves out the terminator: a status of 200 gives three characters.
    return std::wstring(buffer.data(), size / sizeof(wchar_t));
}

// The whole body; a failed read ends it with "<error N>".
std::string readAll(HINTERNET request)
{
    std::string body;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!InternetReadFile(request, buffer, sizeof buffer, &got)) {
            // What was read before the failure is kept, so that a test can check both the partial
            // body and the error.
            return body + "<error " + std::to_string(GetLastError()) + ">";
        }
        // A successful read of zero bytes is the end of the body; a short read is not.
        if (got == 0) return body;
        body.append(buffer, got);
    }
}

std::string patternBody(std::size_t size)
{
    std::string body(size, '\0');
    // Steps of 7 visit all 26 letters before repeating: a, h, o, v, c and so on. A lost or
    // repeated block of 65536 bytes shows, because 65536 leaves 16 when divided by 26 and the
    // letters after it no longer fit.
    for (std::size_t index = 0; index < size; ++index) body[index] = static_cast<char>('a' + index * 7 % 26);
    return body;
}

void setProcessReceiveTimeout(DWORD milliseconds)
{
    // The null handle sets the default of the process. Handles take it over when they are made, so
    // this has to be called before the OpenRequest it is meant for.
    ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &milliseconds, sizeof milliseconds));
}

class InternetTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture object for each test, so each has its own server and its own
    // record of requests.
    LoopbackHttpServer m_server;
};

TEST_F(InternetTest, GetGoesOutAsHttp11WithTheAgentAndTheAnswerReadsBack)
{
    m_server.on("/hello", { 200, { { "X-Extra", "  spaced  " }, { "content-type", "text/plain" } }, "hello body" });
    OpenRequest open(m_server.port(), L"/hello?q=1&r=two");
    ASSERT_NE(open.request, nullptr);
    // Sending and waiting for the answer are separate steps here; the header queries below need
    // both to be done.
    ASSERT_TRUE(HttpSendRequestExW(open.request, nullptr, nullptr, 0, 0)) << GetLastError();
    ASSERT_TRUE(HttpEndRequestW(open.request, nullptr, 0, 0)) << GetLastError();

    EXPECT_EQ(query(open.request, HTTP_QUERY_STATUS_CODE), L"200");
    EXPECT_EQ(query(open.request, HTTP_QUERY_STATUS_TEXT), L"OK");
    EXPECT_EQ(query(open.request, HTTP_QUERY_CONTENT_TYPE), L"text/plain");
    EXPECT_EQ(query(open.request, HTTP_QUERY_CONTENT_LENGTH), L"10");
    std::wstring raw = query(open.request, HTTP_QUERY_RAW_HEADERS_CRLF);
    EXPECT_TRUE(raw.starts_with(L"HTTP/1.1 200 OK\r\n")) << raw;
    // Names keep their case and lines come as received.
    EXPECT_NE(raw.find(L"\r\ncontent-type: text/plain\r\n"), std::wstring::npos) << raw;
    // Three spaces in front: the one after the colon and the two that belong to the value. The two
    // behind it stay as well.
    EXPECT_NE(raw.find(L"\r\nX-Extra:   spaced  \r\n"), std::wstring::npos) << raw;
    EXPECT_TRUE(raw.ends_with(L"\r\n\r\n")) << raw;
    EXPECT_EQ(readAll(open.request), "hello body");

    auto requests = m_server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/hello?q=1&r=two");
    EXPECT_EQ(requests[0].version, "HTTP/1.1");
    EXPECT_EQ(requests[0].header("User-Agent"), "InternetTest/1.0");
    EXPECT_EQ(requests[0].header("Host"), "127.0.0.1:" + std::to_string(m_server.port()));
}

TEST_F(InternetTest, PathCharactersThatCannotTravelArePercentEncoded)
{
    // The path lacks its leading slash, which is added. The two letters outside ASCII travel as
    // the percent-encoded bytes of their UTF-8 form, while the existing %41 is left alone and not
    // encoded twice.
    OpenRequest open(m_server.port(), L"a b/\u00fc\u20ac?x=%41|");
    ASSERT_TRUE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0)) << GetLastError();
    ASSERT_EQ(m_server.requests().size(), 1u);
    EXPECT_EQ(m_server.requests()[0].target, "/a%20b/%C3%BC%E2%82%AC?x=%41%7C");
}

TEST_F(InternetTest, HeaderQueriesFollowTheBufferProtocol)
{
    m_server.on("/h", { 200, { { "Set-Thing", "first" }, { "set-thing", "second" } }, "" });
    OpenRequest open(m_server.port(), L"/h");
    ASSERT_TRUE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0));

    // Without a buffer the call fails but reports the bytes needed, terminator included: 4
    // characters for "200". With exactly that room it succeeds and reports 3, the length without
    // the terminator.
    DWORD size = 0;
    EXPECT_FALSE(HttpQueryInfoW(open.request, HTTP_QUERY_STATUS_CODE, nullptr, &size, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 4 * sizeof(wchar_t));
    wchar_t exact[4];
    EXPECT_TRUE(HttpQueryInfoW(open.request, HTTP_QUERY_STATUS_CODE, exact, &size, nullptr));
    EXPECT_EQ(size, 3 * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(exact), L"200");

    // Custom names match without regard to case; the index walks the headers of that name.
    DWORD index = 0;
    std::wstring values;
    for (int round = 0; round < 3; ++round) {
        // Name and size are set again in each round, as the answer overwrites both. The index is
        // left to the call, going from 0 to 1 to 2; the third round finds no further header and
        // leaves it at 2.
        wchar_t buffer[64] = L"SET-THING";
        size = sizeof buffer;
        if (!HttpQueryInfoW(open.request, HTTP_QUERY_CUSTOM, buffer, &size, &index)) {
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_HTTP_HEADER_NOT_FOUND));
            break;
        }
        values += std::wstring(buffer) + L";";
    }
    EXPECT_EQ(values, L"first;second;");
    EXPECT_EQ(index, 2u);

    // A known header that the answer lacks and a query level that does not exist give different
    // errors.
    EXPECT_EQ(query(open.request, HTTP_QUERY_LOCATION), L"<error 12150>");
    EXPECT_EQ(query(open.request, 9999), L"<error 12154>");
    EXPECT_FALSE(HttpQueryInfoW(open.request, HTTP_QUERY_STATUS_CODE, exact, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(InternetTest, RedirectsAreHandedToTheCallerNotFollowed)
{
    m_server.redirect("/from", "/to");
    // The target exists, so a followed redirect would show as status 200, as a body and in the
    // request count.
    m_server.on("/to", { 200, {}, "never" });
    OpenRequest open(m_server.port(), L"/from", 0);
    ASSERT_TRUE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(query(open.request, HTTP_QUERY_STATUS_CODE), L"302");
    EXPECT_EQ(query(open.request, HTTP_QUERY_LOCATION), L"/to");
    EXPECT_EQ(readAll(open.request), "");
    EXPECT_EQ(m_server.requestCount("/to"), 0u);
}

class InternetBodyTest : public InternetTest, public ::testing::WithParamInterface<HttpReply::Framing> { };

// A large body is never held whole: what is available at once stays far below its size.
TEST_P(InternetBodyTest, LargeBodyPassesThroughABoundedBuffer)
{
    // 64 full buffers of readAll and 123 bytes more, so the body does not end on a buffer
    // boundary.
    std::string body = patternBody(4 * 1024 * 1024 + 123);
    HttpReply reply { 200, {}, body };
    reply.framing = GetParam();
    m_server.on("/big", reply);
    OpenRequest open(m_server.port(), L"/big");
    ASSERT_TRUE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0));

    DWORD available = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(open.request, &available, 0, 0));
    EXPECT_GT(available, 0u);
    EXPECT_LT(available, 1024u * 1024u);
    std::string read = readAll(open.request);
    EXPECT_EQ(read.size(), body.size());
    // Compared as a plain condition, so that a failure does not print megabytes of text.
    EXPECT_TRUE(read == body);
    // Starts at 1, so the zero expected below must have been written by the call. Reading past the
    // end keeps succeeding with nothing.
    DWORD got = 1;
    char byte;
    EXPECT_TRUE(InternetReadFile(open.request, &byte, 1, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(InternetQueryDataAvailable(open.request, &available, 0, 0));
    EXPECT_EQ(available, 0u);
}

// The end of the body is known in a different way for each framing: by a length, by a last chunk,
// or by the connection closing.
INSTANTIATE_TEST_SUITE_P(Framings, InternetBodyTest,
    ::testing::Values(HttpReply::Framing::ContentLength, HttpReply::Framing::Chunked, HttpReply::Framing::Close),
    [](const auto& info) { return velmora::test::framingName(info.param); });

// A port that refuses: bound, never listening.
struct RefusingPort {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::uint16_t port = 0;

    RefusingPort()
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address has port 0, so the system picks a free one, and getsockname tells which. If
        // either call fails the port stays 0, which the test checks.
        if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    // The socket stays bound until here, which keeps the port from being given to someone who
    // would listen on it.
    ~RefusingPort() { ::close(socket); }
};

struct FailureCase {
    const char* name;
    HttpReply reply;
    // The call that fails: 0 sending, 1 waiting for the head, 2 reading the body.
    int failingStep;
    DWORD error;
    // Bytes of the body read before the failure.
    std::size_t bodyBefore;
};

void PrintTo(const FailureCase& failure, std::ostream* out)
{
    *out << failure.name;
}

class InternetFailureTest : public InternetTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(InternetFailureTest, FailureEndsTheRequestWithItsError)
{
    const FailureCase& failure = GetParam();
    // Long enough for an answer over loopback, short enough that the stalling cases end soon. It
    // must be set before the handles are opened.
    setProcessReceiveTimeout(300);
    m_server.on("/f", failure.reply);
    OpenRequest open(m_server.port(), L"/f");

    BOOL sent = HttpSendRequestExW(open.request, nullptr, nullptr, 0, 0);
    // Sending succeeds in all cases, even when the server never answers; the failure shows in a
    // later call.
    ASSERT_EQ(sent, TRUE) << GetLastError();
    BOOL ended = HttpEndRequestW(open.request, nullptr, 0, 0);
    // Taken at once, before another call can replace the thread's last error.
    DWORD error = GetLastError();
    if (failure.failingStep == 1) {
        EXPECT_FALSE(ended);
        EXPECT_EQ(error, failure.error);
        return;
    }
    ASSERT_TRUE(ended) << error;
    std::string body = readAll(open.request);
    // The bytes that arrived before the failure must still be delivered: a stall after four bytes
    // of the body reads as "0123" followed by the error.
    EXPECT_EQ(body, failure.reply.body.substr(0, failure.bodyBefore) + "<error " + std::to_string(failure.error) + ">");
}

// The count starts at the first byte of the answer, head included, so 0 means that nothing is sent
// at all.
HttpReply stalledAfter(std::size_t bytes, std::string body = "0123456789")
{
    HttpReply reply { 200, {}, std::move(body) };
    reply.stallAfter = bytes;
    return reply;
}

HttpReply closedAfter(std::size_t bytes, std::string body = "0123456789")
{
    HttpReply reply { 200, {}, std::move(body) };
    reply.closeAfter = bytes;
    return reply;
}

std::size_t headSize()
{
    // Has to match the head the server writes for a ten-byte body, byte for byte. It is 58 bytes
    // long, so headSize() + 4 stops after 62, four bytes into the body.
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\n").size();
}

// A stall gives a time-out wherever it happens. A close gives an invalid answer if nothing was
// received, and an aborted connection once the body has begun.
INSTANTIATE_TEST_SUITE_P(Failures, InternetFailureTest,
    ::testing::Values(FailureCase { "StallBeforeTheHead", stalledAfter(0), 1, ERROR_INTERNET_TIMEOUT, 0 },
        FailureCase { "StallInTheHead", stalledAfter(20), 1, ERROR_INTERNET_TIMEOUT, 0 },
        FailureCase { "StallInTheBody", stalledAfter(headSize() + 4), 2, ERROR_INTERNET_TIMEOUT, 4 },
        FailureCase { "CloseWithoutAnswer", closedAfter(0), 1, ERROR_HTTP_INVALID_SERVER_RESPONSE, 0 },
        FailureCase { "CloseInTheBody", closedAfter(headSize() + 6), 2, ERROR_INTERNET_CONNECTION_ABORTED, 6 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InternetTest, RefusedConnectionFailsTheSend)
{
    RefusingPort refusing;
    ASSERT_NE(refusing.port, 0);
    OpenRequest open(refusing.port, L"/");
    EXPECT_FALSE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_CANNOT_CONNECT));
    DWORD available = 0;
    // The failed send left no answer to read, so the request is in the wrong state for this call.
    EXPECT_FALSE(InternetQueryDataAvailable(open.request, &available, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
}

// No timing is measured: with a one-minute time-out, only the close can end the wait before the test's limit.
TEST_F(InternetTest, ClosingTheRequestEndsAWaitInAnotherThread)
{
    setProcessReceiveTimeout(60000);
    m_server.on("/stall", stalledAfter(0));
    OpenRequest open(m_server.port(), L"/stall");
    // Starts as TRUE, so that only a send that returned failure can satisfy the check at the end.
    BOOL sent = TRUE;
    DWORD error = 0;
    std::thread sender([&] {
        sent = HttpSendRequestW(open.request, nullptr, 0, nullptr, 0);
        // The last error belongs to the thread that made the call, so it has to be read here and
        // not after the join.
        error = GetLastError();
    });
    // Closing must wait until the server holds the request; closed earlier, the handle might be
    // gone before the send had started to wait.
    ASSERT_TRUE(m_server.waitForStall(std::chrono::seconds(20)));
    EXPECT_TRUE(InternetCloseHandle(open.request));
    // Joining comes before sent and error are read, since the other thread writes them without a
    // lock.
    sender.join();
    // The test has closed this handle itself, so the destructor must skip it.
    open.request = nullptr;
    EXPECT_FALSE(sent);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INTERNET_OPERATION_CANCELLED));
}

// openssl s_server with a fresh self-signed certificate, on a port it picks.
class UntrustedTlsServer {
public:
    // If the certificate, the pipe or the process cannot be made, the port stays 0, which the test
    // checks before going on.
    explicit UntrustedTlsServer(const std::filesystem::path& folder)
    {
        std::string key = (folder / "key.pem").string();
        std::string certificate = (folder / "certificate.pem").string();
        // The key is written without a passphrase (-nodes), as nobody could type one in when the
        // server loads it.
        if (velmora::test::runProgram({ "/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                "/CN=127.0.0.1", "-days", "1", "-keyout", key, "-out", certificate })
            != 0) {
            return;
        }
        int output[2];
        // Both ends close on exec, so the child keeps only the copy that becomes its standard
        // output.
        if (::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        // Port 0 lets the system choose, and the server prints its choice. It serves a single
        // connection and then ends.
        std::vector<std::string> arguments { "/usr/bin/openssl", "s_server", "-accept", "127.0.0.1:0", "-cert",
            certificate, "-key", key, "-www", "-naccept", "1" };
        std::vector<char*> argv;
        // The pointers refer to the strings in arguments, which must not change before the spawn;
        // the list ends with a null pointer.
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        // With -1 neither readPort nor the destructor touches a process.
        if (posix_spawn(&m_process, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_process = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        // The parent's write end is closed before this; otherwise a server that died early would
        // never show as end of file.
        readPort(output[0]);
        ::close(output[0]);
    }
    ~UntrustedTlsServer()
    {
        // The server may already have ended after its one connection. Its process number stays
        // reserved until waitpid collects it, so the signal cannot reach another process.
        if (m_process <= 0) return;
        ::kill(m_process, SIGTERM);
        ::waitpid(m_process, nullptr, 0);
    }

    std::uint16_t port() const { return m_port; }

private:
    void readPort(int output)
    {
        std::string text;
        // The line can arrive in pieces, so reading goes on until a line break follows "ACCEPT".
        // While that word is missing the inner search returns npos, and the outer one then finds
        // nothing either.
        while (m_process > 0 && text.find('\n', text.find("ACCEPT")) == std::string::npos) {
            pollfd descriptor { output, POLLIN, 0 };
            char buffer[256];
            // Waits up to 20 seconds for each piece; a time-out or an error leaves the port at 0.
            if (::poll(&descriptor, 1, 20000) <= 0) return;
            ssize_t got = ::read(output, buffer, sizeof buffer);
            if (got <= 0) return;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        std::size_t accept = text.find("ACCEPT");
        if (accept == std::string::npos) return;
        std::string line = text.substr(accept, text.find('\n', accept) - accept);
        m_port = static_cast<std::uint16_t>(std::stoi(line.substr(line.rfind(':') + 1)));
    }

    pid_t m_process = -1;
    std::uint16_t m_port = 0;
};

TEST(InternetTlsTest, CertificateThatIsNotTrustedFailsTheSend)
{
    if (::access("/usr/bin/openssl", X_OK) != 0) GTEST_SKIP() << "no openssl program";
    // Declared before the server, so that the folder with the key and certificate outlives it.
    velmora::test::TempDevice folder;
    UntrustedTlsServer server(folder.root());
    ASSERT_NE(server.port(), 0);
    OpenRequest open(server.port(), L"/", INTERNET_FLAG_RELOAD | INTERNET_FLAG_SECURE);
    EXPECT_FALSE(HttpSendRequestW(open.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_CA));
}

TEST(InternetArgumentTest, BadArgumentsAndHandleStatesAreRefused)
{
    HINTERNET session = InternetOpenW(Agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(session, nullptr);
    // A host must be a bare name or address: spaces, a user, a path, a port or an unclosed bracket
    // are refused when the connection handle is made, before anything is sent.
    for (const wchar_t* host : { L"", L"a b", L"user@host", L"host/path", L"host:80", L"[::1" }) {
        EXPECT_EQ(InternetConnectW(session, host, 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr) << host;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_URL)) << host;
    }
    EXPECT_EQ(InternetConnectW(session, L"localhost", 80, nullptr, nullptr, 1, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(InternetOpenW(Agent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

    // The same address with its bracket closed is accepted, here with port 0.
    HINTERNET connection = InternetConnectW(session, L"[::1]", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(HttpOpenRequestW(connection, L"POST", L"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // Verb and path may both be null, while the POST above is refused.
    HINTERNET request = HttpOpenRequestW(connection, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);

    // The buffer and size are good, so the refusals below come from the state alone: the request
    // has not been sent and has no answer.
    DWORD size = 64;
    wchar_t buffer[16];
    EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, buffer, &size, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpEndRequestW(request, nullptr, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_STATE));
    EXPECT_FALSE(HttpSendRequestW(request, L"X-Extra: 1\r\n", static_cast<DWORD>(-1), nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    // A live handle of the wrong kind gives a different error from a closed one, which is tested
    // below.
    EXPECT_FALSE(HttpSendRequestW(session, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INCORRECT_HANDLE_TYPE));

    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    DWORD got = 0;
    // A closed handle is recognised by the other calls too, not just by a second close.
    EXPECT_FALSE(InternetReadFile(request, buffer, sizeof buffer, &got));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_TRUE(InternetCloseHandle(connection));
    EXPECT_TRUE(InternetCloseHandle(session));
}

TEST(InternetOptionTest, TimeoutsAreInheritedByHandlesMadeLaterAndBadValuesRefused)
{
    // Gives 0 if the query fails, which is none of the values expected below.
    auto timeoutOf = [](HINTERNET handle) {
        DWORD value = 0;
        DWORD size = sizeof value;
        return InternetQueryOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size) ? value : 0u;
    };
    DWORD processDefault = 1234;
    ASSERT_TRUE(InternetSetOptionW(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &processDefault, sizeof processDefault));
    HINTERNET session = InternetOpenW(Agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    // Made before the session's value changes, so it keeps the 1234 it took over; the connection
    // made afterwards gets 5678.
    HINTERNET before = InternetConnectW(session, L"localhost", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    DWORD sessionValue = 5678;
    ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &sessionValue, sizeof sessionValue));
    HINTERNET after = InternetConnectW(session, L"localhost", 0, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    EXPECT_EQ(timeoutOf(nullptr), 1234u);
    EXPECT_EQ(timeoutOf(before), 1234u);
    EXPECT_EQ(timeoutOf(session), 5678u);
    EXPECT_EQ(timeoutOf(after), 5678u);

    DWORD zero = 0;
    EXPECT_FALSE(InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &zero, sizeof zero));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The value itself is good; only the length of 2 instead of the size of a DWORD is wrong.
    EXPECT_FALSE(InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &sessionValue, 2));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_BAD_OPTION_LENGTH));
    EXPECT_FALSE(InternetSetOptionW(session, 77, &sessionValue, sizeof sessionValue));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INTERNET_INVALID_OPTION));
    // Too small for a DWORD: the query fails and puts the size needed in its place.
    DWORD size = 1;
    EXPECT_FALSE(InternetQueryOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &zero, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, sizeof(DWORD));
    // The connections are closed before the session they were made from.
    for (HINTERNET handle : { after, before, session }) InternetCloseHandle(handle);
}

}  // namespace
