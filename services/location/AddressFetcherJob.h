// Looks up the departure (and destination) address of a drive log and writes them to its "addresses.txt". Runs
// once on the shared job thread and deletes itself.
#pragma once

#include "framework/base/IBackgroundJob.h"
#include "framework/base/RefPtr.h"
#include "services/location/GeoPosition.h"
#include "services/location/GeocoderResult.h"
#include "services/location/IGoogleMapsGeocoderListener.h"

#include <cstdint>
#include <vector>

class AddressFetcherJob : public IBackgroundJob, public IGoogleMapsGeocoderListener {
public:
    // Both addresses of a closed log, from its first and last point.
    explicit AddressFetcherJob(std::int32_t logId);
    // The departure of a log being recorded, from the position given; it reads no file.
    AddressFetcherJob(std::int32_t logId, double latitude, double longitude);

    // Deletes the job and returns kBackgroundJobFinished.
    HRESULT run(bool* stampFlag, BackgroundMgr::JobHelper* record) override;
    void onGeocoderResults(std::vector<RefPtr<GeocoderResult>> results) override;

private:
    enum class Mode { Position, WholeLog };

    void fetch();

    Mode m_mode;
    std::int32_t m_logId;
    GeoPosition m_position;
    std::vector<RefPtr<GeocoderResult>> m_results;
};
