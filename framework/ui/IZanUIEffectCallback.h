// How an effect reports to its owner. The effect owns its callback and deletes it with itself.
#pragma once

class ZanUIEffect;

class IZanUIEffectCallback {
public:
    static constexpr int kValueChanged = 0;
    static constexpr int kStarted = 1;
    static constexpr int kFinished = 2;

    virtual ~IZanUIEffectCallback() = default;
    virtual void onEffectEvent(int event, ZanUIEffect* effect) = 0;
};
