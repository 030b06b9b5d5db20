// Window classes: one name per module instance, unregistered per instance, found by name or atom.
#include "WindowTestSupport.h"
#include "platform/kernel.h"
#include "platform/window.h"

#include <gtest/gtest.h>

using velmora::test::MessageLog;

namespace {

// Made-up handles that belong to no loaded module: the tests need only three distinct values to
// tell the instances apart.
const HINSTANCE s_first = reinterpret_cast<HINSTANCE>(0x1000);
const HINSTANCE s_second = reinterpret_cast<HINSTANCE>(0x2000);
const HINSTANCE s_third = reinterpret_cast<HINSTANCE>(0x3000);

// The two procedures differ only in the number they log in the wParam place on WM_CREATE, 1 here
// and 2 in the other. That number shows afterwards which class a window was made from.
LRESULT CALLBACK firstProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) MessageLog::instance().add({ window, message, 1, 0, 0 });
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK secondProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CREATE) MessageLog::instance().add({ window, message, 2, 0, 0 });
    return DefWindowProcW(window, message, wParam, lParam);
}

// Gives the atom of the new class, or 0 when the registration is refused.
ATOM registerClass(const wchar_t* name, HINSTANCE instance, WNDPROC procedure = firstProcedure, UINT style = 0)
{
    WNDCLASSW windowClass {};
    windowClass.style = style;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = name;
    return RegisterClassW(&windowClass);
}

// A null result means that the class was not found or the creation failed; the error code is left
// for the caller to read.
HWND createWindow(LPCWSTR className, HINSTANCE instance)
{
    return CreateWindowExW(0, className, nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, instance, nullptr);
}

} // namespace

TEST(WindowClass, ANameIsRegisteredOncePerInstanceAndUnregisteredOnlyWithoutWindows)
{
    EXPECT_NE(registerClass(L"Alpha", s_first), 0);
    SetLastError(0);
    // Names are compared without regard to case, so ALPHA collides with Alpha of the same
    // instance, while the second instance may still take the name.
    EXPECT_EQ(registerClass(L"ALPHA", s_first), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_NE(registerClass(L"Alpha", s_second), 0);

    // The third instance registered nothing, and classes of the other two do not count for it.
    EXPECT_FALSE(UnregisterClassW(L"Alpha", s_third));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));

    HWND window = createWindow(L"Alpha", s_first);
    ASSERT_NE(window, nullptr);
    // An existing window keeps its class registered. Once the window is destroyed, the same call
    // succeeds.
    EXPECT_FALSE(UnregisterClassW(L"alpha", s_first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(UnregisterClassW(L"alpha", s_first));
    EXPECT_NE(registerClass(L"Alpha", s_first), 0) << "the name is free again";
    EXPECT_TRUE(UnregisterClassW(L"Alpha", s_first));
    // The second instance's class has outlived both removals of the first one's. Removing it also
    // leaves no Alpha behind for other tests in this process.
    EXPECT_TRUE(UnregisterClassW(L"Alpha", s_second));
}

TEST(WindowClass, ANullInstanceIsTheMainProgram)
{
    ASSERT_NE(registerClass(L"MainProgramClass", nullptr), 0);
    // The class was registered with a null instance and is looked up with the main module's
    // handle, so both must stand for the same owner.
    HWND window = createWindow(L"MainProgramClass", GetModuleHandleW(nullptr));
    EXPECT_NE(window, nullptr);
    DestroyWindow(window);
    EXPECT_TRUE(UnregisterClassW(L"MainProgramClass", GetModuleHandleW(nullptr)));
}

TEST(WindowClass, RecordsWithoutNameOrProcedureAreRefused)
{
    WNDCLASSW noName {};
    noName.lpfnWndProc = firstProcedure;
    WNDCLASSW noProcedure {};
    noProcedure.lpszClassName = L"NoProcedure";
    // The casts give the three entries one common type; a list that mixes pointers with a bare
    // nullptr would not compile here.
    for (const WNDCLASSW* record : { static_cast<const WNDCLASSW*>(&noName),
             static_cast<const WNDCLASSW*>(&noProcedure), static_cast<const WNDCLASSW*>(nullptr) }) {
        SetLastError(0);
        EXPECT_EQ(RegisterClassW(record), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(WindowClass, WindowsAreMadeOfTheInstancesOwnClassElseOfAGlobalOne)
{
    ATOM first = registerClass(L"Beta", s_first, firstProcedure);
    ASSERT_NE(registerClass(L"Beta", s_second, secondProcedure), 0);
    // CS_GLOBALCLASS opens this class to other instances, which is what lets the third one use it
    // below.
    ASSERT_NE(registerClass(L"Shared", s_first, firstProcedure, CS_GLOBALCLASS), 0);

    // The log is shared by all tests, so older entries have to go before the creations are
    // counted.
    MessageLog::instance().clear();
    HWND fromSecond = createWindow(L"Beta", s_second);
    // The atom takes the place of the name in the pointer argument and must lead to the first
    // instance's Beta.
    HWND fromAtom = createWindow(MAKEINTATOM(first), s_first);
    HWND global = createWindow(L"Shared", s_third);
    ASSERT_NE(fromSecond, nullptr);
    ASSERT_NE(fromAtom, nullptr);
    ASSERT_NE(global, nullptr);
    // Entries are kept in the order of creation, so index 0 is the window of the second instance,
    // 1 the one made by atom and 2 the global one.
    auto created = MessageLog::instance().only({ WM_CREATE });
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created[0].wParam, 2u) << "the second instance's procedure";
    EXPECT_EQ(created[1].wParam, 1u);
    EXPECT_EQ(created[2].wParam, 1u);

    SetLastError(0);
    // Beta exists twice, but neither class is global, so the third instance finds none.
    EXPECT_EQ(createWindow(L"Beta", s_third), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST(WindowClass, GetClassNameCopiesWhatFits)
{
    ASSERT_NE(registerClass(L"Gamma", nullptr), 0);
    HWND window = createWindow(L"Gamma", nullptr);
    ASSERT_NE(window, nullptr);
    struct Case {
        int capacity;
        int copied;
        const wchar_t* text;
    };
    // The capacity includes the terminator while the result does not: with 4 characters of room,
    // "Gamma" is cut to "Gam" and 3 is returned. With room for 1, only the terminator fits, and
    // the result is 0 although a valid empty text was written.
    for (const Case& entry :
        { Case { 128, 5, L"Gamma" }, Case { 6, 5, L"Gamma" }, Case { 4, 3, L"Gam" }, Case { 1, 0, L"" } }) {
        wchar_t buffer[128];
        EXPECT_EQ(GetClassNameW(window, buffer, entry.capacity), entry.copied);
        EXPECT_STREQ(buffer, entry.text);
    }
    wchar_t buffer[8];
    SetLastError(0);
    // Without room even for a terminator the call fails, and only the error code tells this 0 from
    // the one for a capacity of 1.
    EXPECT_EQ(GetClassNameW(window, buffer, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    DestroyWindow(window);
    // The handle is used after its window is gone on purpose: it must be recognised as invalid.
    EXPECT_EQ(GetClassNameW(window, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}
