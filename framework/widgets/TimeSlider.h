// A progress bar that only shows: a coloured track with a white bar over it whose length is position / duration
// of the track's. Position and duration are in any one unit.
#pragma once

#include "framework/ui/ZanUIComponent.h"

#include <cstdint>

class ZanUINodeSprite;

class TimeSlider : public ZanUIComponent {
public:
    explicit TimeSlider(ZanUIDisplay* display);

    void setLayer(UINT layer) override;
    void setSize(LONG width, LONG height) override;
    void setAlpha(LONG alpha) override;

    using ZanUINode::setPosition;
    virtual void setPosition(std::int64_t position);
    virtual void setDuration(std::int64_t duration);
    // The position as the last update clamped it into 0 to the duration.
    virtual std::int64_t getPosition() const { return m_position; }
    virtual std::int64_t getDuration() const { return m_duration; }

    ZanUINodeSprite* getBarSprite() const { return m_bar; }
    ZanUINodeSprite* getTrackSprite() const { return m_track; }

protected:
    ~TimeSlider() override = default;

private:
    void updateBar();

    std::int64_t m_duration = 0;
    std::int64_t m_position = 0;
    ZanUINodeSprite* m_track;
    ZanUINodeSprite* m_bar;
};
