// Test helper: holds a device file open (read and write access, the share mode given) until it is killed.
// Usage: velmora-file-holder DEVICE-PATH SHARE-MODE; prints "held" once the file is open.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/utf.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velmora-file-holder DEVICE-PATH SHARE-MODE\n");
        return 2;
    }
    std::wstring path = velmora::platform::fromUtf8(argv[1]);
    auto share = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 0));
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        pause();
}
