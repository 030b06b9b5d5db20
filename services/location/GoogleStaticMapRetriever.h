// Fetches the route image of a closed drive log from the map service and stores it as the log's "map.png".
// Runs once on the shared job thread and deletes itself; an image already there is never fetched again.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "services/location/TrackPoint.h"

#include <cstdint>
#include <string>
#include <vector>

class GoogleStaticMapRetriever : public IBackgroundJob {
public:
    static constexpr std::uint32_t MaximumPathPoints = 50;

    explicit GoogleStaticMapRetriever(std::int32_t logId);

    // Deletes the job and returns kBackgroundJobFinished.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;

    // "/staticmap?size=480x488&...&path=rgb:0x0000ff|LAT,LON...&markers=FIRST,blue|LAST,red"; points not empty.
    static std::wstring requestPath(const std::vector<TrackPoint>& points);

private:
    void retrieve();

    std::int32_t m_logId;
};
