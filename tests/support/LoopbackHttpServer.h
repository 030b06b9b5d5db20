// An HTTP/1.1 server on 127.0.0.1 for tests, on a port the system picks. Each path answers as scripted; an
// unknown path gets 404. One request per connection, each connection on its own thread. The server stops when
// the object goes: stalled answers end then, and never last longer than StallLimit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::test {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpReply {
    enum class Framing {
        // A Content-Length header, unless the reply's own headers have one.
        ContentLength,
        Chunked,
        // The end of the body is the end of the connection.
        Close,
    };
    static constexpr std::size_t Whole = static_cast<std::size_t>(-1);

    int status = 200;
    HttpHeaderList headers;
    std::string body;
    Framing framing = Framing::ContentLength;
    // Bytes of the answer as sent (head and framed body) after which the server sends nothing more and keeps the
    // connection open until it stops.
    std::size_t stallAfter = Whole;
    // Bytes of the answer after which the server closes the connection.
    std::size_t closeAfter = Whole;
};

// "ContentLength", "Chunked" or "Close", for test names.
std::string framingName(HttpReply::Framing framing);

struct HttpRequestRecord {
    std::string method;
    // The path with its query, as it came.
    std::string target;
    std::string version;
    HttpHeaderList headers;

    // The first header of that name (compared without regard to case), or the empty text.
    std::string header(const std::string& name) const;
};

class LoopbackHttpServer {
public:
    static constexpr std::chrono::seconds StallLimit { 30 };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by the target.
    std::string url(const std::string& target) const;

    // The answer for a path (the target without its query).
    void on(const std::string& path, HttpReply reply);
    void redirect(const std::string& path, const std::string& location, int status = 302);

    std::vector<HttpRequestRecord> requests() const;
    std::size_t requestCount(const std::string& path) const;
    // Waits until an answer has stalled; false when none did within the time given.
    bool waitForStall(std::chrono::milliseconds timeout);

private:
    void acceptLoop();
    void serve(int connection);
    bool readHead(int connection, std::string& head);
    HttpReply replyFor(const HttpRequestRecord& request);
    bool sendAll(int connection, const char* data, std::size_t size);
    void stall();

    int m_listener = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::uint16_t m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::size_t m_stalls = 0;
    std::map<std::string, HttpReply> m_replies;
    std::vector<HttpRequestRecord> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace velmora::test
