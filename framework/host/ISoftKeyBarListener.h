// Hears the soft keys of a soft-key state, on the UI thread.
#pragma once

class ISoftKeyBarListener {
public:
    virtual ~ISoftKeyBarListener() = default;
    // key: 0 left, 1 right.
    virtual void onSoftKey(int key) = 0;
};
