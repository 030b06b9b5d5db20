// A stand-in for the audio-concurrency library of devices that have one: the audio is taken while the environment
// variable VELMORA_TEST_AUDIO_TAKEN is "1"; the notify message is 0x9100.
#include <cstdlib>
#include <cstring>

extern "C" {

__attribute__((visibility("default"))) int gCMIsHigherPriorityAPExist(const wchar_t*, const wchar_t*, int)
{
    const char* taken = std::getenv("VELMORA_TEST_AUDIO_TAKEN");
    return taken && std::strcmp(taken, "1") == 0;
}

__attribute__((visibility("default"))) unsigned gCMGetNotifyMessage()
{
    return 0x9100;
}

__attribute__((visibility("default"))) int gCMFinishRelease(const wchar_t*)
{
    return 0;
}
}
