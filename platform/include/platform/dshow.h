// The filter graph: a source filter made by class id for a file's extension, loaded with the file and rendered
// into a graph that plays it, with its control, events, seeking, audio and video interfaces. Times are in 100-ns
// units, volumes in hundredths of a decibel (0 full, -10000 silent).
#pragma once

#include "platform/com.h"
#include "platform/window.h"

using REFERENCE_TIME = LONGLONG;
using OAHWND = LONG_PTR;
using OAFilterState = LONG;

enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

// Event codes of IMediaEventEx::GetEvent.
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
#define EC_ERRORABORT 0x03

#define AM_SEEKING_NoPositioning 0x0u
#define AM_SEEKING_AbsolutePositioning 0x1u

#define VFW_E_NOT_CONNECTED static_cast<HRESULT>(0x80040209)
#define VFW_E_CANNOT_RENDER static_cast<HRESULT>(0x80040218)
#define VFW_E_WRONG_STATE static_cast<HRESULT>(0x80040227)
#define VFW_E_TIMEOUT static_cast<HRESULT>(0x8004022E)
#define VFW_E_NOT_FOUND static_cast<HRESULT>(0x80040216)
#define VFW_E_UNSUPPORTED_STREAM static_cast<HRESULT>(0x80040265)
// GetEvent found no event within its time-out.
#define E_ABORT static_cast<HRESULT>(0x80004004)

// Only a null media type is passed; a source filter finds the type itself.
struct AM_MEDIA_TYPE;

DEFINE_GUID(CLSID_FilterGraph, 0xE436EBB3, 0x524F, 0x11CE, 0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
// The one source filter of this platform: it opens every file the back-end plays.
DEFINE_GUID(CLSID_MediaSourceFilter, 0x938DE397, 0x3467, 0x4158, 0xA4, 0xF6, 0x1D, 0x08, 0xC5, 0x8E, 0x8D, 0x36);
DEFINE_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IFileSourceFilter, 0x56A868A6, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IGraphBuilder, 0x56A868A9, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaControl, 0x56A868B1, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBasicAudio, 0x56A868B3, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IVideoWindow, 0x56A868B4, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IBasicVideo, 0x56A868B5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaEventEx, 0x56A868C0, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70);
DEFINE_GUID(IID_IMediaSeeking, 0x36B73880, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60);

struct IPin : IUnknown {
    static constexpr const IID& interfaceId = IID_IPin;
    using BaseInterface = IUnknown;
    // The peer pin with a reference; VFW_E_NOT_CONNECTED when the pin feeds no other pin object.
    virtual HRESULT ConnectedTo(IPin** peer) = 0;
    virtual HRESULT Disconnect() = 0;
};

struct IEnumPins : IUnknown {
    static constexpr const IID& interfaceId = IID_IEnumPins;
    using BaseInterface = IUnknown;
    // S_OK when all count pins were given (each with a reference), S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

struct IBaseFilter : IUnknown {
    static constexpr const IID& interfaceId = IID_IBaseFilter;
    using BaseInterface = IUnknown;
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
};

struct IEnumFilters : IUnknown {
    static constexpr const IID& interfaceId = IID_IEnumFilters;
    using BaseInterface = IUnknown;
    virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;
};

struct IFileSourceFilter : IUnknown {
    static constexpr const IID& interfaceId = IID_IFileSourceFilter;
    using BaseInterface = IUnknown;
    // The device path of the file. A missing file gives HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
    virtual HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) = 0;
};

struct IGraphBuilder : IUnknown {
    static constexpr const IID& interfaceId = IID_IGraphBuilder;
    using BaseInterface = IUnknown;
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
    // Builds the playback behind a source filter's pin and prerolls it, so the duration is known when it returns;
    // the graph's state stays stopped. A file that cannot be played gives VFW_E_UNSUPPORTED_STREAM.
    virtual HRESULT Render(IPin* pin) = 0;
};

struct IMediaControl : IUnknown {
    static constexpr const IID& interfaceId = IID_IMediaControl;
    using BaseInterface = IUnknown;
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* state) = 0;
};

struct IMediaEventEx : IUnknown {
    static constexpr const IID& interfaceId = IID_IMediaEventEx;
    using BaseInterface = IUnknown;
    // The oldest queued event; E_ABORT when none arrives within msTimeout (INFINITE is bounded by the graph).
    virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) = 0;
    virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
    // Each queued event posts message (wParam 0, lParam instance) to the window; a null window stops that.
    virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) = 0;
};

struct IMediaSeeking : IUnknown {
    static constexpr const IID& interfaceId = IID_IMediaSeeking;
    using BaseInterface = IUnknown;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
};

struct IBasicAudio : IUnknown {
    static constexpr const IID& interfaceId = IID_IBasicAudio;
    using BaseInterface = IUnknown;
    // -10000..0; anything else gives E_INVALIDARG.
    virtual HRESULT put_Volume(LONG volume) = 0;
    virtual HRESULT get_Volume(LONG* volume) = 0;
};

struct IBasicVideo : IUnknown {
    static constexpr const IID& interfaceId = IID_IBasicVideo;
    using BaseInterface = IUnknown;
    // VFW_E_NOT_CONNECTED for a file without video.
    virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
    virtual HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) = 0;
};

// No video is shown on this platform: the window calls only keep what they are given.
struct IVideoWindow : IUnknown {
    static constexpr const IID& interfaceId = IID_IVideoWindow;
    using BaseInterface = IUnknown;
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
};
