/*
 * Turns one or two positions of a drive log into addresses and stores them. run does all the work
 * on the calling thread: fetch gathers the positions, runs the geocoder with this job as its
 * listener, and reads m_results straight afterwards, so the results must have been delivered by
 * the time the geocoder's run returns.
 */
#include "services/location/AddressFetcherJob.h"

#include "services/location/DriveLogStore.h"
#include "services/location/GoogleMapsGeocoder.h"

#include <string>

AddressFetcherJob::AddressFetcherJob(std::int32_t logId)
    : m_mode(Mode::WholeLog)
    , m_logId(logId)
{
}

AddressFetcherJob::AddressFetcherJob(std::int32_t logId, double latitude, double longitude)
    : m_mode(Mode::Position)
    , m_logId(logId)
    , m_position { latitude, longitude }
{
}

HRESULT AddressFetcherJob::run(bool*, BackgroundMgr::JobHelper*)
{
    fetch();
    // The job must have been created with new, and no member may be touched after this line.
    delete this;
    return kBackgroundJobFinished;
}

void AddressFetcherJob::onGeocoderResults(std::vector<RefPtr<GeocoderResult>> results)
{
    m_results = std::move(results);
}

void AddressFetcherJob::fetch()
{
    std::vector<GeoPosition> positions;
    if (m_mode == Mode::Position) {
        positions.push_back(m_position);
    } else {
        std::vector<TrackPoint> ends;
        // A log with a single record yields one point and is given up here, as is one that cannot
        // be read.
        if (readDriveLogEnds(m_logId, &ends) != 0 || ends.size() != 2) return;
        positions.push_back({ ends.front().latitude, ends.front().longitude });
        positions.push_back({ ends.back().latitude, ends.back().longitude });
    }

    GoogleMapsGeocoder geocoder(this, positions);
    geocoder.run(nullptr, nullptr);

    // Results are matched by place: the first belongs to the departure, the second to the
    // destination.
    const GeocoderResult* departure = !m_results.empty() ? m_results[0].get() : nullptr;
    const GeocoderResult* destination = m_results.size() > 1 ? m_results[1].get() : nullptr;
    if (departure == nullptr) return;
    if (m_mode == Mode::Position) {
        // A departure job that ran late must not replace the two addresses the closed log already has.
        std::wstring storedDeparture;
        std::wstring storedDestination;
        // The return value can be ignored: both texts are cleared first, so a missing file leaves
        // the destination empty and the write goes ahead.
        readDriveLogAddresses(m_logId, &storedDeparture, &storedDestination);
        if (!storedDestination.empty()) return;
    }
    writeDriveLogAddresses(m_logId, departure->getAddress(), destination != nullptr ? destination->getAddress() : L"");
}
