// The filter graph: holds the filters added to it and plays a rendered source filter's file through a
// MediaPipeline, with a queue of events that it reports to a notify window.
#pragma once

#include "media/MediaPipeline.h"
#include "platform/comobject.h"
#include "platform/comptr.h"
#include "platform/dshow.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace velmora::platform {

class FilterGraph final : public ComObject<IGraphBuilder, IMediaControl, IMediaEventEx, IMediaSeeking, IBasicAudio,
                                           IBasicVideo, IVideoWindow> {
public:
    FilterGraph() = default;
    ~FilterGraph() override;

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters** filters) override;
    HRESULT Render(IPin* pin) override;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG msTimeout, OAFilterState* state) override;

    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override;
    HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;
    HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override;

    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
    HRESULT GetCurrentPosition(LONGLONG* position) override;
    HRESULT GetDuration(LONGLONG* duration) override;

    HRESULT put_Volume(LONG volume) override;
    HRESULT get_Volume(LONG* volume) override;

    HRESULT GetVideoSize(LONG* width, LONG* height) override;
    HRESULT SetDestinationPosition(LONG left, LONG top, LONG width, LONG height) override;

    HRESULT put_Owner(OAHWND owner) override;
    HRESULT put_MessageDrain(OAHWND drain) override;
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;

private:
    // Streaming threads: queue the event and tell the notify window.
    void queueEvent(LONG code);
    HRESULT changeState(OAFilterState state);
    void publishStatus();

    // Guards the filters, the pipeline and the state; never taken by a streaming thread.
    std::mutex m_controlLock;
    std::vector<ComPtr<IBaseFilter>> m_filters;
    std::unique_ptr<MediaPipeline> m_pipeline;
    IBaseFilter* m_rendered = nullptr;
    OAFilterState m_state = State_Stopped;
    LONG m_volume = 0;

    // Guards the event queue and the notify target.
    std::mutex m_eventLock;
    std::condition_variable m_eventArrived;
    std::deque<LONG> m_events;
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    LONG_PTR m_notifyInstance = 0;
};

} // namespace velmora::platform
