// power-test-helper: a process of the device that opens queues, asks for power notifications and holds the
// backlight, then ends without closing anything, as a program that crashes does.
#include <platform/power.h>
#include <unistd.h>

int main()
{
    MSGQUEUEOPTIONS readEnd { sizeof(MSGQUEUEOPTIONS), 0, 4, 64, TRUE };
    HANDLE named = CreateMsgQueue(L"Left behind", &readEnd);
    HANDLE unnamed = CreateMsgQueue(nullptr, &readEnd);
    HANDLE request = unnamed ? RequestPowerNotifications(unnamed, POWER_NOTIFY_ALL) : nullptr;
    HANDLE requirement = SetPowerRequirement(L"BKL1:", D0, POWER_NAME, nullptr, 0);
    _exit(named && request && requirement ? 0 : 1);
}
