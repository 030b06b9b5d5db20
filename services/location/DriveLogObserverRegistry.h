// Process-wide registry through which the writers of a drive log's files tell the screens showing that log.
//
// Observers are called on the notifying thread with the registry lock held, so they must not block on another
// thread that might notify; they may subscribe and unsubscribe from within their call (the walk is over a copy).
#pragma once

#include "services/location/IDriveLogObserver.h"

#include <cstdint>

// The second argument of every notification.
enum DriveLogEvent {
    DRIVELOG_EVENT_NAME = 2,                 // "name.txt" was written
    DRIVELOG_EVENT_MAP = 3,                  // "map.png" was stored
    DRIVELOG_EVENT_DEPARTURE = 4,            // "addresses.txt" holds the departure address only
    DRIVELOG_EVENT_BOTH_ADDRESSES = 5,       // "addresses.txt" holds both addresses
};

class DriveLogObserverRegistry {
public:
    static void create();
    // False for a null observer and after shutdown.
    static bool subscribe(IDriveLogObserver* observer, std::int32_t logId);
    static void unsubscribe(IDriveLogObserver* observer, std::int32_t logId);
    // False, calling nobody, after shutdown.
    static bool notify(std::int32_t logId, int event);
    // The registry stays inert from here on.
    static void shutdown();
};
