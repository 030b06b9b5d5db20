// pidfd calls made as system calls: the C library's header for them lacks C++ linkage.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <csignal>

namespace velmora::platform {

// A close-on-exec descriptor that refers to the process for as long as it is held, or -1 with errno.
inline int openProcessDescriptor(pid_t processId)
{
    return static_cast<int>(syscall(SYS_pidfd_open, processId, 0));
}

inline int signalProcessDescriptor(int descriptor, int signal)
{
    return static_cast<int>(syscall(SYS_pidfd_send_signal, descriptor, signal, nullptr, 0));
}

}  // namespace velmora::platform
