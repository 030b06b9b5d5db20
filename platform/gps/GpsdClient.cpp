/*
 * Reads reports from gpsd through libgps and turns each new position into a GPS_POSITION with its
 * validity bits. connect() opens the connection and starts the stream, read() waits for data and
 * leaves the decoding to readReport(), and a broken connection is closed and returned as
 * Read::Lost. m_open tells whether the libgps handle is in use; while it is false, read() gives
 * Lost until connect() succeeds again.
 */
#include "gps/GpsdClient.h"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <gps.h>

namespace velmora::platform {

namespace {

// A knot is 1852 metres an hour: 10 m/s gives about 19.44 knots.
constexpr double s_knotsPerMetrePerSecond = 3600.0 / 1852.0;

} // namespace

// Holds the libgps state, so that gps.h need not be included by the header. lastTime outlives a
// reconnect, so a fix already handed out is not given again.
struct GpsdClient::Data {
    gps_data_t gps {};
    timespec lastTime {};
};

GpsdClient::GpsdClient()
    : m_data(std::make_unique<Data>())
{
}

GpsdClient::~GpsdClient()
{
    close();
}

bool GpsdClient::connect(const std::string& host, const std::string& port)
{
    close();
    if (gps_open(host.c_str(), port.c_str(), &m_data->gps) != 0) return false;
    // Set before the stream is asked for, because close() does nothing while m_open is false and
    // the handle would stay open after a failure.
    m_open = true;
    if (gps_stream(&m_data->gps, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
        close();
        return false;
    }
    return true;
}

void GpsdClient::close()
{
    if (!m_open) return;
    gps_stream(&m_data->gps, WATCH_DISABLE, nullptr);
    gps_close(&m_data->gps);
    m_open = false;
}

GpsdClient::Read GpsdClient::read(int timeoutMs, GPS_POSITION& record)
{
    if (!m_open) return Read::Lost;
    // gps_waiting gives false both for a time-out and for a broken connection; errno tells them apart.
    errno = 0;
    // gps_waiting counts in microseconds: 500 ms become 500000.
    if (gps_waiting(&m_data->gps, timeoutMs * 1000)) return readReport(record);
    // EINTR means that a signal cut the wait short; the connection still stands and the caller may
    // read again.
    if (errno == 0 || errno == EINTR) return Read::Nothing;
    return dropConnection();
}

GpsdClient::Read GpsdClient::dropConnection()
{
    gps_close(&m_data->gps);
    m_open = false;
    return Read::Lost;
}

GpsdClient::Read GpsdClient::readReport(GPS_POSITION& record)
{
    if (gps_read(&m_data->gps, nullptr, 0) < 0) return dropConnection();
    const gps_data_t& gps = m_data->gps;
    if ((gps.set & (LATLON_SET | MODE_SET | SPEED_SET)) == 0) return Read::Nothing;
    // One fix per time stamp, whatever other reports come in between.
    if (gps.fix.time.tv_sec > 0 && gps.fix.time.tv_sec == m_data->lastTime.tv_sec
        && gps.fix.time.tv_nsec == m_data->lastTime.tv_nsec)
        return Read::Nothing;
    m_data->lastTime = gps.fix.time;

    // Each field is written together with its bit; a field without its bit keeps whatever the
    // caller's record held. A report below a 2D fix still returns Read::Fix, with at most the time
    // marked valid.
    DWORD valid = 0;
    if (gps.fix.mode >= MODE_2D && std::isfinite(gps.fix.latitude) && std::isfinite(gps.fix.longitude)) {
        record.dblLatitude = gps.fix.latitude;
        record.dblLongitude = gps.fix.longitude;
        valid |= GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE;
    }
    if (gps.fix.mode >= MODE_2D && std::isfinite(gps.fix.speed) && gps.fix.speed >= 0) {
        record.flSpeed = static_cast<float>(gps.fix.speed * s_knotsPerMetrePerSecond);
        valid |= GPS_VALID_SPEED;
    }
    if (gps.fix.mode >= MODE_2D && std::isfinite(gps.fix.track)) {
        record.flHeading = static_cast<float>(gps.fix.track);
        valid |= GPS_VALID_HEADING;
    }
    if (gps.fix.mode >= MODE_2D && std::isfinite(gps.dop.hdop) && gps.dop.hdop > 0) {
        record.flHorizontalDilutionOfPrecision = static_cast<float>(gps.dop.hdop);
        valid |= GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION;
    }
    if (gps.fix.time.tv_sec > 0) {
        std::tm utc {};
        time_t seconds = gps.fix.time.tv_sec;
        gmtime_r(&seconds, &utc);
        // tm counts years from 1900 and months from 0, while SYSTEMTIME wants the full year and
        // months from 1, with the weekday ahead of the day. 250000000 ns become 250 ms.
        record.stUTCTime = SYSTEMTIME { static_cast<WORD>(utc.tm_year + 1900), static_cast<WORD>(utc.tm_mon + 1),
            static_cast<WORD>(utc.tm_wday), static_cast<WORD>(utc.tm_mday), static_cast<WORD>(utc.tm_hour),
            static_cast<WORD>(utc.tm_min), static_cast<WORD>(utc.tm_sec),
            static_cast<WORD>(gps.fix.time.tv_nsec / 1000000) };
        valid |= GPS_VALID_UTC_TIME;
    }
    record.dwValidFields = valid;
    return Read::Fix;
}

} // namespace velmora::platform
