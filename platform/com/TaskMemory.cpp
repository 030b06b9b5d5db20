// Memory that one side allocates and the other frees, such as the name of a STATSTG.
#include "platform/com.h"

#include <cstdlib>

LPVOID CoTaskMemAlloc(SIZE_T bytes)
{
    return std::malloc(bytes == 0 ? 1 : bytes);
}

void CoTaskMemFree(LPVOID memory)
{
    std::free(memory);
}
