// Hears every level a volume slider applies (0 to 14), also when it did not change.
#pragma once

class VolumeSlider;

class VolumeSliderListener {
public:
    virtual void onVolumeChanged(VolumeSlider* slider, int level) = 0;

protected:
    virtual ~VolumeSliderListener() = default;
};
