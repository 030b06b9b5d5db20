/*
 * Checks that a named mutex exists, for this process and for others, as long as some handle to it
 * is open, and that its name is backed by a lock file in a folder of the device. Existence is read
 * from the last error that CreateMutexW leaves: ERROR_SUCCESS for a new name, ERROR_ALREADY_EXISTS
 * for one in use. Tests that need a device create a TempDevice before the first mutex. The other
 * processes are helper programs, kept in step with the test by lines of text in both directions.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "platform/device.h"
#include "support/ChildProcess.h"
#include "platform/kernel/KernelTestSupport.h"

using namespace velmora::test;

namespace {

// Creates the named mutex and closes it again at once; the last error says whether it existed.
DWORD probe(const wchar_t* name)
{
    // An unrelated error is set first, so ERROR_SUCCESS in the result must have been written by
    // CreateMutexW itself.
    SetLastError(ERROR_INVALID_FUNCTION);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    // Read before CloseHandle, which may set the last error too.
    DWORD error = GetLastError();
    // The high bit keeps a failed creation apart from both normal answers: error 3 comes back as
    // 0x80000003, which equals neither ERROR_SUCCESS nor ERROR_ALREADY_EXISTS.
    if (mutex == nullptr) return error | 0x80000000u;
    CloseHandle(mutex);
    return error;
}

std::vector<std::filesystem::path> lockFiles(const TempDevice& device)
{
    std::vector<std::filesystem::path> files;
    std::filesystem::path folder = device.root() / ".device" / "run" / "mutexes";
    // directory_iterator throws for a folder that does not exist, so a missing folder counts as no
    // lock files.
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".lock") files.push_back(entry.path());
    }
    return files;
}

}  // namespace

TEST(NamedMutex, ExistsWhileAHandleIsOpenInThisProcess)
{
    TempDevice device;
    ScopedHandle first(CreateMutexW(nullptr, TRUE, L"DUVERARAZUDIVEVIZIRADAVIVEDAVOR"));
    ASSERT_TRUE(first);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(probe(L"DUVERARAZUDIVEVIZIRADAVIVEDAVOR"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(probe(L"duverarazudivevizirada"), static_cast<DWORD>(ERROR_SUCCESS)) << "names keep their case";
    ReleaseMutex(first.get());
}

TEST(NamedMutex, IsGoneWithItsLastHandle)
{
    TempDevice device;
    HANDLE first = CreateMutexW(nullptr, FALSE, L"ZURIZEZAZEDEVUDURO");
    HANDLE second = CreateMutexW(nullptr, FALSE, L"ZURIZEZAZEDEVUDURO");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Two handles to one name share one file.
    EXPECT_EQ(lockFiles(device).size(), 1u);
    CloseHandle(first);
    // The probe opens and closes a handle of its own, and that close must not end the mutex while
    // second is still open.
    EXPECT_EQ(probe(L"ZURIZEZAZEDEVUDURO"), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    CloseHandle(second);
    EXPECT_TRUE(lockFiles(device).empty()) << "the last holder removes the lock file";
    EXPECT_EQ(probe(L"ZURIZEZAZEDEVUDURO"), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(NamedMutex, IsSharedWithOtherProcessesUntilTheyCloseOrDie)
{
    TempDevice device;
    const wchar_t* name = L"ZURIZEZAZEDEVUDURO";
    {
        ChildProcess holder({helperProgram().string(), "hold-mutex", "ZURIZEZAZEDEVUDURO"});
        // The number is the last error the helper saw, 0 for a new mutex and 183 for
        // ERROR_ALREADY_EXISTS. Reading the line also makes sure that the mutex exists before the
        // probe.
        ASSERT_EQ(holder.readLine(), "created 0");
        EXPECT_EQ(probe(name), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
        holder.writeLine("close");
        // Without waiting for this answer the probe could run before the helper has closed its
        // handle.
        ASSERT_EQ(holder.readLine(), "closed");
        EXPECT_EQ(probe(name), static_cast<DWORD>(ERROR_SUCCESS));
    }
    {
        // The roles are swapped here. The scope closes this handle again, because the next helper
        // expects to create the name anew.
        ScopedHandle mine(CreateMutexW(nullptr, FALSE, name));
        ChildProcess second({helperProgram().string(), "hold-mutex", "ZURIZEZAZEDEVUDURO"});
        EXPECT_EQ(second.readLine(), "created 183") << "the other process sees this one's mutex";
    }
    ChildProcess killed({helperProgram().string(), "hold-mutex", "ZURIZEZAZEDEVUDURO"});
    ASSERT_EQ(killed.readLine(), "created 0");
    EXPECT_EQ(probe(name), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    killed.kill();
    int status = killed.wait();
    // Death by a signal shows that the helper did not end normally after closing its handle.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(probe(name), static_cast<DWORD>(ERROR_SUCCESS)) << "a dead holder holds nothing";
}

TEST(NamedMutex, NamesStayInsideTheRuntimeFolderAndDistinct)
{
    TempDevice device;
    // The separators and dots would leave the folder or name no file if used as they are. a/b, a_b
    // and a%2Fb would fall together if a slash were simply replaced by an underscore, or encoded
    // without also encoding the percent sign.
    const wchar_t* names[] = {L"..\\..\\escape", L"../escape", L"a/b", L"a_b", L"a%2Fb", L".", L"\u00e9t\u00e9"};
    std::vector<HANDLE> handles;
    for (const wchar_t* name : names) {
        SetLastError(ERROR_INVALID_FUNCTION);
        // All handles stay open until the end of the checks, so a name that collides with an
        // earlier one is reported as already existing.
        handles.push_back(CreateMutexW(nullptr, FALSE, name));
        EXPECT_NE(handles.back(), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS)) << "each name is its own mutex";
    }
    EXPECT_EQ(lockFiles(device).size(), std::size(names));
    EXPECT_FALSE(std::filesystem::exists(device.root() / "escape"));
    EXPECT_FALSE(std::filesystem::exists(device.root() / ".device" / "escape.lock"));
    for (HANDLE handle : handles) CloseHandle(handle);

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, std::wstring(300, L'x').c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST(NamedMutex, NeedsADeviceWhileUnnamedOnesDoNot)
{
    const char* previous = std::getenv("VELMORA_DEVICE");
    // unsetenv may invalidate the pointer from getenv, so the value is copied; afterwards the
    // pointer only tells whether the variable was set.
    std::string saved = previous ? previous : "";
    unsetenv("VELMORA_DEVICE");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, L"ZURIZEZAZEDEVUDURO"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    ScopedHandle unnamed(CreateMutexW(nullptr, FALSE, nullptr));
    EXPECT_TRUE(unnamed);
    if (previous) setenv("VELMORA_DEVICE", saved.c_str(), 1);
}

TEST(NamedMutex, InitialOwnershipGoesOnlyToTheCreator)
{
    TempDevice device;
    ScopedHandle creator(CreateMutexW(nullptr, FALSE, L"owned-later"));
    ScopedHandle opened(startThread([]() -> DWORD {
        HANDLE mutex = CreateMutexW(nullptr, TRUE, L"owned-later");
        // ReleaseMutex succeeds only for the owner, so its result tells whether the TRUE above
        // gave this thread ownership.
        BOOL owned = ReleaseMutex(mutex);
        CloseHandle(mutex);
        return owned;
    }));
    ASSERT_EQ(WaitForSingleObject(opened.get(), kPatience), WAIT_OBJECT_0);
    // Starts as 1, so that FALSE can only have come from the thread.
    DWORD exitCode = 1;
    GetExitCodeThread(opened.get(), &exitCode);
    EXPECT_EQ(exitCode, static_cast<DWORD>(FALSE)) << "opening an existing mutex does not own it";
    // Neither the creator nor the opener asked for ownership with success, so the mutex is free to
    // take.
    EXPECT_EQ(WaitForSingleObject(creator.get(), 0), WAIT_OBJECT_0);
    ReleaseMutex(creator.get());
}
