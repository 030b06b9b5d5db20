// Kernel services: synchronisation, waits, threads, processes, modules, heaps, last error.
#pragma once

#include <pthread.h>

#include "platform/types.h"

// Critical sections are recursive, as on the device.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    DWORD ownerThreadId;
    LONG recursionCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

VELMORA_PLATFORM_API void InitializeCriticalSection(LPCRITICAL_SECTION section);
VELMORA_PLATFORM_API void DeleteCriticalSection(LPCRITICAL_SECTION section);
VELMORA_PLATFORM_API void EnterCriticalSection(LPCRITICAL_SECTION section);
VELMORA_PLATFORM_API BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
VELMORA_PLATFORM_API void LeaveCriticalSection(LPCRITICAL_SECTION section);

VELMORA_PLATFORM_API LONG InterlockedIncrement(LONG volatile* value);
VELMORA_PLATFORM_API LONG InterlockedDecrement(LONG volatile* value);
VELMORA_PLATFORM_API LONG InterlockedExchange(LONG volatile* target, LONG value);
VELMORA_PLATFORM_API LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand);

#define ERROR_TOO_MANY_POSTS 298L
#define ERROR_DLL_INIT_FAILED 1114L

VELMORA_PLATFORM_API DWORD GetLastError();
VELMORA_PLATFORM_API void SetLastError(DWORD error);

// Handles of every kind are closed here.
VELMORA_PLATFORM_API BOOL CloseHandle(HANDLE handle);

// Events, semaphores, mutexes
VELMORA_PLATFORM_API HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                         LPCWSTR name);
VELMORA_PLATFORM_API BOOL SetEvent(HANDLE event);
VELMORA_PLATFORM_API BOOL ResetEvent(HANDLE event);
VELMORA_PLATFORM_API BOOL PulseEvent(HANDLE event);
VELMORA_PLATFORM_API HANDLE CreateSemaphoreW(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                                             LPCWSTR name);
VELMORA_PLATFORM_API BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
// A named mutex exists across the processes of one device while any live process holds a handle to it;
// creating one that exists succeeds with GetLastError() == ERROR_ALREADY_EXISTS.
VELMORA_PLATFORM_API HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name);
VELMORA_PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

VELMORA_PLATFORM_API DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
VELMORA_PLATFORM_API DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                                  DWORD milliseconds);

VELMORA_PLATFORM_API void Sleep(DWORD milliseconds);
// Wrapping 32-bit millisecond clock from CLOCK_MONOTONIC, moved together with the device clock.
VELMORA_PLATFORM_API DWORD GetTickCount();

// Threads
using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u
#define THREAD_PRIORITY_TIME_CRITICAL 0
#define THREAD_PRIORITY_HIGHEST 1
#define THREAD_PRIORITY_ABOVE_NORMAL 2
#define THREAD_PRIORITY_NORMAL 3
#define THREAD_PRIORITY_BELOW_NORMAL 4
#define THREAD_PRIORITY_LOWEST 5
#define THREAD_PRIORITY_ABOVE_IDLE 6
#define THREAD_PRIORITY_IDLE 7
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

VELMORA_PLATFORM_API HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                         LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                                         LPDWORD threadId);
VELMORA_PLATFORM_API DWORD ResumeThread(HANDLE thread);
VELMORA_PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority);
VELMORA_PLATFORM_API int GetThreadPriority(HANDLE thread);
VELMORA_PLATFORM_API BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
VELMORA_PLATFORM_API DWORD GetCurrentThreadId();
VELMORA_PLATFORM_API HANDLE GetCurrentThread();
[[noreturn]] VELMORA_PLATFORM_API void ExitThread(DWORD exitCode);

// Processes
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;
#define PROCESS_TERMINATE 0x0001u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001F0FFFu

// Starts a program by its device path, without a shell and without inherited handles.
VELMORA_PLATFORM_API BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine,
                                         LPSECURITY_ATTRIBUTES processAttributes,
                                         LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles,
                                         DWORD creationFlags, LPVOID environment, LPCWSTR currentDirectory,
                                         LPVOID startupInfo, LPPROCESS_INFORMATION processInformation);
VELMORA_PLATFORM_API HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
VELMORA_PLATFORM_API BOOL TerminateProcess(HANDLE process, UINT exitCode);
VELMORA_PLATFORM_API BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
VELMORA_PLATFORM_API DWORD GetCurrentProcessId();
VELMORA_PLATFORM_API HANDLE GetCurrentProcess();
[[noreturn]] VELMORA_PLATFORM_API void ExitProcess(UINT exitCode);

// Modules. A library exports its ordinal entry points through one table named
// "velmora_ordinal_exports", ended by an entry with ordinal 0, and may export "DllMain".
struct VELMORA_ORDINAL_EXPORT {
    WORD ordinal;
    void* procedure;
};
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
using FARPROC = void (*)();
using DllMainProc = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

VELMORA_PLATFORM_API HMODULE LoadLibraryW(LPCWSTR fileName);
VELMORA_PLATFORM_API HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE file, DWORD flags);
VELMORA_PLATFORM_API BOOL FreeLibrary(HMODULE module);
// The name is either a text or an ordinal made with MAKEINTRESOURCEW.
VELMORA_PLATFORM_API FARPROC GetProcAddressW(HMODULE module, LPCWSTR procName);
VELMORA_PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
// The device path of a module; null gives the main program.
VELMORA_PLATFORM_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);
VELMORA_PLATFORM_API HMODULE GetModuleHandleW(LPCWSTR moduleName);

// Heaps
#define HEAP_NO_SERIALIZE 0x00000001u
#define HEAP_ZERO_MEMORY 0x00000008u
#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
using HLOCAL = HANDLE;
VELMORA_PLATFORM_API HANDLE HeapCreate(DWORD options, SIZE_T initialSize, SIZE_T maximumSize);
VELMORA_PLATFORM_API BOOL HeapDestroy(HANDLE heap);
VELMORA_PLATFORM_API LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
VELMORA_PLATFORM_API BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID memory);
VELMORA_PLATFORM_API BOOL HeapValidate(HANDLE heap, DWORD flags, LPCVOID memory);
// The size asked for when the block was allocated; (SIZE_T)-1 for a block that is not the heap's.
VELMORA_PLATFORM_API SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID memory);
VELMORA_PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
VELMORA_PLATFORM_API HLOCAL LocalFree(HLOCAL memory);

namespace velmora::platform {

// Test hook: a fixed value for GetTickCount, or none to follow the clock again.
VELMORA_PLATFORM_API void setTickCountForTest(bool fixed, DWORD value);

}  // namespace velmora::platform
