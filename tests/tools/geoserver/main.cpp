// geoserver: a loopback map service for tests and local demos. It answers reverse-geocoding requests from a
// table of places and draws the route it is given into a PNG.
//
//   geoserver [--port N] [--port-file FILE] [--places FILE]
//
// Listens on 127.0.0.1 (port 0: one the system picks), prints the port on a line of its own and, with
// --port-file, writes it to FILE (through a rename, so a reader never sees half of it). Runs until SIGINT or
// SIGTERM. One request per connection, answered in turn.
#include "MapRequest.h"
#include "PlaceTable.h"
#include "RouteImage.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler does nothing but set this flag; volatile sig_atomic_t is the type a handler
// may portably write. The loops in serve and main read it.
volatile std::sig_atomic_t s_stop = 0;

void onSignal(int)
{
    s_stop = 1;
}

// Tested before a read, so a head can exceed this by up to one buffer of 4096 bytes before the
// connection is dropped.
constexpr size_t s_longestHead = 64 * 1024;
constexpr int s_readTimeoutSeconds = 10;

struct Reply {
    int status = 200;
    std::string contentType;
    std::string body;
};

const char* reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}

std::string coordinates(const MapPoint& point)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.7f,%.7f", point.latitude, point.longitude);
    return text;
}

// The HTTP status is 200 even when no place covers the position; the caller has to read the code
// inside the XML to tell the two cases apart. Only an unusable q gives a 400.
Reply geocode(const Target& target, const PlaceTable& places)
{
    auto q = target.query.find("q");
    std::optional<MapPoint> point;
    if (q != target.query.end()) point = parsePoint(q->second);
    if (!point) return { 400, "text/plain", "q=LATITUDE,LONGITUDE is missing or out of range\n" };
    const Place* place = places.find(point->latitude, point->longitude);
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<result>\n<Response>\n<name>" + coordinates(*point)
        + "</name>\n";
    if (place == nullptr) {
        // The service's answer for a position it knows no address for: a status and no placemark.
        xml += "<Status><code>602</code><request>geocode</request></Status>\n";
    } else {
        char spot[96];
        // Longitude comes first here, the reverse of the name element, and the position is the
        // table's rather than the one asked for. A place at 48.1173, 11.5167 gives
        // "11.5167000,48.1173000,0".
        std::snprintf(spot, sizeof spot, "%.7f,%.7f,0", place->longitude, place->latitude);
        xml += "<Status><code>200</code><request>geocode</request></Status>\n<Placemark id=\"p1\">\n<address>"
            + xmlEscape(place->address) + "</address>\n<Point><coordinates>" + spot
            + "</coordinates></Point>\n</Placemark>\n";
    }
    xml += "</Response>\n</result>\n";
    return { 200, "text/xml; charset=UTF-8", xml };
}

Reply staticMap(const Target& target)
{
    std::optional<RouteDrawing> drawing = parseRouteQuery(target.query);
    if (!drawing) return { 400, "text/plain", "size=WxH and path=rgb:0xRRGGBB|LAT,LON|... are needed\n" };
    std::string png = drawRoutePng(*drawing);
    if (png.empty()) return { 500, "text/plain", "the image could not be encoded\n" };
    return { 200, "image/png", png };
}

Reply answer(const std::string& head, const PlaceTable& places)
{
    size_t lineEnd = head.find("\r\n");
    std::string requestLine = head.substr(0, lineEnd);
    size_t firstBlank = requestLine.find(' ');
    // Without a first blank, npos + 1 wraps to 0 and this search fails as well, so the test below
    // covers both cases.
    size_t secondBlank = requestLine.find(' ', firstBlank + 1);
    if (firstBlank == std::string::npos || secondBlank == std::string::npos)
        return { 400, "text/plain", "bad request line\n" };
    // Checked before the path, so another method gets 405 even for a path that does not exist.
    if (requestLine.substr(0, firstBlank) != "GET") return { 405, "text/plain", "GET only\n" };
    // Takes the text between the two blanks: in "GET /staticmap HTTP/1.1" they are at 3 and 14,
    // which leaves the 10 characters of "/staticmap".
    Target target = parseTarget(requestLine.substr(firstBlank + 1, secondBlank - firstBlank - 1));
    if (target.path == "/maps/geo") return geocode(target, places);
    if (target.path == "/staticmap") return staticMap(target);
    return { 404, "text/plain", "no such service\n" };
}

// send may accept only part of the data, so this repeats from where it stopped. MSG_NOSIGNAL turns
// a closed peer into an error return; otherwise SIGPIPE would end the process. A send timeout also
// returns false.
bool sendAll(int connection, const std::string& data)
{
    size_t sent = 0;
    while (sent < data.size()) {
        ssize_t count = send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

void serve(int connection, const PlaceTable& places)
{
    // The limit applies to a single receive or send call, and keeps a silent client from blocking
    // the one-at-a-time loop in main for good.
    timeval timeout { s_readTimeoutSeconds, 0 };
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the headers. That guarantees answer a complete request
    // line; any body is ignored.
    while (head.find("\r\n\r\n") == std::string::npos) {
        if (head.size() > s_longestHead) return;
        ssize_t count = recv(connection, buffer, sizeof buffer, 0);
        // An interrupted read is retried unless the signal asked for a stop. A closed peer, a
        // timeout or another error ends the connection without a reply.
        if (count < 0 && errno == EINTR && !s_stop) continue;
        if (count <= 0) return;
        head.append(buffer, static_cast<size_t>(count));
    }
    Reply reply = answer(head, places);
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status)
        + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + std::to_string(reply.body.size())
        + "\r\nConnection: close\r\n\r\n" + reply.body;
    // The result is not needed, since main closes the connection either way.
    sendAll(connection, out);
}

// The temporary file sits beside the target, so the rename stays within one file system and
// replaces the target in one step. The inner block closes the stream before that happens. A failed
// open shows up as a failed flush.
bool writePortFile(const std::string& path, int port)
{
    std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Returns 2 for main to pass on as the exit status for bad arguments; failures to listen or to
// write the port file exit with 1.
int usage(const char* message)
{
    std::fprintf(stderr, "geoserver: %s\nusage: geoserver [--port N] [--port-file FILE] [--places FILE]\n", message);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0;
    std::string portFile;
    PlaceTable places = PlaceTable::builtIn();
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Every option takes a value, so an option in last place is an error whatever its name.
        if (i + 1 >= argc) return usage(("missing value after " + option).c_str());
        std::string value = argv[++i];
        if (option == "--port") {
            char* end = nullptr;
            long number = std::strtol(value.c_str(), &end, 10);
            // "80x" is refused because parsing stops at the x. The empty string needs its own
            // test, as strtol leaves end at its terminator, just as after a good number.
            if (value.empty() || *end != '\0' || number < 0 || number > 65535) return usage("bad port");
            port = static_cast<int>(number);
        } else if (option == "--port-file") {
            portFile = value;
        } else if (option == "--places") {
            std::string error;
            std::optional<PlaceTable> loaded = PlaceTable::load(value, error);
            if (!loaded) return usage(error.c_str());
            // A loaded file replaces the built-in places rather than adding to them.
            places = std::move(*loaded);
        } else {
            return usage(("unknown option " + option).c_str());
        }
    }

    // Zeroed flags leave SA_RESTART off, so a signal makes a blocking recv return with EINTR and
    // the stop flag gets looked at.
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    // Lets a restarted server bind a fixed port while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // The order matters: getsockname runs after bind and overwrites address with the port actually
    // assigned, which is the only way to learn it when port is 0.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "geoserver: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
        return 1;
    }
    int boundPort = ntohs(address.sin_port);
    std::printf("%d\n", boundPort);
    // Output to a pipe is buffered, so without the flush a waiting parent process might not see
    // the port. The socket is already listening by now, so a client may connect as soon as it
    // reads the number.
    std::fflush(stdout);
    if (!portFile.empty() && !writePortFile(portFile, boundPort)) {
        std::fprintf(stderr, "geoserver: cannot write %s\n", portFile.c_str());
        return 1;
    }

    while (!s_stop) {
        pollfd wait { listener, POLLIN, 0 };
        // The half-second limit covers a signal that arrives between the test of s_stop and this
        // call: the flag is then seen on the next round. A timeout or an interrupted wait just
        // goes round again.
        int ready = poll(&wait, 1, 500);
        if (ready <= 0) continue;
        int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        serve(connection, places);
        close(connection);
    }
    close(listener);
    return 0;
}
