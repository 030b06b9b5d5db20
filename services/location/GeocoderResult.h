// One address found by the geocoder. Serialised as a 32-bit little-endian byte count and that many bytes of the
// address in the ANSI code page.
#pragma once

#include "framework/base/ISerializable.h"

#include <string>

class GeocoderResult : public ISerializable {
public:
    GeocoderResult() = default;
    explicit GeocoderResult(std::wstring address)
        : m_address(std::move(address))
    {
    }

    const std::wstring& getAddress() const { return m_address; }
    void setAddress(const std::wstring& address) { m_address = address; }

    void serialize(std::ostream& out) override;
    // A count below 1 leaves the address as it was.
    void deserialize(std::istream& in) override;

private:
    std::wstring m_address;
};
