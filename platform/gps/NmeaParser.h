// Merges NMEA 0183 sentences into one position record per fix epoch (per time stamp).
#pragma once

#include "platform/gpsapi.h"

#include <optional>
#include <string_view>

namespace velmora::platform {

struct GpsEpoch {
    GPS_POSITION position;
    std::optional<double> secondsOfDay; // the epoch's UTC time stamp, when a sentence gave one
};

class NmeaParser {
public:
    NmeaParser();

    // Takes one line (with or without its line end). Returns the previous epoch when this sentence opens a new
    // one. Damaged sentences, other talkers' and vendor sentences and unknown types are skipped.
    std::optional<GpsEpoch> addLine(std::string_view line);
    // The epoch still being gathered, once the input has ended.
    std::optional<GpsEpoch> finish();

private:
    struct Fields;
    void startEpoch(std::optional<double> secondsOfDay);
    void applyRmc(const Fields& fields);
    void applyGga(const Fields& fields);
    void applyGsa(const Fields& fields);
    void applyVtg(const Fields& fields);
    bool setLatitudeLongitude(const Fields& fields, size_t first);
    void setTime(double secondsOfDay);

    GPS_POSITION m_last; // the last known value of every field
    DWORD m_epochValid = 0;
    std::optional<double> m_epochTime;
    bool m_epochOpen = false;
};

// The checked body of one sentence: the text between '$' and '*', when the checksum matches.
std::optional<std::string_view> nmeaSentenceBody(std::string_view line);

} // namespace velmora::platform
