// A read-only stream over a contact's picture bytes.
#pragma once

#include "platform/comobject.h"

#include <memory>
#include <vector>

namespace velmora::platform {

// A COM stream whose content is fixed at creation. The vector is shared rather than copied, so it
// lives as long as any stream or other owner still holds it.
class PictureStream final : public ComObject<IStream> {
public:
    static IStream* create(std::shared_ptr<const std::vector<BYTE>> bytes);

    HRESULT Read(void* buffer, ULONG count, ULONG* countRead) override;
    HRESULT Write(const void* buffer, ULONG count, ULONG* countWritten) override;
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT SetSize(ULARGE_INTEGER newSize) override;
    HRESULT CopyTo(
        IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* countRead, ULARGE_INTEGER* countWritten) override;
    HRESULT Commit(DWORD commitFlags) override;
    HRESULT Revert() override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT Stat(STATSTG* status, DWORD statFlags) override;
    HRESULT Clone(IStream** copy) override;

private:
    // Private, so that streams come into being through create or Clone. The pointer must not be
    // null, because the methods use it without a check.
    explicit PictureStream(std::shared_ptr<const std::vector<BYTE>> bytes)
        : m_bytes(std::move(bytes))
    {
    }

    std::shared_ptr<const std::vector<BYTE>> m_bytes;
    // Byte offset of the next read. It is never negative but can exceed the size of the vector
    // after a seek.
    size_t m_position = 0;
};

} // namespace velmora::platform
