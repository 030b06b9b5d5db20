// Whether this device has an address to reach anything beyond itself.
#pragma once

class NetworkStatus {
public:
    // True when no interface has an IPv4 address other than 0.0.0.0 and the loopback addresses (127.x.x.x).
    static bool isOffline();
};
