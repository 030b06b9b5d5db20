// Told on the job thread how many contacts match after a filter request; tag is that request's own tag.
#pragma once

class IContactsCacheListener {
public:
    virtual void onResults(int count, int tag) = 0;

protected:
    ~IContactsCacheListener() = default;
};
