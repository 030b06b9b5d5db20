#include "media/SourceFilter.h"

#include "platform/comptr.h"
#include "platform/device.h"

#include <system_error>

namespace velmora::platform {

namespace {

class PinEnumerator final : public ComObject<IEnumPins> {
public:
    explicit PinEnumerator(SourcePin& pin)
        : m_pin(pin)
        , m_owner(&pin)
    {
    }
    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override
    {
        if (!pins || (count > 1 && !fetched)) return E_POINTER;
        ULONG given = 0;
        if (count > 0 && !m_done) {
            m_pin.AddRef();
            pins[0] = &m_pin;
            m_done = true;
            given = 1;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_done = false;
        return S_OK;
    }

private:
    SourcePin& m_pin;
    // Keeps the filter, and with it the pin, alive while the enumerator exists.
    ComPtr<IPin> m_owner;
    bool m_done = false;
};

[[maybe_unused]] const HRESULT s_registered = registerComClass(CLSID_MediaSourceFilter, &createComObject<SourceFilter>);

} // namespace

HRESULT SourcePin::QueryInterface(REFIID iid, void** object)
{
    if (!object) return E_POINTER;
    if (iid == IID_IPin) {
        AddRef();
        *object = static_cast<IPin*>(this);
        return S_OK;
    }
    // IUnknown is the filter's identity; a pin answers only IPin of its own.
    return m_filter.QueryInterface(iid, object);
}

ULONG SourcePin::AddRef()
{
    return m_filter.AddRef();
}

ULONG SourcePin::Release()
{
    return m_filter.Release();
}

HRESULT SourcePin::ConnectedTo(IPin** peer)
{
    if (!peer) return E_POINTER;
    // The graph plays the pin through a pipeline, not through pin objects of other filters.
    *peer = nullptr;
    return VFW_E_NOT_CONNECTED;
}

HRESULT SourcePin::Disconnect()
{
    return S_FALSE;
}

HRESULT SourceFilter::EnumPins(IEnumPins** pins)
{
    if (!pins) return E_POINTER;
    *pins = new (std::nothrow) PinEnumerator(m_pin);
    return *pins ? S_OK : E_OUTOFMEMORY;
}

HRESULT SourceFilter::Load(LPCOLESTR fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName) return E_POINTER;
    std::optional<std::filesystem::path> file = hostPath(fileName);
    std::error_code error;
    if (!file || !std::filesystem::is_regular_file(*file, error)) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    m_file = std::move(file);
    return S_OK;
}

} // namespace velmora::platform
