// Values running from their from values to their to values over a duration, along an easing curve.
//
// Curves: 1 e^2, 2 e^4, 3 1-(1-e)^2, 4 1-(1-e)^3, 5 1-(1-e)^4, any other linear. Mode 0 interpolates the eased
// fraction linearly (rounded to the nearest); mode 1 along half a cosine.
#pragma once

#include "framework/ui/ZanUIEffect.h"

class ZanUIInterpolationEffect : public ZanUIEffect {
public:
    static constexpr int kModeLinear = 0;
    static constexpr int kModeCosine = 1;
    static constexpr int kCurveLinear = 0;
    static constexpr int kCurveSquare = 1;
    static constexpr int kCurveFourth = 2;
    static constexpr int kCurveSquareOut = 3;
    static constexpr int kCurveCubeOut = 4;
    static constexpr int kCurveFourthOut = 5;

    ZanUIInterpolationEffect(IZanUIEffectCallback* callback, DWORD startTime);

    // Channels 1 to 3 (others are cut to that range); the start moves by the delay and the end lies the duration
    // after it.
    void setup(int channels, const LONG* from, const LONG* to, DWORD duration, DWORD delay, int mode, int curve);
    void setupSingle(LONG from, LONG to, DWORD duration, DWORD delay, int mode, int curve);

    void updateAt(DWORD time) override;

    LONG value() const { return getValue(0); }
    LONG getFrom() const { return m_from[0]; }
    LONG getTo() const { return m_to[0]; }
    DWORD getEndTime() const { return m_endTime; }

private:
    // The eased 16.16 fraction of a curve, and the value of one channel at an eased fraction.
    static LONG ease(int curve, LONG fraction);
    static LONG interpolate(int mode, LONG from, LONG to, LONG eased);

    int m_channels = 1;
    LONG m_from[kChannels] = {};
    LONG m_to[kChannels] = {};
    DWORD m_endTime;
    int m_mode = kModeLinear;
    int m_curve = kCurveLinear;
};
