/*
 * Accepts loopback connections on one thread and gives each a thread of its own, which reads a
 * request head, records it, looks up the scripted reply and sends all or part of it. The mutex
 * guards the replies, the recorded requests, the stall count and the stop flag, which these
 * threads share with the test. Waiting threads look at the stop flag between short polls, or are
 * woken through the condition variable or the wake pipe, so that destruction can join them all.
 */
#include "LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace velmora::test {

namespace {

constexpr std::size_t HeadLimit = 64 * 1024;
constexpr std::size_t ChunkSize = 4096;
// Milliseconds that a connection thread waits in poll before it looks at m_stopping again, and so
// roughly how long an idle connection can delay the destructor.
constexpr int PollSlice = 100;
constexpr std::chrono::seconds ReadLimit { 10 };

bool sameName(const std::string& left, const std::string& right)
{
    // The sizes are compared as well because strcasecmp stops at the first zero byte.
    return left.size() == right.size() && strcasecmp(left.c_str(), right.c_str()) == 0;
}

std::string reasonFor(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

bool hasHeader(const HttpHeaderList& headers, const std::string& name)
{
    return std::any_of(
        headers.begin(), headers.end(), [&](const auto& header) { return sameName(header.first, name); });
}

// Frames the body in pieces of at most ChunkSize, each after its size in hexadecimal. A body of
// 5000 bytes becomes a chunk headed "1000" (4096 bytes), one headed "388" (904 bytes) and the
// closing zero chunk; an empty body is the closing chunk alone.
std::string chunked(const std::string& body)
{
    std::string framed;
    for (std::size_t start = 0; start < body.size(); start += ChunkSize) {
        std::size_t size = std::min(ChunkSize, body.size() - start);
        char line[32];
        std::snprintf(line, sizeof line, "%zx\r\n", size);
        framed.append(line).append(body, start, size).append("\r\n");
    }
    return framed + "0\r\n\r\n";
}

std::string encode(const HttpReply& reply)
{
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonFor(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    std::string body = reply.body;
    // With Close framing neither this header nor the chunked one is added, so the client finds the
    // end of the body by the end of the connection. A length set by the test is kept even if it
    // differs from the body's size.
    if (reply.framing == HttpReply::Framing::ContentLength && !hasHeader(reply.headers, "Content-Length")) {
        head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    if (reply.framing == HttpReply::Framing::Chunked) {
        head += "Transfer-Encoding: chunked\r\n";
        body = chunked(body);
    }
    return head + "Connection: close\r\n\r\n" + body;
}

HttpRequestRecord parseHead(const std::string& head)
{
    HttpRequestRecord request;
    std::size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    std::size_t first = requestLine.find(' ');
    std::size_t second = requestLine.find(' ', first + 1);
    // A request line without two blanks leaves method, target and version empty, while the headers
    // are still read.
    if (first != std::string::npos && second != std::string::npos) {
        request.method = requestLine.substr(0, first);
        request.target = requestLine.substr(first + 1, second - first - 1);
        request.version = requestLine.substr(second + 1);
    }
    // A line with no line end is the last one. The test of lineEnd is needed then, since npos + 2
    // wraps round to 1 and the loop would read the head again.
    for (std::size_t start = lineEnd + 2; lineEnd != std::string::npos && start < head.size(); start = lineEnd + 2) {
        lineEnd = head.find("\r\n", start);
        std::string line = head.substr(start, lineEnd - start);
        std::size_t colon = line.find(':');
        // This also passes over the blank line that ends the head.
        if (colon == std::string::npos) continue;
        std::size_t valueStart = line.find_first_not_of(' ', colon + 1);
        std::string value = valueStart == std::string::npos ? "" : line.substr(valueStart);
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    return request;
}

}  // namespace

std::string framingName(HttpReply::Framing framing)
{
    switch (framing) {
    case HttpReply::Framing::ContentLength: return "ContentLength";
    case HttpReply::Framing::Chunked: return "Chunked";
    case HttpReply::Framing::Close: return "Close";
    }
    return "Unknown";
}

std::string HttpRequestRecord::header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers) {
        if (sameName(headerName, name)) return value;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int pipe[2];
    // The address still has port 0, which lets bind pick a free port; getsockname then writes the
    // chosen one back into it.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (m_listener >= 0) ::close(m_listener);
        throw std::runtime_error("the loopback HTTP server cannot listen");
    }
    m_port = ntohs(address.sin_port);
    m_wakeRead = pipe[0];
    m_wakeWrite = pipe[1];
    // Started last, because the loop uses the listener and the wake pipe at once.
    m_acceptor = std::thread(&LoopbackHttpServer::acceptLoop, this);
}

// The order matters. The flag and the notification end stalled answers, and the byte in the pipe
// ends the accept loop. The acceptor is joined before the connections are walked, since it is the
// thread that adds to that list. The descriptors are closed when no thread can use them any more.
LoopbackHttpServer::~LoopbackHttpServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    [[maybe_unused]] ssize_t written = ::write(m_wakeWrite, "x", 1);
    m_acceptor.join();
    for (std::thread& connection : m_connections) connection.join();
    ::close(m_listener);
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
}

std::string LoopbackHttpServer::url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

void LoopbackHttpServer::on(const std::string& path, HttpReply reply)
{
    std::lock_guard lock(m_mutex);
    // A later call for the same path replaces the reply, also while the server is running.
    m_replies[path] = std::move(reply);
}

void LoopbackHttpServer::redirect(const std::string& path, const std::string& location, int status)
{
    HttpReply reply;
    reply.status = status;
    reply.headers = { { "Location", location } };
    on(path, std::move(reply));
}

std::vector<HttpRequestRecord> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(m_mutex);
    // The caller gets a copy, which connection threads cannot change.
    return m_requests;
}

std::size_t LoopbackHttpServer::requestCount(const std::string& path) const
{
    std::lock_guard lock(m_mutex);
    return std::count_if(m_requests.begin(), m_requests.end(),
        [&](const HttpRequestRecord& request) { return request.target.substr(0, request.target.find('?')) == path; });
}

bool LoopbackHttpServer::waitForStall(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // The count never goes down, so a stall that happened before the call satisfies it at once.
    return m_changed.wait_for(lock, timeout, [this] { return m_stalls > 0; });
}

void LoopbackHttpServer::acceptLoop()
{
    for (;;) {
        pollfd descriptors[2] = { { m_listener, POLLIN, 0 }, { m_wakeRead, POLLIN, 0 } };
        if (::poll(descriptors, 2, -1) < 0) continue;
        // The wake pipe is looked at first, so a connection that is pending at the stop is not
        // taken up.
        if (descriptors[1].revents) return;
        if (!(descriptors[0].revents & POLLIN)) continue;
        int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        std::lock_guard lock(m_mutex);
        // Finished threads stay in the list until the destructor joins them.
        m_connections.emplace_back(&LoopbackHttpServer::serve, this, connection);
    }
}

void LoopbackHttpServer::serve(int connection)
{
    std::string head;
    if (readHead(connection, head)) {
        HttpRequestRecord request = parseHead(head);
        HttpReply reply;
        {
            std::lock_guard lock(m_mutex);
            // The request is recorded before any byte of the answer goes out, so a client that has
            // its answer can count on finding the request in requests(). The reply is a copy, and
            // encoding and sending need no lock.
            m_requests.push_back(request);
            reply = replyFor(request);
        }
        std::string answer = encode(reply);
        // Whole is the largest size, so an unset limit never wins. For an answer of 200 bytes with
        // stallAfter 50 and closeAfter unset, 50 bytes are sent and the connection then stalls.
        // With closeAfter 30 as well, 30 are sent and it closes; if both limits are equal, it
        // stalls.
        std::size_t cut = std::min({ answer.size(), reply.stallAfter, reply.closeAfter });
        bool stalls = reply.stallAfter < answer.size() && reply.stallAfter <= reply.closeAfter;
        if (sendAll(connection, answer.data(), cut) && stalls) stall();
        ::shutdown(connection, SHUT_WR);
    }
    ::close(connection);
}

bool LoopbackHttpServer::readHead(int connection, std::string& head)
{
    auto deadline = std::chrono::steady_clock::now() + ReadLimit;
    while (head.find("\r\n\r\n") == std::string::npos) {
        // The time limit covers the whole head, so a client sending it byte by byte does not renew
        // it.
        if (head.size() > HeadLimit || std::chrono::steady_clock::now() > deadline) return false;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return false;
        }
        pollfd descriptor { connection, POLLIN, 0 };
        if (::poll(&descriptor, 1, PollSlice) <= 0) continue;
        char buffer[4096];
        ssize_t received = ::recv(connection, buffer, sizeof buffer, 0);
        if (received <= 0) return false;
        head.append(buffer, static_cast<std::size_t>(received));
    }
    return true;
}

// Called with m_mutex held, as m_replies needs it. Locking here again would be wrong, because the
// mutex is not recursive.
HttpReply LoopbackHttpServer::replyFor(const HttpRequestRecord& request)
{
    auto found = m_replies.find(request.target.substr(0, request.target.find('?')));
    if (found != m_replies.end()) return found->second;
    HttpReply missing;
    missing.status = 404;
    missing.body = "not found";
    return missing;
}

bool LoopbackHttpServer::sendAll(int connection, const char* data, std::size_t size)
{
    while (size > 0) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return false;
        }
        pollfd descriptor { connection, POLLOUT, 0 };
        if (::poll(&descriptor, 1, PollSlice) <= 0) continue;
        // MSG_NOSIGNAL turns a connection closed by the client into an error instead of a SIGPIPE
        // that would end the test process. MSG_DONTWAIT takes only what fits now, so a client that
        // does not read cannot keep the thread from seeing m_stopping.
        ssize_t sent = ::send(connection, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

void LoopbackHttpServer::stall()
{
    std::unique_lock lock(m_mutex);
    // Counting and notifying under the lock lets waitForStall see the new count. The same
    // condition variable serves the destructor, and each waiter's predicate tells which change it
    // was woken for. The wait releases the mutex, so other connections go on.
    ++m_stalls;
    m_changed.notify_all();
    m_changed.wait_for(lock, StallLimit, [this] { return m_stopping; });
}

}  // namespace velmora::test
