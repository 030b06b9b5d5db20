// The Internet functions: argument checks, handles and copying out; the request does the transfer.
#include <arpa/inet.h>

#include <cstring>
#include <cwchar>

#include "inet/InternetConnection.h"
#include "inet/InternetRequest.h"
#include "platform/kernel.h"
#include "platform/utf.h"
#include "platform/wininet.h"

using velmora::platform::fromUtf8;
using velmora::platform::HandleTable;
using velmora::platform::InternetConnection;
using velmora::platform::InternetHandle;
using velmora::platform::InternetOptions;
using velmora::platform::InternetRequest;
using velmora::platform::InternetSession;
using velmora::platform::RequestTarget;
using velmora::platform::ResponseHeaders;
using velmora::platform::toUtf8;

namespace {

BOOL fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

HINTERNET failHandle(DWORD error)
{
    SetLastError(error);
    return nullptr;
}

// Turns the error code of an inner call into the BOOL of the public one. On success the thread's
// last error is left as it was.
BOOL succeedOrFail(DWORD error)
{
    return error == ERROR_SUCCESS ? TRUE : fail(error);
}

// Finds the object behind a handle and checks its class. The shared_ptr returned keeps the object
// alive for the whole call, even if another thread closes the handle meanwhile. On failure the
// last error is already set, so callers just return: a session handle given to InternetReadFile is
// of the incorrect type, while a handle that is no Internet handle at all is invalid.
template <class Handle>
std::shared_ptr<Handle> lookup(HINTERNET handle)
{
    std::shared_ptr<velmora::platform::KernelObject> object = HandleTable::lookup(handle);
    std::shared_ptr<Handle> typed = std::dynamic_pointer_cast<Handle>(object);
    if (typed) return typed;
    bool internet = dynamic_cast<InternetHandle*>(object.get()) != nullptr;
    SetLastError(internet ? ERROR_INTERNET_INCORRECT_HANDLE_TYPE : ERROR_INVALID_HANDLE);
    return nullptr;
}

// Null becomes an empty string, so optional arguments need no check of their own.
std::string narrow(LPCWSTR text)
{
    return text ? toUtf8(text) : std::string();
}

// Expects the address without brackets: "::1" is one, "[::1]" is not.
bool isIpv6Literal(const std::string& host)
{
    in6_addr address;
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

// A host name (letters, digits, '-', '.', '_'; international names as UTF-8) or an IP address: nothing that
// could carry a user name, a port or a path into the URL.
bool validHost(const std::string& host)
{
    if (host.empty()) return false;
    // Comes before the loop because ':' is not among the allowed characters: "::1" is accepted
    // here, while "example.com:80" gets past this line and fails at its colon.
    if (isIpv6Literal(host)) return true;
    for (unsigned char character : host) {
        bool allowed = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
            || (character >= '0' && character <= '9') || character == '-' || character == '.' || character == '_'
            || character >= 0x80;
        if (!allowed) return false;
    }
    return true;
}

// Hosts are kept bare, the form that inet_pton reads; requestUrl puts the brackets back.
std::string withoutBrackets(const std::string& host)
{
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
    return host;
}

// A proxy cannot reach this machine's own servers.
bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    in_addr address;
    if (inet_pton(AF_INET, host.c_str(), &address) == 1) return (ntohl(address.s_addr) >> 24) == 127;
    in6_addr address6;
    return inet_pton(AF_INET6, host.c_str(), &address6) == 1 && IN6_IS_ADDR_LOOPBACK(&address6);
}

// Bytes that cannot travel in a request line are percent-encoded; everything else, '%' included, goes as given.
std::string encodedPath(const std::string& path)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char character : path) {
        // The range test also keeps a zero byte away from strchr, which would otherwise match the
        // terminator of the list.
        bool plain = character > 0x20 && character < 0x7F && !std::strchr("\"<>\\^`{|}", character);
        if (plain) {
            encoded += static_cast<char>(character);
            continue;
        }
        // Two hexadecimal digits for each byte, high half first: a space (0x20) becomes %20, and a
        // UTF-8 "é" (C3 A9) becomes %C3%A9. As '%' counts as plain, a path that arrives as "a%20b"
        // is not encoded twice.
        encoded += '%';
        encoded += digits[character >> 4];
        encoded += digits[character & 0xF];
    }
    return encoded;
}

std::string requestUrl(const InternetConnection& connection, bool secure, LPCWSTR objectName)
{
    WORD defaultPort = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    WORD port = connection.port() == INTERNET_INVALID_PORT_NUMBER ? defaultPort : connection.port();
    const std::string& host = connection.host();
    std::string url = secure ? "https://" : "http://";
    // A colon can only come from an IPv6 address, since validHost refuses it in names. Without
    // brackets its colons would run into the port.
    url += host.find(':') != std::string::npos ? "[" + host + "]" : host;
    // Compared with the default of this scheme, so port 80 is left out for http but written for
    // https.
    if (port != defaultPort) url += ":" + std::to_string(port);
    std::string path = narrow(objectName);
    if (!path.starts_with('/')) path.insert(0, "/");
    return url + encodedPath(path);
}

// Without an index the first header of that name is meant. The index is only read here;
// HttpQueryInfoW advances it.
DWORD namedHeader(const ResponseHeaders& headers, std::string_view name, LPDWORD index, std::string& text)
{
    return headers.find(name, index ? *index : 0, text) ? ERROR_SUCCESS : ERROR_HTTP_HEADER_NOT_FOUND;
}

// For a custom query the caller's buffer holds the header name on entry and receives the value
// later, so the name must be copied out before copyOut writes there. bufferLength is in bytes;
// wcsnlen stops at that limit when the name has no terminator.
DWORD customHeaderName(LPCVOID buffer, DWORD bufferLength, std::string& name)
{
    if (buffer == nullptr) return ERROR_INVALID_PARAMETER;
    const auto* text = static_cast<const wchar_t*>(buffer);
    name = toUtf8(std::wstring_view(text, wcsnlen(text, bufferLength / sizeof(wchar_t))));
    return name.empty() ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
}

// The text a query asks for; indexed tells whether it names a header, whose index then advances.
DWORD queryText(const ResponseHeaders& headers, DWORD infoLevel, LPCVOID buffer, DWORD bufferLength, LPDWORD index,
    std::string& text, bool& indexed)
{
    indexed = false;
    switch (infoLevel) {
    case HTTP_QUERY_STATUS_CODE:
        // A negative code means that there is no status to report.
        if (headers.statusCode() < 0) return ERROR_HTTP_HEADER_NOT_FOUND;
        text = std::to_string(headers.statusCode());
        return ERROR_SUCCESS;
    case HTTP_QUERY_STATUS_TEXT: text = headers.statusText(); return ERROR_SUCCESS;
    case HTTP_QUERY_RAW_HEADERS_CRLF: text = headers.raw(); return ERROR_SUCCESS;
    default: break;
    }
    indexed = true;
    switch (infoLevel) {
    case HTTP_QUERY_CONTENT_TYPE: return namedHeader(headers, "Content-Type", index, text);
    case HTTP_QUERY_CONTENT_LENGTH: return namedHeader(headers, "Content-Length", index, text);
    case HTTP_QUERY_LOCATION: return namedHeader(headers, "Location", index, text);
    case HTTP_QUERY_CUSTOM: {
        std::string name;
        if (DWORD error = customHeaderName(buffer, bufferLength, name); error != ERROR_SUCCESS) return error;
        return namedHeader(headers, name, index, text);
    }
    // The whole level is compared, so one with further bits set on top of a known query ends here
    // too.
    default: return ERROR_HTTP_INVALID_QUERY_REQUEST;
    }
}

// Wide text out; sizes in bytes, the terminator counted only in the size needed.
DWORD copyOut(const std::string& text, LPVOID buffer, LPDWORD bufferLength)
{
    std::wstring wide = fromUtf8(text);
    // For "200" this is (3 + 1) * sizeof(wchar_t): 16 bytes where wchar_t has four. A smaller
    // buffer is left untouched and 16 is reported; after a copy the length reported is 12.
    DWORD needed = static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t));
    if (buffer == nullptr || *bufferLength < needed) {
        *bufferLength = needed;
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, wide.c_str(), needed);
    *bufferLength = needed - sizeof(wchar_t);
    return ERROR_SUCCESS;
}

// A null handle stands for the process-wide defaults. For any other, holder must outlive the use
// of the returned pointer, because the options live inside the object it keeps alive. A null
// result means that lookup has already set the last error.
InternetOptions* optionsOf(HINTERNET handle, std::shared_ptr<InternetHandle>& holder)
{
    if (handle == nullptr) return &InternetOptions::processDefaults();
    holder = lookup<InternetHandle>(handle);
    return holder ? &holder->options() : nullptr;
}

}  // namespace

HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass, DWORD flags)
{
    // Calls here finish before they return, so a session that asks for asynchronous ones is
    // refused rather than opened in another mode.
    if (flags & INTERNET_FLAG_ASYNC) return failHandle(ERROR_NOT_SUPPORTED);
    // proxy and proxyBypass are not read, as the access type that would need them is turned down
    // here.
    if (accessType == INTERNET_OPEN_TYPE_PROXY) return failHandle(ERROR_NOT_SUPPORTED);
    if (accessType != INTERNET_OPEN_TYPE_PRECONFIG && accessType != INTERNET_OPEN_TYPE_DIRECT) {
        return failHandle(ERROR_INVALID_PARAMETER);
    }
    return HandleTable::insert(std::make_shared<InternetSession>(
        InternetOptions::processDefaults(), narrow(agent), accessType == INTERNET_OPEN_TYPE_PRECONFIG));
}

HINTERNET InternetConnectW(HINTERNET session, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR userName,
    LPCWSTR password, DWORD service, DWORD flags, DWORD_PTR context)
{
    std::shared_ptr<InternetSession> owner = lookup<InternetSession>(session);
    if (!owner) return nullptr;
    if (service != INTERNET_SERVICE_HTTP) return failHandle(ERROR_NOT_SUPPORTED);
    // Empty strings count as no credentials; only real text is refused.
    if ((userName && *userName) || (password && *password)) return failHandle(ERROR_NOT_SUPPORTED);
    // The brackets go first, because validHost accepts neither '[' nor ']'. A null server name
    // becomes empty and is refused as an invalid URL.
    std::string host = withoutBrackets(narrow(serverName));
    if (!validHost(host)) return failHandle(ERROR_INTERNET_INVALID_URL);
    return HandleTable::insert(std::make_shared<InternetConnection>(owner, host, port));
}

HINTERNET HttpOpenRequestW(HINTERNET connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
    LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR context)
{
    std::shared_ptr<InternetConnection> owner = lookup<InternetConnection>(connection);
    if (!owner) return nullptr;
    // A null verb means GET. The comparison is exact, so "get" is not supported.
    if (verb && std::wcscmp(verb, L"GET") != 0) return failHandle(ERROR_NOT_SUPPORTED);
    RequestTarget target;
    target.url = requestUrl(*owner, (flags & INTERNET_FLAG_SECURE) != 0, objectName);
    target.agent = owner->session().agent();
    target.referrer = narrow(referrer);
    // A session that uses the environment's proxy still goes directly to hosts such as "localhost"
    // or 127.0.0.1.
    target.direct = !owner->session().useEnvironmentProxy() || isLoopbackHost(owner->host());
    return HandleTable::insert(std::make_shared<InternetRequest>(owner->options(), std::move(target)));
}

// Does in one call what HttpSendRequestExW and HttpEndRequestW do in two: starts the request, then
// waits for the response headers.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, LPVOID optional, DWORD optionalLength)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    // Additional headers or a body are refused, not dropped silently. A zero length or an empty
    // header string counts as none.
    if ((headers && headersLength != 0 && *headers) || (optional && optionalLength != 0)) {
        return fail(ERROR_NOT_SUPPORTED);
    }
    if (DWORD error = target->send(); error != ERROR_SUCCESS) return fail(error);
    return succeedOrFail(target->waitForHeaders());
}

// Only starts the request; HttpEndRequestW waits for the headers. Null buffersIn is accepted and
// means that nothing is added to the request.
BOOL HttpSendRequestExW(
    HINTERNET request, LPINTERNET_BUFFERSW buffersIn, LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    if (buffersIn) {
        // The size is checked before the other members are read, since it tells whether the
        // caller's structure has this layout.
        if (buffersIn->dwStructSize != sizeof(INTERNET_BUFFERSW)) return fail(ERROR_INVALID_PARAMETER);
        // A non-zero total alone is refused as well: it would announce a body to be written later.
        bool empty = buffersIn->Next == nullptr && (buffersIn->lpcszHeader == nullptr || *buffersIn->lpcszHeader == 0)
            && buffersIn->dwBufferLength == 0 && buffersIn->dwBufferTotal == 0;
        if (!empty) return fail(ERROR_NOT_SUPPORTED);
    }
    return succeedOrFail(target->send());
}

BOOL HttpEndRequestW(HINTERNET request, LPINTERNET_BUFFERSW buffersOut, DWORD flags, DWORD_PTR context)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    return succeedOrFail(target->waitForHeaders());
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    if (bufferLength == nullptr) return fail(ERROR_INVALID_PARAMETER);
    ResponseHeaders headers;
    if (DWORD error = target->headers(headers); error != ERROR_SUCCESS) return fail(error);
    std::string text;
    bool indexed = false;
    // The length is passed by value and used only to read a custom header's name; copyOut then
    // takes the same variable as the room for the answer.
    DWORD error = queryText(headers, infoLevel, buffer, *bufferLength, index, text, indexed);
    if (error != ERROR_SUCCESS) return fail(error);
    if (DWORD error = copyOut(text, buffer, bufferLength); error != ERROR_SUCCESS) return fail(error);
    // Advances only after the text was copied. A call that fails for want of room leaves index 0
    // at 0, so the repeated call gets the same header; that one sets it to 1, and the next asks
    // for the second header of that name. Status and raw header queries leave it alone.
    if (indexed && index) ++*index;
    return TRUE;
}

BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD bytesAvailable, DWORD flags, DWORD_PTR context)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    if (bytesAvailable == nullptr) return fail(ERROR_INVALID_PARAMETER);
    return succeedOrFail(target->available(*bytesAvailable));
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead)
{
    std::shared_ptr<InternetRequest> target = lookup<InternetRequest>(request);
    if (!target) return FALSE;
    // A null buffer is allowed only when no bytes are asked for. The count is always required.
    if (bytesRead == nullptr || (buffer == nullptr && bytesToRead != 0)) return fail(ERROR_INVALID_PARAMETER);
    return succeedOrFail(target->read(static_cast<BYTE*>(buffer), bytesToRead, *bytesRead));
}

BOOL InternetCloseHandle(HINTERNET handle)
{
    std::shared_ptr<InternetHandle> object = lookup<InternetHandle>(handle);
    if (!object) return FALSE;
    // Cancelled while the handle is still in the table, then removed. Calls under way on other
    // threads hold their own reference from lookup, so the object is destroyed only after the last
    // of them lets go.
    object->cancel();
    HandleTable::remove(handle);
    return TRUE;
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength)
{
    std::shared_ptr<InternetHandle> holder;
    InternetOptions* options = optionsOf(handle, holder);
    if (options == nullptr) return FALSE;
    if (buffer == nullptr) return fail(ERROR_INVALID_PARAMETER);
    // Options are set as one DWORD, so the length must match exactly; InternetQueryOptionW also
    // takes a larger buffer.
    if (bufferLength != sizeof(DWORD)) return fail(ERROR_INTERNET_BAD_OPTION_LENGTH);
    DWORD value = 0;
    // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&value, buffer, sizeof value);
    return succeedOrFail(options->set(option, value));
}

BOOL InternetQueryOptionW(HINTERNET handle, DWORD option, LPVOID buffer, LPDWORD bufferLength)
{
    std::shared_ptr<InternetHandle> holder;
    InternetOptions* options = optionsOf(handle, holder);
    if (options == nullptr) return FALSE;
    if (bufferLength == nullptr) return fail(ERROR_INVALID_PARAMETER);
    DWORD value = 0;
    // Asked before the buffer is looked at, so an option that cannot be read gives its own error
    // even when the caller only wants the size.
    if (DWORD error = options->get(option, value); error != ERROR_SUCCESS) return fail(error);
    // A null buffer is the way to ask for the size: the length is set to that of a DWORD and the
    // call fails.
    if (buffer == nullptr || *bufferLength < sizeof value) {
        *bufferLength = sizeof value;
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    return TRUE;
}
