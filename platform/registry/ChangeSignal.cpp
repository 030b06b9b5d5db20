#include "registry/ChangeSignal.h"

#include <fcntl.h>
#include <unistd.h>

namespace velmora::platform {

void ChangeSignal::raise(const std::filesystem::path& runtimeFolder, LONGLONG sequence)
{
    // A lost signal only delays delivery until the watchers' next periodic look, so failures are not reported.
    int file = ::open((runtimeFolder / FileName).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0) return;
    ssize_t written = pwrite(file, &sequence, sizeof sequence, 0);
    (void)written;
    ::close(file);
}

}  // namespace velmora::platform
