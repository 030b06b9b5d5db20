/*
 * Exercises the web lookups made for a recorded drive: turning positions into street addresses and
 * fetching a route image, together with the files and events those jobs leave behind. The fixture
 * points the device at a loopback HTTP server, writes a synthetic log to disk and listens for the
 * log's events; a test then runs a job and compares the requests, the stored files and the events.
 * Most tests call the job directly on the test thread, so its outcome can be checked as soon as
 * run returns. The last two go through real worker threads and a separate map server process, so
 * they wait for events before reading files. The device and its host must be set up before a job
 * runs.
 */
#include "framework/base/BackgroundMgrRegistry.h"
#include "framework/base/HTTPResponse.h"
#include "framework/host/ZanPowerControl.h"
#include "platform/gps/NmeaText.h"
#include "services/location/AddressFetcherJob.h"
#include "services/location/DriveLogObserverRegistry.h"
#include "services/location/DriveLogStore.h"
#include "services/location/GPSManualLogger.h"
#include "services/location/GeocoderResult.h"
#include "services/location/GoogleMapsGeocoder.h"
#include "services/location/GoogleStaticMapRetriever.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempDevice.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <platform/com.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <platform/time.h>
#include <platform/utf.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using velmora::test::ChildProcess;
using velmora::test::HttpReply;
using velmora::test::LoopbackHttpServer;
using velmora::test::runDeviceTool;
using velmora::test::TempDevice;

namespace {

// Doubles as a time in Unix seconds: makeLog stamps its points from it, and the recorded drive
// test holds the clock at it so that the logger arrives at the same id.
constexpr std::int32_t s_logId = 1781000000;

// Eight bytes with no zero among them, so the plain literal gives the full length.
const std::string s_pngSignature = "\x89PNG\r\n\x1a\n";

// The address goes in as it is, without escaping, so a caller can pass an entity or a nested
// element to test the parser with.
std::string geocoderAnswer(const std::string& address)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><result><Response><name>q</name>"
           "<Status><code>200</code></Status><Placemark id=\"p1\"><address>"
        + address + "</address></Placemark></Response></result>";
}

HttpReply reply(int status, const std::string& contentType, const std::string& body)
{
    HttpReply answer;
    answer.status = status;
    answer.headers = { { "Content-Type", contentType } };
    answer.body = body;
    return answer;
}

// The query as the server saw it, with the separators the client encoded put back.
std::string decoded(const std::string& target)
{
    // Only the encoded bar is turned back; other escapes stay as they were sent. For example
    // "a%7Cb" becomes "a|b".
    std::string out;
    for (size_t i = 0; i < target.size(); ++i) {
        // Near the end of the string compare looks at the characters that are left, so a cut-off
        // "%7" does not match and is copied as it is.
        if (target.compare(i, 3, "%7C") == 0 || target.compare(i, 3, "%7c") == 0) {
            out += '|';
            // The loop's own increment takes the third character of the escape.
            i += 2;
        } else {
            out += target[i];
        }
    }
    return out;
}

// A file that cannot be opened reads as an empty string, the same as an empty file. Tests that
// need to tell the two apart ask fileExists.
std::string readWhole(const std::wstring& path)
{
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD count = 0;
    // At the end of the file ReadFile succeeds with a count of 0, so both the result and the count
    // have to be tested.
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0)
        bytes.append(buffer, count);
    CloseHandle(file);
    return bytes;
}

bool fileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Events may come from a job thread while the test thread reads them, so the list is touched only
// under the mutex. Events keep the order in which they arrived.
class EventRecorder : public IDriveLogObserver {
public:
    void onDriveLogChanged(int logId, int event) override
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back({ logId, event });
        m_changed.notify_all();
    }
    std::vector<int> events()
    {
        std::lock_guard lock(m_mutex);
        std::vector<int> events;
        for (auto [id, event] : m_events)
            if (id == s_logId) events.push_back(event);
        return events;
    }
    bool waitForEvents(size_t count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate is checked before waiting, so events that came before the call count too.
        // The result is false if the count is not reached within 60 seconds.
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_events.size() >= count; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::pair<int, int>> m_events;
};

// A device whose map service is a scripted loopback server, with a drive log to work on.
class WebJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(runDeviceTool({ "init", m_device.root().string() }), 0);
        setHost(m_server.url(""));
        // Tests run jobs on this thread, and parsing the geocoder's XML needs COM on the thread
        // that does it.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        DriveLogObserverRegistry::create();
        DriveLogObserverRegistry::subscribe(&m_events, s_logId);
    }
    void TearDown() override
    {
        // The recorder is a member of the fixture and is destroyed after TearDown, so it has to
        // leave the registry here or the registry would keep a dangling pointer.
        DriveLogObserverRegistry::unsubscribe(&m_events, s_logId);
        CoUninitialize();
    }
    void setHost(const std::string& url) { ASSERT_EQ(runDeviceTool({ "web", "host", url }), 0); }

    // A closed log of count points along a line north-east of Stockholm.
    void makeLog(int count)
    {
        std::wstring folder = driveLogFolder(s_logId);
        // Creates the parent folder, the path up to the last backslash. The result is not checked
        // because the folder may exist already; a real failure shows up in the next call.
        CreateDirectoryW(folder.substr(0, folder.rfind(L'\\')).c_str(), nullptr);
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        // CREATE_ALWAYS empties an earlier log, so a test can call makeLog again for its next
        // case.
        HANDLE file = CreateFileW(driveLogFile(s_logId, L"log.dat").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        for (int i = 0; i < count; ++i) {
            TrackPoint point;
            // Point i lies i steps from the start. With a count of 120 the last point is i = 119,
            // at 59.3412, 18.0924, which is where the route test expects the red marker.
            point.latitude = 59.3293 + i * 0.0001;
            point.longitude = 18.0686 + i * 0.0002;
            point.distanceKm = i * 0.015;
            point.time = s_logId + i;
            ASSERT_EQ(writeTrackPoint(file, point), 0);
        }
        CloseHandle(file);
    }
    std::vector<std::string> addressLines()
    {
        // A missing file gives no lines, so a case in which nothing is written can expect an empty
        // list.
        std::istringstream text(readWhole(driveLogFile(s_logId, L"addresses.txt")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) {
            // getline splits at the line feed only, so the carriage return of a CRLF ending has to
            // be taken off here.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    // Runs the job to its end on the calling thread. The job is not deleted here and must not be
    // used after the call.
    void runJob(IBackgroundJob* job)
    {
        bool stamp = true;
        EXPECT_EQ(job->run(&stamp, nullptr), kBackgroundJobFinished);
    }

    // Members are destroyed in reverse order, so the temporary device outlives the server and the
    // recorder.
    TempDevice m_device;
    LoopbackHttpServer m_server;
    EventRecorder m_events;
};

class ResultsListener : public IGoogleMapsGeocoderListener {
public:
    // Each call replaces the addresses of the one before. A null result is kept as "(none)", so a
    // failed position still holds its place in the list.
    void onGeocoderResults(std::vector<RefPtr<GeocoderResult>> results) override
    {
        ++calls;
        addresses.clear();
        for (const RefPtr<GeocoderResult>& result : results)
            addresses.push_back(result ? velmora::platform::toUtf8(result->getAddress()) : "(none)");
    }

    int calls = 0;
    std::vector<std::string> addresses;
};

TEST(GeocoderResultTest, SerialisesAsCountAndAnsiBytes)
{
    GeocoderResult result(L"Göteborg");
    std::stringstream stream;
    result.serialize(stream);
    // Eight characters make nine bytes, since the o with dots takes two in UTF-8. The count 9
    // comes first as four little-endian bytes, then the text without a terminator: 4 + 9 = 13. The
    // length is passed explicitly because the zeros in the count would otherwise end the literal.
    EXPECT_EQ(stream.str(), std::string("\x09\x00\x00\x00G\xc3\xb6teborg", 13));

    GeocoderResult copy(L"old");
    copy.deserialize(stream);
    EXPECT_EQ(copy.getAddress(), L"Göteborg");

    std::stringstream empty;
    GeocoderResult(L"").serialize(empty);
    EXPECT_EQ(empty.str(), std::string(4, '\0'));
    copy.deserialize(empty);
    EXPECT_EQ(copy.getAddress(), L"Göteborg") << "a count of 0 replaced the address";

    // Four 0xff bytes are -1 as a signed count, which must leave the address alone just as 0 does.
    std::stringstream negative(std::string("\xff\xff\xff\xff", 4));
    copy.deserialize(negative);
    EXPECT_EQ(copy.getAddress(), L"Göteborg");
}

TEST(GeocoderParseTest, TakesTheFirstPlacemarksAddressTextOnly)
{
    // The job thread has COM, which the XML document needs.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    struct Case {
        const char* name;
        std::string body;
        const wchar_t* address; // null: no result
    };
    // The address has to be text directly inside an address element, in a Placemark under a
    // Response. The truncated case keeps 60 bytes, which ends inside the opening name tag. The
    // binary case gives its length, 8 + 3 = 11, because of its zero bytes.
    const Case cases[] = {
        { "address", geocoderAnswer("Kungsgatan 30, Stockholm"), L"Kungsgatan 30, Stockholm" },
        { "first placemark",
            "<r><Response><Placemark><address>First</address></Placemark><Placemark><address>Second</address>"
            "</Placemark></Response></r>",
            L"First" },
        { "entities", geocoderAnswer("A &amp; B"), L"A & B" },
        { "no placemark", "<r><Response><Status><code>602</code></Status></Response></r>", nullptr },
        { "no response", "<r><Placemark><address>x</address></Placemark></r>", nullptr },
        { "element instead of text", geocoderAnswer("<street>Kungsgatan</street>"), nullptr },
        { "empty address", geocoderAnswer(""), nullptr },
        { "not XML", "Service temporarily unavailable", nullptr },
        { "truncated XML", geocoderAnswer("Kungsgatan").substr(0, 60), nullptr },
        { "empty body", "", nullptr },
        { "binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), nullptr },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        HTTPResponse response;
        // The status is good in every case, so a missing result can only come from the body.
        response.setStatusCode(200);
        response.setBody(std::vector<BYTE>(test.body.begin(), test.body.end()));
        RefPtr<GeocoderResult> result = GoogleMapsGeocoder::parseResponse(&response);
        if (test.address == nullptr) {
            EXPECT_FALSE(result);
        } else {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->getAddress(), test.address);
        }
    }
    CoUninitialize();
}

TEST_F(WebJobsTest, WebHostTakesOnlyAServiceRoot)
{
    // One reason for refusal per entry: a path, another scheme, no host name, port 0, a port one
    // above 65535, user information, and no scheme at all.
    for (const char* bad : { "http://127.0.0.1:8080/maps", "ftp://example.org", "http://", "http://host:0",
             "http://host:65536", "http://user@host", "example.org" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(runDeviceTool({ "web", "host", bad }), 2);
    }
    std::string shown;
    ASSERT_EQ(runDeviceTool({ "web", "host" }, &shown), 0);
    EXPECT_EQ(shown, m_server.url("") + "\n") << "a refused URL changed the host";
    ASSERT_EQ(runDeviceTool({ "web", "host", "https://maps.example.org/" }), 0);
    ASSERT_EQ(runDeviceTool({ "web", "host" }, &shown), 0);
    // The trailing slash is dropped, so a path starting with a slash can be appended to the host.
    EXPECT_EQ(shown, "https://maps.example.org\n");
}

TEST_F(WebJobsTest, GeocoderAsksOncePerPositionAndKeepsTheirOrder)
{
    m_server.on("/maps/geo", reply(200, "text/xml", geocoderAnswer("Drottninggatan 1")));
    ResultsListener listener;
    // The geocoder can live on the stack because run does not delete it; the test goes on to call
    // cancel on the same object.
    GoogleMapsGeocoder geocoder(&listener, { { 59.3293, -0.1 }, { -33.8688, 151.2093 } });
    EXPECT_EQ(geocoder.run(nullptr, nullptr), kBackgroundJobFinished);
    EXPECT_EQ(listener.calls, 1);
    // Both positions get the same scripted answer, so this shows only that there is one result for
    // each. The order is proved by the request targets below.
    EXPECT_EQ(listener.addresses, (std::vector<std::string> { "Drottninggatan 1", "Drottninggatan 1" }));
    std::vector<velmora::test::HttpRequestRecord> requests = m_server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    // Latitude comes first, and both numbers have seven decimals whatever their size.
    EXPECT_EQ(requests[0].target, "/maps/geo?output=xml&sensor=true&q=59.3293000,-0.1000000");
    EXPECT_EQ(requests[1].target, "/maps/geo?output=xml&sensor=true&q=-33.8688000,151.2093000");

    // Cancelling tells the listener once more, with an empty list rather than a list of null
    // results.
    geocoder.cancel();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_TRUE(listener.addresses.empty());
}

TEST_F(WebJobsTest, FailedLookupsGiveNoResult)
{
    struct Case {
        const char* name;
        HttpReply answer;
    };
    HttpReply tooBig = reply(200, "text/xml", geocoderAnswer(std::string(9 * 1024 * 1024, 'x')));
    HttpReply cut = reply(200, "text/xml", geocoderAnswer("Kungsgatan 30"));
    // The body is 186 bytes long without its headers, so closing after 150 loses its end whether
    // or not headers are counted.
    cut.closeAfter = 150;
    const Case cases[] = {
        { "status 500", reply(500, "text/xml", geocoderAnswer("Kungsgatan 30")) },
        { "status 404", reply(404, "text/html", "<html/>") },
        { "beyond the client's cap", tooBig },
        { "connection lost mid-body", cut },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_server.on("/maps/geo", test.answer);
        ResultsListener listener;
        GoogleMapsGeocoder geocoder(&listener, { { 59.3293, 18.0686 } });
        geocoder.run(nullptr, nullptr);
        // A failed lookup still reports back, with one null result for the one position asked.
        EXPECT_EQ(listener.addresses, (std::vector<std::string> { "(none)" }));
    }
}

TEST_F(WebJobsTest, WithoutHostNothingIsAskedAndNothingWritten)
{
    // The server would answer if it were asked, so an empty request list means the jobs never
    // tried.
    m_server.on("/maps/geo", reply(200, "text/xml", geocoderAnswer("Kungsgatan 30")));
    ASSERT_EQ(runDeviceTool({ "web", "host", "none" }), 0);
    makeLog(10);
    runJob(new AddressFetcherJob(s_logId));
    runJob(new GoogleStaticMapRetriever(s_logId));
    EXPECT_EQ(m_server.requests().size(), 0u);
    EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"addresses.txt")));
    EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"map.png")));
    EXPECT_TRUE(m_events.events().empty());
}

// The loopback map service program, answering from a table of places.
class GeoServer {
public:
    // The first line the program prints is taken as its port. If it prints nothing the port stays
    // empty and started returns false, which tests check before using the URL.
    explicit GeoServer(const std::string& placesFile)
        : m_process({ std::string(VELMORA_TEST_BIN_DIR) + "/geoserver", "--places", placesFile })
    {
        m_port = m_process.readLine();
    }
    // The wait after the kill collects the ended process, so none is left behind between cases.
    ~GeoServer()
    {
        m_process.kill();
        m_process.wait();
    }
    std::string url() const { return "http://127.0.0.1:" + m_port; }
    bool started() const { return !m_port.empty(); }

private:
    ChildProcess m_process;
    std::string m_port;
};

// One line of the places file, with the address last because it contains spaces. The default
// radius of 0.01 km is 10 m, well under the roughly 64 m between the two ends of a five-point log,
// so one place cannot answer for both.
std::string place(double latitude, double longitude, const std::string& address, double radiusKm = 0.01)
{
    char line[256];
    std::snprintf(line, sizeof line, "%.7f %.7f %.3f %s\n", latitude, longitude, radiusKm, address.c_str());
    return line;
}

TEST_F(WebJobsTest, WholeLogJobWritesWhatTheServiceFound)
{
    // The log of makeLog(5) starts at 59.3293, 18.0686 and ends at 59.3297, 18.0694.
    const std::string start = place(59.3293, 18.0686, "Drottninggatan 1, Stockholm");
    const std::string end = place(59.3297, 18.0694, "Kungsgatan 30, Stockholm");
    struct Case {
        const char* name;
        std::string places;
        std::vector<std::string> lines;
        std::vector<int> events;
    };
    // The departure is needed for anything to be stored: a destination found alone writes no file
    // and sends no event.
    const Case cases[] = {
        { "both found", start + end, { "Drottninggatan 1, Stockholm", "Kungsgatan 30, Stockholm" },
            { DRIVELOG_EVENT_BOTH_ADDRESSES } },
        { "destination unknown", start, { "Drottninggatan 1, Stockholm" }, { DRIVELOG_EVENT_DEPARTURE } },
        { "departure unknown", end, {}, {} },
    };
    int number = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        GeoServer server(m_device.write("places" + std::to_string(++number) + ".txt", test.places).string());
        ASSERT_TRUE(server.started());
        setHost(server.url());
        makeLog(5);
        // Removes the addresses of the case before, which could otherwise pass for this case's
        // result.
        DeleteFileW(driveLogFile(s_logId, L"addresses.txt").c_str());
        // The recorder keeps its events across cases, so only those after this count belong to the
        // current one.
        size_t before = m_events.events().size();
        runJob(new AddressFetcherJob(s_logId));
        EXPECT_EQ(addressLines(), test.lines);
        std::vector<int> events = m_events.events();
        EXPECT_EQ(std::vector<int>(events.begin() + static_cast<long>(before), events.end()), test.events);
    }
}

TEST_F(WebJobsTest, OnePointLogGetsNoAddressesFromTheWholeLogJob)
{
    m_server.on("/maps/geo", reply(200, "text/xml", geocoderAnswer("Drottninggatan 1")));
    makeLog(1);
    runJob(new AddressFetcherJob(s_logId));
    // With a single point there is no separate destination, and the job gives up before asking the
    // service.
    EXPECT_EQ(m_server.requestCount("/maps/geo"), 0u);
    EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"addresses.txt")));
}

TEST_F(WebJobsTest, DepartureJobNeverReplacesBothAddresses)
{
    m_server.on("/maps/geo", reply(200, "text/xml", geocoderAnswer("Drottninggatan 1")));
    makeLog(3);
    // Given a position, the job looks up only the departure and writes a single line, in contrast
    // to the whole-log form that takes just the id.
    runJob(new AddressFetcherJob(s_logId, 59.3293, 18.0686));
    EXPECT_EQ(addressLines(), (std::vector<std::string> { "Drottninggatan 1" }));
    EXPECT_EQ(m_events.events(), (std::vector<int> { DRIVELOG_EVENT_DEPARTURE }));
    EXPECT_EQ(m_server.requests().at(0).target, "/maps/geo?output=xml&sensor=true&q=59.3293000,18.0686000");

    // The closed log got both addresses before a late departure job ran.
    ASSERT_TRUE(writeDriveLogAddresses(s_logId, L"Start", L"End"));
    m_server.on("/maps/geo", reply(200, "text/xml", geocoderAnswer("Late departure")));
    runJob(new AddressFetcherJob(s_logId, 59.3293, 18.0686));
    EXPECT_EQ(addressLines(), (std::vector<std::string> { "Start", "End" }));
    // There is no second departure event, since the late job left the file as it was.
    EXPECT_EQ(m_events.events(), (std::vector<int> { DRIVELOG_EVENT_DEPARTURE, DRIVELOG_EVENT_BOTH_ADDRESSES }));
}

TEST_F(WebJobsTest, RouteRequestSamplesFiftyPointsAndStoresThePng)
{
    // Not a decodable image: the signature followed by filler is enough for the retriever to store
    // it.
    const std::string png = s_pngSignature + std::string(2000, '\x42');
    m_server.on("/staticmap", reply(200, "image/png", png));
    makeLog(120);
    runJob(new GoogleStaticMapRetriever(s_logId));

    ASSERT_EQ(m_server.requestCount("/staticmap"), 1u);
    std::string target = decoded(m_server.requests().at(0).target);
    const std::string head = "/staticmap?size=480x488&format=png32&maptype=mobile&sensor=true&path=rgb:0x0000ff|";
    ASSERT_EQ(target.compare(0, head.size(), head), 0) << target;
    size_t markers = target.find("&markers=");
    ASSERT_NE(markers, std::string::npos);
    // Starts one character early, at the bar that ends the head, so that each point has exactly
    // one bar before it and counting bars counts points.
    std::string path = target.substr(head.size() - 1, markers - head.size() + 1);
    size_t points = 0;
    for (char c : path)
        points += c == '|';
    // The log has 120 points, so the request carries a sample and not the whole track.
    EXPECT_EQ(points, 50u);
    // The first 23 characters are two bars around two ten-character numbers and a comma, so the
    // sample begins at the log's first point.
    EXPECT_EQ(path.substr(0, 23), "|59.3293000,18.0686000|");
    EXPECT_EQ(target.substr(markers), "&markers=59.3293000,18.0686000,blue|59.3412000,18.0924000,red");

    EXPECT_EQ(readWhole(driveLogFile(s_logId, L"map.png")), png);
    // A leftover temporary file would mean the image was not moved to its final name.
    EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"map.png.tmp")));
    EXPECT_EQ(m_events.events(), (std::vector<int> { DRIVELOG_EVENT_MAP }));

    // An image is fetched once.
    runJob(new GoogleStaticMapRetriever(s_logId));
    EXPECT_EQ(m_server.requestCount("/staticmap"), 1u);
}

TEST_F(WebJobsTest, RouteAnswersThatAreNotAWholePngAreNotStored)
{
    struct Case {
        const char* name;
        HttpReply answer;
    };
    const std::string png = s_pngSignature + std::string(500, '\x42');
    HttpReply cut = reply(200, "image/png", png);
    // The body is 8 + 500 = 508 bytes, so the connection closes well before its end although the
    // signature has arrived.
    cut.closeAfter = 200;
    const Case cases[] = {
        { "other content type", reply(200, "image/jpeg", png) },
        { "content type with parameters", reply(200, "image/png; q=1", png) },
        { "status 404", reply(404, "image/png", png) },
        { "empty body", reply(200, "image/png", "") },
        { "no PNG signature", reply(200, "image/png", "<html>quota exceeded</html>") },
        { "short signature", reply(200, "image/png", s_pngSignature.substr(0, 5)) },
        { "beyond the client's cap", reply(200, "image/png", s_pngSignature + std::string(9 * 1024 * 1024, 'x')) },
        { "connection lost mid-body", cut },
    };
    // One log serves all cases, because none of them may leave an image that would stop the next
    // one from asking.
    makeLog(10);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        m_server.on("/staticmap", test.answer);
        runJob(new GoogleStaticMapRetriever(s_logId));
        EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"map.png")));
        EXPECT_FALSE(fileExists(driveLogFile(s_logId, L"map.png.tmp")));
    }
    EXPECT_TRUE(m_events.events().empty());
    // One request per case shows that each answer was really fetched and refused, and that a
    // refusal is not retried within the run.
    EXPECT_EQ(m_server.requestCount("/staticmap"), std::size(cases));
}

TEST_F(WebJobsTest, JobsOnTheJobThreadFetchFromTheMapService)
{
    GeoServer server(m_device
                         .write("places.txt",
                             place(59.3293, 18.0686, "Drottninggatan 1, Stockholm")
                                 + place(59.3302, 18.0704, "Kungsgatan 30, Stockholm"))
                         .string());
    ASSERT_TRUE(server.started());
    setHost(server.url());
    makeLog(10);
    ASSERT_EQ(submitJob(0, new AddressFetcherJob(s_logId), 0, 0), 1);
    ASSERT_EQ(submitJob(0, new GoogleStaticMapRetriever(s_logId), 0, 0), 1);
    ASSERT_TRUE(m_events.waitForEvents(2));
    std::vector<int> events = m_events.events();
    // The two jobs may finish in either order, so the events are compared sorted by value.
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, (std::vector<int> { DRIVELOG_EVENT_MAP, DRIVELOG_EVENT_BOTH_ADDRESSES }));
    EXPECT_EQ(addressLines(), (std::vector<std::string> { "Drottninggatan 1, Stockholm", "Kungsgatan 30, Stockholm" }));

    // A real image: signature, then the header chunk with the asked size.
    std::string map = readWhole(driveLogFile(s_logId, L"map.png"));
    // The signature takes 8 bytes and the header chunk 25: length 4, type 4, data 13 and checksum
    // 4.
    ASSERT_GT(map.size(), 33u);
    EXPECT_EQ(map.substr(0, 8), s_pngSignature);
    EXPECT_EQ(map.substr(12, 4), "IHDR");
    // Width and height are big-endian: 0x01e0 is 480 and 0x01e8 is 488, the size in the request.
    EXPECT_EQ(map.substr(16, 8), std::string("\0\0\x01\xe0\0\0\x01\xe8", 8));
}

// NMEA text of a drive due north from 59.3293 N, 18.0686 E: one fix a second, 0.0001 degree apart, at 30 km/h.
std::string northboundDrive(int fixes)
{
    std::string log;
    for (int i = 0; i < fixes; ++i) {
        double latitude = 59.3293 + i * 0.0001;
        // NMEA gives degrees and minutes in one number. For the first fix 0.3293 * 60 = 19.758,
        // printed as 5919.7580; the fixed longitude is 18 degrees and 0.0686 * 60 = 4.116 minutes.
        double minutes = (latitude - 59.0) * 60.0;
        char stamp[16];
        // The index is used as the seconds of the time, so a drive must stay within 60 fixes.
        std::snprintf(stamp, sizeof stamp, "1200%02d.00", i);
        char body[160];
        // The speed field is in knots: 16.2 knots is about 30 km/h.
        std::snprintf(body, sizeof body, "GPRMC,%s,A,59%07.4f,N,01804.1160,E,16.2,0.0,210626,,", stamp, minutes);
        log += velmora::test::nmeaSentence(body) + "\r\n";
        std::snprintf(body, sizeof body, "GPGGA,%s,59%07.4f,N,01804.1160,E,1,08,0.9,20.0,M,0.0,M,,", stamp, minutes);
        log += velmora::test::nmeaSentence(body) + "\r\n";
    }
    return log;
}

TEST_F(WebJobsTest, RecordedDriveGetsItsAddressesAndRouteImageAtTheStop)
{
    // The clock is held at the log's id, so the drive gets that id.
    std::uint64_t ticks = (static_cast<std::uint64_t>(s_logId) + 11644473600ULL) * 10000000ULL;
    // A FILETIME counts 100-nanosecond ticks from 1601, hence the 11644473600 seconds added to
    // reach 1970 and the factor of ten million. The 64-bit value is split into its low and high
    // halves.
    velmora::platform::setNowForTest(true, FILETIME { static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32) });

    GeoServer server(m_device
                         .write("places.txt",
                             place(59.3293, 18.0686, "Drottninggatan 1, Stockholm", 0.05)
                                 + place(59.3322, 18.0686, "Kungsgatan 30, Stockholm", 0.05))
                         .string());
    ASSERT_TRUE(server.started());
    setHost(server.url());
    ASSERT_EQ(
        runDeviceTool({ "gps", "replay", m_device.write("drive.nmea", northboundDrive(30)).string(), "--speed", "30" }),
        0);

    // The test holds its own reference, so the power control lasts until the release at the end,
    // after the GPS has been let go.
    auto* power = new ZanPowerControl();
    power->addRef();
    GPSConfig config;
    config.maxHdop = 6;
    config.deadzoneKm = 0.006;
    RefPtr<GPS> gps(new GPS(power, config));
    {
        GPSManualLogger logger(gps, nullptr);
        ASSERT_TRUE(logger.start());
        // The departure is looked up while the drive is recorded.
        ASSERT_TRUE(m_events.waitForEvents(1));
        // 29 steps of about 11.1 m; the replay has ended when the distance stays still. A loaded machine may
        // let the logger miss a fix at either end, which the places' 50 m cover.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        double distance = -1;
        while (std::chrono::steady_clock::now() < deadline) {
            double before = logger.getDistance();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            distance = logger.getDistance();
            // The whole drive is about 0.32 km. Asking for 0.25 first keeps a pause early in the
            // replay from being taken for its end.
            if (distance >= 0.25 && distance == before) break;
        }
        ASSERT_GE(distance, 0.25) << "the replay did not reach its end";
        // Closing the log starts the lookup of both addresses and of the image, the two events
        // still to come after the departure.
        logger.stop();
    }
    ASSERT_TRUE(m_events.waitForEvents(3));
    std::vector<int> events = m_events.events();
    ASSERT_EQ(events.size(), 3u);
    // Only the departure has a fixed place, because it was waited for before the stop; the other
    // two may come in either order.
    EXPECT_EQ(events[0], DRIVELOG_EVENT_DEPARTURE);
    std::sort(events.begin(), events.end());
    EXPECT_EQ(
        events, (std::vector<int> { DRIVELOG_EVENT_MAP, DRIVELOG_EVENT_DEPARTURE, DRIVELOG_EVENT_BOTH_ADDRESSES }));
    EXPECT_EQ(addressLines(), (std::vector<std::string> { "Drottninggatan 1, Stockholm", "Kungsgatan 30, Stockholm" }));
    std::string map = readWhole(driveLogFile(s_logId, L"map.png"));
    ASSERT_GT(map.size(), 24u);
    EXPECT_EQ(map.substr(0, 8), s_pngSignature);
    EXPECT_EQ(map.substr(16, 8), std::string("\0\0\x01\xe0\0\0\x01\xe8", 8));

    gps = nullptr;
    power->release();
    // The held clock is global to the process, so it has to be given back for the tests that
    // follow.
    velmora::platform::setNowForTest(false, FILETIME {});
}

} // namespace
