// The media player control: a component that loads a file by URL and starts it, with transport controls,
// settings and its current media, reporting play-state changes to its event sinks (an IDispatch for
// DIID__WMPOCXEvents, event PlayStateChange with the new state as its one argument). The control belongs to the
// thread that created it: that thread must pump its messages, and its events are told there.
#pragma once

#include "platform/comconnection.h"
#include "platform/comdispatch.h"

DEFINE_GUID(CLSID_WindowsMediaPlayer, 0xA117033D, 0x66A6, 0x4A53, 0xAA, 0x1E, 0xF8, 0xEF, 0xE1, 0xD6, 0xC4, 0xA5);
DEFINE_GUID(IID_IWMPPlayer, 0x2062BBFB, 0x64BD, 0x470C, 0xBF, 0xEE, 0x89, 0x05, 0x0A, 0xDA, 0xE5, 0x73);
DEFINE_GUID(IID_IWMPControls, 0x06434AA8, 0xD0BC, 0x4B77, 0xB6, 0x77, 0x81, 0xE1, 0x1A, 0x55, 0xA7, 0xA9);
DEFINE_GUID(IID_IWMPSettings, 0x4FABCC9D, 0x77BC, 0x4792, 0xBC, 0x8F, 0xFD, 0x30, 0x4B, 0x18, 0xB5, 0x52);
DEFINE_GUID(IID_IWMPMedia, 0x62C39CD0, 0xEEB7, 0x470C, 0x8B, 0x6A, 0x07, 0xCE, 0x70, 0x80, 0x87, 0xA8);
DEFINE_GUID(DIID__WMPOCXEvents, 0x0A18AFD5, 0x8341, 0x4903, 0x80, 0xE3, 0x82, 0x71, 0x1D, 0xC0, 0x8B, 0xD5);

// The event number of PlayStateChange.
#define DISPID_WMPCOREEVENT_PLAYSTATECHANGE 5101

enum WMPPlayState : LONG {
    wmppsUndefined = 0,
    wmppsStopped = 1,
    wmppsPaused = 2,
    wmppsPlaying = 3,
    wmppsMediaEnded = 8,
    wmppsReady = 10,
};

struct IWMPMedia : IUnknown {
    static constexpr const IID& interfaceId = IID_IWMPMedia;
    using BaseInterface = IUnknown;
    // Seconds.
    virtual HRESULT get_duration(double* seconds) = 0;
};

struct IWMPControls : IUnknown {
    static constexpr const IID& interfaceId = IID_IWMPControls;
    using BaseInterface = IUnknown;
    // S_FALSE when there is no media to play (nothing loaded, or it was closed).
    virtual HRESULT play() = 0;
    virtual HRESULT pause() = 0;
    virtual HRESULT stop() = 0;
    virtual HRESULT get_currentPosition(double* seconds) = 0;
    virtual HRESULT put_currentPosition(double seconds) = 0;
};

struct IWMPSettings : IUnknown {
    static constexpr const IID& interfaceId = IID_IWMPSettings;
    using BaseInterface = IUnknown;
    // 0..100; a value outside is clamped.
    virtual HRESULT get_volume(LONG* volume) = 0;
    virtual HRESULT put_volume(LONG volume) = 0;
};

struct IWMPPlayer : IUnknown {
    static constexpr const IID& interfaceId = IID_IWMPPlayer;
    using BaseInterface = IUnknown;
    // Loads the file (a device path) and starts it. A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
    // one that cannot be played VFW_E_UNSUPPORTED_STREAM (platform/dshow.h).
    virtual HRESULT put_URL(BSTR url) = 0;
    virtual HRESULT get_controls(IWMPControls** controls) = 0;
    virtual HRESULT get_settings(IWMPSettings** settings) = 0;
    // S_FALSE and null without media.
    virtual HRESULT get_currentMedia(IWMPMedia** media) = 0;
    virtual HRESULT get_playState(WMPPlayState* state) = 0;
    virtual HRESULT close() = 0;
};
