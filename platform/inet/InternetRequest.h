// A request handle: one GET over libcurl, driven from the caller's thread.
//
// The answer's body is kept in a bounded buffer: once it is full the transfer pauses until the caller reads, so
// a body of any size passes through in pieces. Every wait for data is bounded by the receive time-out once the
// connection stands (curl bounds the connecting itself), and ends at once when the handle is closed.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>

#include "inet/CurlEasy.h"
#include "inet/CurlMulti.h"
#include "inet/InternetHandle.h"
#include "inet/ResponseHeaders.h"

namespace velmora::platform {

struct RequestTarget {
    std::string url;
    std::string agent;
    std::string referrer;
    // Never through a proxy.
    bool direct = false;
};

class InternetRequest : public InternetHandle {
public:
    static constexpr std::size_t BufferLimit = 256 * 1024;
    static constexpr std::size_t HeadLimit = 256 * 1024;

    InternetRequest(const InternetOptions& options, RequestTarget target);

    // Each returns ERROR_SUCCESS or the error that ended the request.
    // Connects and sends the request; a request is sent once.
    DWORD send();
    // After send: waits for the final answer's head.
    DWORD waitForHeaders();
    DWORD headers(ResponseHeaders& copy);
    // The bytes that can be read at once, waiting for some; 0 at the end of the body.
    DWORD available(DWORD& count);
    DWORD read(BYTE* buffer, DWORD size, DWORD& count);
    void cancel() override;

private:
    using Clock = std::chrono::steady_clock;
    using Condition = bool (InternetRequest::*)() const;
    enum class Stage { Opened, Sent, HeadersReceived };

    DWORD configure();
    template <class Value>
    void setOption(CURLoption option, Value value);
    DWORD pump(Condition ready);
    DWORD step();
    DWORD waitForActivity();
    DWORD finish(DWORD error);
    DWORD waitForBody();
    void consume(std::size_t count);

    bool connectedOrAnswered() const { return m_connected || m_headersComplete; }
    bool headersComplete() const { return m_headersComplete; }
    bool hasBody() const { return bufferedSize() > 0; }
    std::size_t bufferedSize() const { return m_body.size() - m_bodyStart; }

    static std::size_t onHeaderLine(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static int onConnected(void* self, char* remoteAddress, char* localAddress, int remotePort, int localPort);

    const RequestTarget m_target;
    std::mutex m_mutex;
    std::atomic<bool> m_cancelled { false };
    Stage m_stage = Stage::Opened;
    CURLcode m_setupResult = CURLE_OK;
    bool m_connected = false;
    bool m_headersComplete = false;
    bool m_paused = false;
    bool m_finished = false;
    DWORD m_error = 0;
    Clock::time_point m_progressAt;
    ResponseHeaders m_headers;
    std::string m_body;
    std::size_t m_bodyStart = 0;
    // Declared after the easy handle, the multi handle is destroyed first and detaches the transfer.
    CurlEasy m_easy;
    CurlMulti m_multi;
};

}  // namespace velmora::platform
