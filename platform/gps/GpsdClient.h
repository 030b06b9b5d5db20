// A connection to gpsd through libgps, closed with the object.
#pragma once

#include "platform/gpsapi.h"

#include <memory>
#include <optional>
#include <string>

namespace velmora::platform {

class GpsdClient {
public:
    GpsdClient();
    ~GpsdClient();
    GpsdClient(const GpsdClient&) = delete;
    GpsdClient& operator=(const GpsdClient&) = delete;

    // Connects and asks for reports; false when gpsd cannot be reached.
    bool connect(const std::string& host, const std::string& port);
    void close();
    bool connected() const { return m_open; }

    enum class Read { Nothing, Fix, Lost };
    // Waits up to timeoutMs for one report. A position report (TPV) gives one fix, merged with the precision of
    // the last sky report; record receives it.
    Read read(int timeoutMs, GPS_POSITION& record);

private:
    Read readReport(GPS_POSITION& record);
    // A connection found broken is closed without saying goodbye: the write would fail.
    Read dropConnection();

    struct Data;
    std::unique_ptr<Data> m_data;
    bool m_open = false;
};

} // namespace velmora::platform
