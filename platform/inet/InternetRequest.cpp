/*
 * Runs one libcurl transfer through the stages Opened, Sent and HeadersReceived, and refuses calls
 * made out of that order. send, waitForHeaders and the body calls drive it through pump, which
 * steps curl and sleeps until the wanted condition holds or the transfer is finished. curl's
 * callbacks run inside those steps, on the caller's thread and under m_mutex, and fill the head,
 * the buffer and the flags that the conditions test. Between calls nothing moves the transfer on.
 * cancel alone works without the mutex.
 */
#include "inet/InternetRequest.h"

#include <algorithm>
#include <cstring>

#include "inet/InternetError.h"
#include "platform/wininet.h"

namespace velmora::platform {

InternetRequest::InternetRequest(const InternetOptions& options, RequestTarget target)
    : InternetHandle(options)
    , m_target(std::move(target))
{
}

DWORD InternetRequest::send()
{
    std::lock_guard lock(m_mutex);
    if (m_stage != Stage::Opened) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    // The stage moves on before anything can fail, so a failed send cannot be repeated, and
    // waitForHeaders then returns the stored error.
    m_stage = Stage::Sent;
    if (DWORD error = configure(); error != ERROR_SUCCESS) return finish(error);
    if (!m_multi.attach(m_easy.get())) return finish(ERROR_INTERNET_INTERNAL_ERROR);
    return pump(&InternetRequest::connectedOrAnswered);
}

DWORD InternetRequest::waitForHeaders()
{
    std::lock_guard lock(m_mutex);
    if (m_stage != Stage::Sent) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    DWORD error = pump(&InternetRequest::headersComplete);
    // pump also returns ERROR_SUCCESS when the transfer ended well without a complete head, so the
    // flag decides here.
    if (!m_headersComplete) return error != ERROR_SUCCESS ? error : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    m_stage = Stage::HeadersReceived;
    return ERROR_SUCCESS;
}

DWORD InternetRequest::headers(ResponseHeaders& copy)
{
    std::lock_guard lock(m_mutex);
    if (m_stage != Stage::HeadersReceived) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    copy = m_headers;
    return ERROR_SUCCESS;
}

DWORD InternetRequest::available(DWORD& count)
{
    std::lock_guard lock(m_mutex);
    count = 0;
    if (DWORD error = waitForBody(); error != ERROR_SUCCESS) return error;
    count = static_cast<DWORD>(std::min<std::size_t>(bufferedSize(), 0xFFFFFFFFu));
    return ERROR_SUCCESS;
}

DWORD InternetRequest::read(BYTE* buffer, DWORD size, DWORD& count)
{
    std::lock_guard lock(m_mutex);
    count = 0;
    if (size == 0) return m_stage == Stage::HeadersReceived ? ERROR_SUCCESS : ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    if (DWORD error = waitForBody(); error != ERROR_SUCCESS) return error;
    std::size_t taken = std::min<std::size_t>(bufferedSize(), size);
    std::memcpy(buffer, m_body.data() + m_bodyStart, taken);
    consume(taken);
    count = static_cast<DWORD>(taken);
    return ERROR_SUCCESS;
}

void InternetRequest::cancel()
{
    // Taking the mutex here would block until the very wait it should end is over. The flag is set
    // before the wake-up, so the woken pump finds it.
    m_cancelled = true;
    m_multi.wakeUp();
}

// Bytes received before a failure are handed out first; the failure is reported once they are read.
DWORD InternetRequest::waitForBody()
{
    if (m_stage != Stage::HeadersReceived) return ERROR_INTERNET_INCORRECT_HANDLE_STATE;
    DWORD error = pump(&InternetRequest::hasBody);
    // At the end of the body error is ERROR_SUCCESS with an empty buffer, which available and read
    // report as a count of 0.
    return hasBody() ? ERROR_SUCCESS : error;
}

void InternetRequest::consume(std::size_t count)
{
    // Read bytes are skipped by an offset and erased only once they make up half the buffer, so
    // small reads do not shift the rest each time. Of 100000 bytes, a read of 40000 moves just the
    // offset; 20000 more bring it to 60000, past 50000, and the last 40000 move to the front.
    m_bodyStart += count;
    if (m_bodyStart == m_body.size()) {
        m_body.clear();
        m_bodyStart = 0;
    } else if (m_bodyStart >= m_body.size() / 2) {
        m_body.erase(0, m_bodyStart);
        m_bodyStart = 0;
    }
}

// Keeps the first failure and skips the options after it, so configure checks once at the end.
// curl_easy_setopt is variadic and does not convert, so numbers must be passed as long.
template <class Value>
void InternetRequest::setOption(CURLoption option, Value value)
{
    if (m_setupResult == CURLE_OK) m_setupResult = curl_easy_setopt(m_easy.get(), option, value);
}

DWORD InternetRequest::configure()
{
    if (!m_easy.valid() || !m_multi.valid()) return ERROR_NOT_ENOUGH_MEMORY;
    setOption(CURLOPT_URL, m_target.url.c_str());
    setOption(CURLOPT_PROTOCOLS_STR, "http,https");
    setOption(CURLOPT_HTTPGET, 1L);
    setOption(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    setOption(CURLOPT_PATH_AS_IS, 1L);
    // The caller follows redirects itself, deciding how far.
    setOption(CURLOPT_FOLLOWLOCATION, 0L);
    setOption(CURLOPT_SSL_VERIFYPEER, 1L);
    setOption(CURLOPT_SSL_VERIFYHOST, 2L);
    setOption(CURLOPT_NOSIGNAL, 1L);
    setOption(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options().connectTimeout()));
    // Otherwise a proxy's answer to CONNECT would reach onHeaderLine, and its 200 would pass for
    // the final head.
    setOption(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!m_target.agent.empty()) setOption(CURLOPT_USERAGENT, m_target.agent.c_str());
    if (!m_target.referrer.empty()) setOption(CURLOPT_REFERER, m_target.referrer.c_str());
    if (m_target.direct) setOption(CURLOPT_PROXY, "");
    setOption(CURLOPT_HEADERFUNCTION, &InternetRequest::onHeaderLine);
    setOption(CURLOPT_HEADERDATA, static_cast<void*>(this));
    setOption(CURLOPT_WRITEFUNCTION, &InternetRequest::onBody);
    setOption(CURLOPT_WRITEDATA, static_cast<void*>(this));
    setOption(CURLOPT_PREREQFUNCTION, &InternetRequest::onConnected);
    setOption(CURLOPT_PREREQDATA, static_cast<void*>(this));
    return internetErrorFromCurl(m_setupResult, m_easy.get());
}

DWORD InternetRequest::pump(Condition ready)
{
    // The time the caller spent between two calls does not count as idle.
    m_progressAt = Clock::now();
    for (;;) {
        if ((this->*ready)()) return ERROR_SUCCESS;
        if (m_finished) return m_error;
        if (m_cancelled) return finish(ERROR_INTERNET_OPERATION_CANCELLED);
        if (DWORD error = step(); error != ERROR_SUCCESS) return finish(error);
        // What the step brought is checked before sleeping, or data already buffered would wait
        // for more activity.
        if ((this->*ready)() || m_finished) continue;
        if (DWORD error = waitForActivity(); error != ERROR_SUCCESS) return finish(error);
    }
}

DWORD InternetRequest::step()
{
    if (m_paused && bufferedSize() < BufferLimit) {
        // Resuming may hand over the held-back data at once, and pause again.
        m_paused = false;
        if (curl_easy_pause(m_easy.get(), CURLPAUSE_CONT) != CURLE_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    }
    int running = 0;
    if (curl_multi_perform(m_multi.get(), &running) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi.get(), &left)) {
        if (message->msg == CURLMSG_DONE) finish(internetErrorFromCurl(message->data.result, m_easy.get()));
    }
    return ERROR_SUCCESS;
}

DWORD InternetRequest::waitForActivity()
{
    // Until the connection stands curl's own connect time-out applies, and curl_multi_poll wakes for it.
    int wait = 1000;
    if (m_connected) {
        auto timeout = std::chrono::milliseconds(options().receiveTimeout());
        auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_progressAt);
        if (idle >= timeout) return ERROR_INTERNET_TIMEOUT;
        // With a time-out of 30000 ms and 29600 ms idle the sleep is 400 ms; with 5000 ms idle it
        // is capped at 1000.
        wait = static_cast<int>(std::min<std::chrono::milliseconds::rep>((timeout - idle).count(), wait));
    }
    if (curl_multi_poll(m_multi.get(), nullptr, 0, wait, nullptr) != CURLM_OK) return ERROR_INTERNET_INTERNAL_ERROR;
    return ERROR_SUCCESS;
}

DWORD InternetRequest::finish(DWORD error)
{
    // The first outcome stands: later calls get it back and change nothing.
    if (m_finished) return m_error;
    m_finished = true;
    m_error = error;
    m_multi.detach();
    return error;
}

std::size_t InternetRequest::onHeaderLine(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<InternetRequest*>(self);
    std::size_t length = size * count;
    request->m_progressAt = Clock::now();
    // Trailers of a chunked body come through here too and must not alter the finished head.
    if (request->m_headersComplete) return length;
    // An endless head is refused: returning less than given ends the transfer.
    if (request->m_headers.raw().size() + length > HeadLimit) return 0;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    request->m_headersComplete = request->m_headers.addLine(line);
    return length;
}

std::size_t InternetRequest::onBody(char* data, std::size_t size, std::size_t count, void* self)
{
    auto* request = static_cast<InternetRequest*>(self);
    // The limit is tested before appending, so the buffer can pass it by up to one piece. A paused
    // piece is not taken: curl keeps it and delivers it again after step resumes.
    if (request->bufferedSize() >= BufferLimit) {
        request->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    std::size_t length = size * count;
    request->m_body.append(data, length);
    request->m_progressAt = Clock::now();
    return length;
}

int InternetRequest::onConnected(void* self, char*, char*, int, int)
{
    auto* request = static_cast<InternetRequest*>(self);
    request->m_connected = true;
    request->m_progressAt = Clock::now();
    return CURL_PREREQFUNC_OK;
}

}  // namespace velmora::platform
