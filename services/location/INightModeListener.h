// Told when night mode switches between day and night.
#pragma once

class INightModeListener {
public:
    virtual void onNightModeChanged(bool night) = 0;

protected:
    ~INightModeListener() = default;
};
