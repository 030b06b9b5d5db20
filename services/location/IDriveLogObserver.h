// Told when a file of a drive log was written (the events of DriveLogEvent).
#pragma once

class IDriveLogObserver {
public:
    virtual ~IDriveLogObserver() = default;
    virtual void onDriveLogChanged(int logId, int event) = 0;
};
