// The platform's one source filter: it names the file a graph is to play and offers one output pin, which the
// graph renders into a pipeline.
#pragma once

#include "platform/comobject.h"
#include "platform/dshow.h"

#include <filesystem>
#include <optional>

namespace velmora::platform {

class SourceFilter;

// Lives inside its filter and shares the filter's reference count.
class SourcePin final : public IPin {
public:
    explicit SourcePin(SourceFilter& filter)
        : m_filter(filter)
    {
    }
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ConnectedTo(IPin** peer) override;
    HRESULT Disconnect() override;

    SourceFilter& filter() const { return m_filter; }

private:
    SourceFilter& m_filter;
};

class SourceFilter final : public ComObject<IBaseFilter, IFileSourceFilter> {
public:
    SourceFilter()
        : m_pin(*this)
    {
    }
    HRESULT EnumPins(IEnumPins** pins) override;
    HRESULT Load(LPCOLESTR fileName, const AM_MEDIA_TYPE* type) override;

    // The host file once Load succeeded.
    const std::optional<std::filesystem::path>& file() const { return m_file; }

private:
    SourcePin m_pin;
    std::optional<std::filesystem::path> m_file;
};

} // namespace velmora::platform
