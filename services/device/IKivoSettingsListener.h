// Hears that a setting changed: 2 automatic tracking, 3 distance units.
#pragma once

class IKivoSettingsListener {
public:
    static constexpr int AutoTrackChanged = 2;
    static constexpr int DistanceUnitsChanged = 3;

    virtual void onSettingChanged(int id) = 0;
    virtual ~IKivoSettingsListener() = default;
};
