/*
 * Builds a map request from a log's points, checks that the answer really is an image and puts it
 * in place as a finished file. retrieve() holds the work and may return at any step, while run()
 * does the clean-up after it whatever happened. Observers are notified only when the new image is
 * in place.
 */
#include "services/location/GoogleStaticMapRetriever.h"

#include "framework/base/HTTPConnection.h"
#include "framework/base/HTTPResponse.h"
#include "services/location/DriveLogObserverRegistry.h"
#include "services/location/DriveLogStore.h"
#include "services/location/WebServiceHost.h"

#include <cstring>
#include <memory>
#include <platform/files.h>
#include <platform/kernel.h>

namespace {

const unsigned char s_pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

std::wstring point(const TrackPoint& trackPoint)
{
    return formatCoordinate(trackPoint.latitude) + L"," + formatCoordinate(trackPoint.longitude);
}

bool isPng(const HTTPResponse& response)
{
    // The length is tested first, so memcmp never reads past a body shorter than the eight
    // signature bytes.
    return response.getBodyLength() >= sizeof s_pngSignature
        && std::memcmp(response.getBody(), s_pngSignature, sizeof s_pngSignature) == 0;
}

// The whole body into the file, or false (the file may then hold part of it).
bool writeAll(const std::wstring& path, const BYTE* data, std::uint32_t length)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    // WriteFile may take less than asked: of 1000 bytes, a first write of 600 leaves done at 600
    // and the next asks for 400. A write of 0 bytes counts as failed, otherwise the loop would
    // never end.
    for (std::uint32_t done = 0; done < length && written;) {
        DWORD count = 0;
        written = WriteFile(file, data + done, length - done, &count, nullptr) && count > 0;
        done += count;
    }
    // CloseHandle stands first so that the handle is closed even when a write failed.
    return CloseHandle(file) && written;
}

} // namespace

GoogleStaticMapRetriever::GoogleStaticMapRetriever(std::int32_t logId)
    : m_logId(logId)
{
}

std::wstring GoogleStaticMapRetriever::requestPath(const std::vector<TrackPoint>& points)
{
    std::wstring path = L"/staticmap?size=480x488&format=png32&maptype=mobile&sensor=true&path=rgb:0x0000ff";
    for (const TrackPoint& trackPoint : points)
        path += L"|" + point(trackPoint);
    // front() and back() need at least one point; with exactly one, both markers fall on the same
    // place.
    path += L"&markers=" + point(points.front()) + L",blue|" + point(points.back()) + L",red";
    return path;
}

HRESULT GoogleStaticMapRetriever::run(bool*, BackgroundMgr::JobHelper*)
{
    retrieve();
    // The job must have been made with new, and no member may be touched after this.
    delete this;
    return kBackgroundJobFinished;
}

void GoogleStaticMapRetriever::retrieve()
{
    std::wstring mapPath;
    bool exists = false;
    driveLogMapFile(m_logId, &mapPath, &exists);
    if (exists) return;

    std::vector<TrackPoint> points;
    if (readDriveLogPoints(m_logId, &points, MaximumPathPoints) != 0 || points.empty()) return;

    std::wstring url = webServiceUrl(requestPath(points));
    if (url.empty()) return;
    HTTPConnection connection;
    if (!connection.open(url, 0)) return;
    std::unique_ptr<HTTPResponse> response(connection.send());
    connection.Close();
    if (!response || response->getStatusCode() != 200 || response->getHeader(L"Content-Type") != L"image/png"
        || response->getBodyLength() == 0 || !isPng(*response))
        return;

    // Written beside the image and renamed when whole, so a failed or short write never leaves a "map.png".
    std::wstring temporaryPath = mapPath + L".tmp";
    // MoveFileW does not replace an existing file, so an image that appeared in the meantime stays
    // and the temporary one is removed.
    if (!writeAll(temporaryPath, response->getBody(), response->getBodyLength())
        || !MoveFileW(temporaryPath.c_str(), mapPath.c_str())) {
        DeleteFileW(temporaryPath.c_str());
        return;
    }
    DriveLogObserverRegistry::notify(m_logId, DRIVELOG_EVENT_MAP);
}
