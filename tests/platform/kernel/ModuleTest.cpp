/*
 * Tests loading, looking up, naming and freeing modules, both as code and as plain data files.
 * Every test gets a temporary device holding a copy of the test library, whose DllMain appends its
 * attach and detach events to a log file named by an environment variable. Comparing that log with
 * the results of the calls shows when the library's entry point really ran. Tests that need
 * damaged, empty or data files write them to the same device.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/kernel/KernelTestSupport.h"

using namespace velmora::test;

namespace {

class Module : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_device.root() / "Modules");
        std::filesystem::copy_file(std::filesystem::path(VELMORA_TEST_BIN_DIR) / "KernelTestModule.so",
                                   m_device.root() / "Modules" / "KernelTestModule.so");
        m_log = m_device.root() / "module.log";
        // Set before any load, because DllMain looks the variable up when it is attached.
        setenv("KERNEL_TEST_MODULE_LOG", m_log.c_str(), 1);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so a leftover refusal would make the loads
        // of later tests fail. Unsetting a variable that was never set does no harm.
        unsetenv("KERNEL_TEST_MODULE_LOG");
        unsetenv("KERNEL_TEST_MODULE_REFUSE");
    }
    // Reads as empty while no event has been logged, since the file does not exist until then.
    std::string log() const { return readFile(m_log); }

    TempDevice m_device;
    std::filesystem::path m_log;
};

// The cast checks nothing, so the caller must name the export's true signature. A failed lookup
// stays null and has to be tested before the call.
template <class Function>
Function procedure(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(GetProcAddress(module, name));
}

}  // namespace

TEST_F(Module, LoadsOnceAndDetachesAtTheLastFree)
{
    HMODULE module = LoadLibraryW(L"\\Modules\\KernelTestModule.dll");
    ASSERT_NE(module, nullptr) << GetLastError();
    // Differs from the first path only in case, and must neither load a second copy nor run
    // DllMain again.
    EXPECT_EQ(LoadLibraryW(L"\\modules\\kerneltestmodule.DLL"), module) << "the same module, one more reference";
    EXPECT_EQ(log(), "attach\n");
    auto attachedInstance = procedure<HINSTANCE (*)()>(module, "attachedInstance");
    ASSERT_NE(attachedInstance, nullptr);
    EXPECT_EQ(attachedInstance(), module) << "DllMain gets the module's own handle";
    EXPECT_EQ(GetModuleHandleW(L"\\Modules\\KernelTestModule.dll"), module);

    // Two loads need two frees: the first only drops a reference, the second logs the detach, and
    // a third finds no module.
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(log(), "attach\n");
    ASSERT_TRUE(FreeLibrary(module));
    EXPECT_EQ(log(), "attach\ndetach\n");
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(L"\\Modules\\KernelTestModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Module, FindsItsOwnExportsByNameAndOrdinal)
{
    HMODULE module = LoadLibraryW(L"\\Modules\\KernelTestModule.dll");
    ASSERT_NE(module, nullptr);
    auto answer = procedure<int (*)()>(module, "moduleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(reinterpret_cast<FARPROC>(answer), GetProcAddressW(module, L"moduleAnswer"));

    // Each of these exports returns its own ordinal, so the value shows that the right entry was
    // found and not merely some entry.
    for (int ordinal : {7, 240}) {
        auto entry = reinterpret_cast<int (*)()>(GetProcAddressW(module, MAKEINTRESOURCEW(ordinal)));
        ASSERT_NE(entry, nullptr) << ordinal;
        EXPECT_EQ(entry(), ordinal);
    }
    // The ordinal travels as the pointer value itself; there is no string behind it to read.
    auto narrowOrdinal = reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(240));
    EXPECT_NE(GetProcAddress(module, narrowOrdinal), nullptr);

    // Missing names and ordinals, and what the module's dependencies export, are not the module's.
    for (const char* name : {"missing", "CreateEventW", "malloc"}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << name;
    }
    // 8 and 241 directly follow listed ordinals, and 0 is the entry that ends the module's table,
    // so it must not be found as an export.
    for (int ordinal : {0, 8, 241}) {
        EXPECT_EQ(GetProcAddressW(module, MAKEINTRESOURCEW(ordinal)), nullptr) << ordinal;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << ordinal;
    }
    FreeLibrary(module);
}

TEST_F(Module, FailsWhenDllMainRefusesTheAttach)
{
    setenv("KERNEL_TEST_MODULE_REFUSE", "1", 1);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(L"\\Modules\\KernelTestModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // The attach is logged before DllMain refuses, and the failed load itself causes the detach,
    // without a FreeLibrary.
    EXPECT_EQ(log(), "attach\ndetach\n");
}

TEST_F(Module, ReportsMissingAndDamagedLibraries)
{
    m_device.write("Modules/Damaged.so", "not a library");
    struct Case {
        const wchar_t* name;
        DWORD error;
    };
    // A folder counts as a missing module. Damaged.dll leads to the Damaged.so written above, so
    // the file is found but cannot be loaded, which gives a different error.
    for (Case test : {Case{L"\\Modules\\Missing.dll", ERROR_MOD_NOT_FOUND}, Case{L"\\Modules", ERROR_MOD_NOT_FOUND},
                      Case{L"\\Modules\\Damaged.dll", ERROR_BAD_FORMAT}, Case{L"", ERROR_INVALID_PARAMETER}}) {
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(LoadLibraryW(test.name), nullptr) << test.name;
        EXPECT_EQ(GetLastError(), test.error) << test.name;
    }
}

TEST_F(Module, GivesItsDevicePathCutToTheBuffer)
{
    HMODULE module = LoadLibraryW(L"\\Modules\\KernelTestModule.dll");
    ASSERT_NE(module, nullptr);
    // The name is that of the file really loaded, ending in .so although .dll was asked for.
    const std::wstring expected = L"\\Modules\\KernelTestModule.so";
    wchar_t buffer[MAX_PATH];
    ASSERT_EQ(GetModuleFileNameW(module, buffer, MAX_PATH), expected.size());
    EXPECT_EQ(std::wstring(buffer), expected);

    // The extra element is for the terminator, which the returned length leaves out.
    ASSERT_EQ(GetModuleFileNameW(module, buffer, static_cast<DWORD>(expected.size() + 1)), expected.size())
        << "an exact fit";
    SetLastError(ERROR_SUCCESS);
    // Five elements hold four characters and the terminator. The result is then the buffer size,
    // 5, and not the 4 characters copied, so a result equal to the size marks a cut name.
    EXPECT_EQ(GetModuleFileNameW(module, buffer, 5), 5u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::wstring(buffer), L"\\Mod") << "cut, and still terminated";
    EXPECT_EQ(GetModuleFileNameW(module, buffer, 0), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    FreeLibrary(module);

    // Clears the error left by the calls above, so that the one checked next must come from this
    // call.
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetModuleFileNameW(module, buffer, MAX_PATH), 0u) << "a freed module has no name";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
}

TEST_F(Module, OpensADataFileByItsExactName)
{
    // Only the .so exists at first. Loading as code would turn the .dll name into it, but a data
    // file has to be looked up under the name as given.
    m_device.write("Program Files/UIResource.so", "a library that must not be taken for the data file");
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryExW(L"\\Program Files\\UIResource.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));

    m_device.write("Program Files/UIResource.dll", "resource data");
    m_device.write("Program Files/Empty.dll", "");
    HMODULE data = LoadLibraryExW(L"\\Program Files\\UIResource.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    wchar_t name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(data, name, MAX_PATH), 0u);
    EXPECT_EQ(std::wstring(name), L"\\Program Files\\UIResource.dll");
    EXPECT_EQ(GetProcAddress(data, "anything"), nullptr) << "a data file has no code";
    EXPECT_TRUE(FreeLibrary(data));
    EXPECT_FALSE(FreeLibrary(data));

    // An empty file exists, so its error differs from that of a missing one.
    EXPECT_EQ(LoadLibraryExW(L"\\Program Files\\Empty.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_FORMAT));
}
