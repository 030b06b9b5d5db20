// The hive file itself: a damaged file, a missing device, durability and several writing processes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "support/TempDevice.h"

using namespace velmora::platform;
using velmora::test::TempDevice;

namespace {

// Reads in binary so that the comparison is byte for byte. A file that cannot be opened gives an
// empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// Runs body in a child process that ends with _exit, as a crash would: nothing is closed or flushed on the way
// out. The parent must not have opened the hive before, since a SQLite connection cannot cross a fork.
int inChild(const std::function<int()>& body)
{
    pid_t child = fork();
    if (child == 0) _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives 128 plus its number, as in a shell: signal 9 becomes 137. A
    // test that expects 0 therefore fails on a crash too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Creates the key if needed and returns the first error. The key is opened and closed on each
// call, so nothing stays open between two writes.
LONG setDword(const wchar_t* path, const wchar_t* name, DWORD value)
{
    HKEY key;
    LONG result = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return result;
    result = RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
    return result;
}

// Does not create anything: a missing key or value comes back as the error code. If the key cannot
// be opened, value keeps what the caller put there.
LONG getDword(const wchar_t* path, const wchar_t* name, DWORD& value)
{
    HKEY key;
    LONG result = RegOpenKeyExW(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) return result;
    DWORD size = sizeof value;
    result = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result;
}

// Every call that reaches the hive, as (name, call).
std::vector<std::pair<const char*, std::function<LONG()>>> everyCall()
{
    // Each call works directly on a predefined root key. None needs a key opened beforehand, so
    // each one meets the state of the hive by itself and a failing open cannot hide the others.
    // The lambdas run when a test calls them, after it has prepared the device.
    return {
        {"open", [] { HKEY key; return RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_READ, &key); }},
        {"create",
         [] {
             HKEY key;
             return RegCreateKeyExW(HKEY_CURRENT_USER, L"A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
         }},
        {"query",
         [] {
             DWORD size = 0;
             return RegQueryValueExW(HKEY_LOCAL_MACHINE, L"x", nullptr, nullptr, nullptr, &size);
         }},
        {"set", [] { return RegSetValueExW(HKEY_CLASSES_ROOT, L"x", 0, REG_BINARY, nullptr, 0); }},
        {"delete value", [] { return RegDeleteValueW(HKEY_LOCAL_MACHINE, L"x"); }},
        {"delete key", [] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, L"Software"); }},
        {"enumerate keys",
         [] {
             wchar_t name[8];
             DWORD size = 8;
             return RegEnumKeyExW(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"enumerate values",
         [] {
             wchar_t name[8];
             DWORD size = 8;
             return RegEnumValueW(HKEY_LOCAL_MACHINE, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
         }},
        {"info",
         [] {
             DWORD values;
             return RegQueryInfoKeyW(HKEY_LOCAL_MACHINE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr);
         }},
    };
}

// Reading, writing and deleting must all report the damage, and none may repair or replace the
// file.
TEST(HiveFile, DamagedFileGivesRegistryCorruptFromEveryCallAndIsLeftAlone)
{
    TempDevice device;
    std::string garbage(8192, '\0');
    // A fixed pattern that is the same in each run: the low byte of index * 37 + 11, so 11, 48, 85
    // and so on, with 270 wrapping to 14 at index 7. It does not begin with the "SQLite format 3"
    // header, so it cannot be taken for a database.
    for (size_t index = 0; index < garbage.size(); ++index) garbage[index] = static_cast<char>(index * 37 + 11);
    std::filesystem::path hive = device.write(".device/registry.db", garbage);
    for (const auto& [name, call] : everyCall()) EXPECT_EQ(call(), ERROR_REGISTRY_CORRUPT) << name;
    EXPECT_EQ(readFile(hive), garbage);
}

// Covers two cases with the same answer: the variable names a directory that does not exist, and
// the variable is not set at all.
TEST(HiveFile, MissingDeviceRootGivesPathNotFound)
{
    TempDevice device;
    std::filesystem::path missing = device.root() / "not-there";
    setenv("VELMORA_DEVICE", missing.c_str(), 1);
    for (const auto& [name, call] : everyCall()) EXPECT_EQ(call(), ERROR_PATH_NOT_FOUND) << name;
    // Even the creating and setting calls must not make the device directory.
    EXPECT_FALSE(std::filesystem::exists(missing));
    unsetenv("VELMORA_DEVICE");
    for (const auto& [name, call] : everyCall()) EXPECT_EQ(call(), ERROR_PATH_NOT_FOUND) << name;
}

TEST(HiveFile, WriteIsDurableWhenTheCallReturns)
{
    TempDevice device;
    // The write happens in a child that ends at once, so the value can reach the parent through
    // the file only, not through memory they share.
    EXPECT_EQ(inChild([] { return setDword(L"System\\State\\Phone", L"Status", 0x20000) == ERROR_SUCCESS ? 0 : 1; }),
              0);
    DWORD value = 0;
    // Spelled in another case than the write, which also checks that key and value names are found
    // regardless of case.
    ASSERT_EQ(getDword(L"SYSTEM\\STATE\\PHONE", L"status", value), ERROR_SUCCESS);
    EXPECT_EQ(value, 0x20000u);
}

// Four processes write 40 values each, 160 in all, into one hive under separate keys. A writer
// that meets another's lock has to get through in the end: a single error from setDword fails the
// test, and so does a lost value.
TEST(HiveFile, SeveralProcessesWriteAtOnce)
{
    TempDevice device;
    constexpr int Writers = 4;
    constexpr DWORD ValuesEach = 40;
    std::vector<pid_t> children;
    for (int writer = 0; writer < Writers; ++writer) {
        pid_t child = fork();
        if (child == 0) {
            std::wstring key = L"Software\\Writer" + std::to_wstring(writer);
            for (DWORD index = 0; index < ValuesEach; ++index) {
                std::wstring name = L"Value" + std::to_wstring(index);
                if (LONG result = setDword(key.c_str(), name.c_str(), index); result != ERROR_SUCCESS) {
                    // A child reports through stderr and its exit status, because a gtest failure
                    // recorded in its own memory would not reach the parent. _exit also keeps it
                    // from running on into the rest of the tests.
                    std::fprintf(stderr, "writer %d failed with %d\n", writer, static_cast<int>(result));
                    _exit(1);
                }
            }
            _exit(0);
        }
        children.push_back(child);
    }
    // All writers are waited for before the first read, so the loop below sees the final state and
    // no child is left behind.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < Writers; ++writer) {
        std::wstring key = L"Software\\Writer" + std::to_wstring(writer);
        for (DWORD index = 0; index < ValuesEach; ++index) {
            // Outside the written range of 0 to 39, so a call that succeeds without filling value
            // is noticed.
            DWORD value = 0xFFFF;
            std::wstring name = L"Value" + std::to_wstring(index);
            ASSERT_EQ(getDword(key.c_str(), name.c_str(), value), ERROR_SUCCESS);
            EXPECT_EQ(value, index);
        }
    }
}

}  // namespace
