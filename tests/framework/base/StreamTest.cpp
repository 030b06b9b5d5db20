/*
 * Checks the two read-only IStream implementations, one over a file on the test device and one
 * over a block of memory. Each test creates a stream, drives it through the COM interface and
 * gives back its references with Release. The two differ on purpose in the expectations: a file
 * stream may seek past its end and reports a status, while a memory stream accepts only positions
 * of existing bytes and has none. Both report the end of the data as success with a count of zero.
 */
#include "framework/base/FileStream.h"
#include "framework/base/MemoryStream.h"
#include "support/TempDevice.h"

#include <cstring>
#include <gtest/gtest.h>
#include <platform/files.h>
#include <platform/kernel.h>
#include <string>

namespace {

LARGE_INTEGER distance(LONGLONG value)
{
    LARGE_INTEGER result;
    result.QuadPart = value;
    return result;
}

// The count a stream has left after one more AddRef and Release.
ULONG referencesOf(IStream* stream)
{
    stream->AddRef();
    // Release returns the count that remains, so the pair leaves the stream as it was. The caller
    // must hold a reference, or this would delete the stream.
    return stream->Release();
}

class FileStreamTest : public testing::Test {
protected:
    // Writes the file and opens a stream on it; the caller must release the result. The name is
    // widened char by char, so it has to be ASCII. EXPECT is used because ASSERT cannot return
    // from a function with a result, which is why callers check for null.
    IStream* open(const std::string& name, const std::string& bytes)
    {
        m_device.write(name, bytes);
        std::wstring path = L"\\" + std::wstring(name.begin(), name.end());
        IStream* stream = nullptr;
        EXPECT_EQ(createFileStream(path.c_str(), &stream), S_OK);
        return stream;
    }

    velmora::test::TempDevice m_device;
};

TEST_F(FileStreamTest, MissingFileGivesNoStream)
{
    // An address that is never followed. It only shows that the failed call overwrites the pointer
    // with null.
    auto* sentinel = reinterpret_cast<IStream*>(0x1234);
    IStream* stream = sentinel;
    EXPECT_EQ(createFileStream(L"\\no such file.bin", &stream), E_FAIL);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(createFileStream(L"\\x", nullptr), E_INVALIDARG);
}

TEST_F(FileStreamTest, EmptyFileReadsNothingAndHasSizeZero)
{
    IStream* stream = open("empty.bin", "");
    ASSERT_NE(stream, nullptr);
    char buffer[4];
    ULONG read = 99;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);
    STATSTG status;
    EXPECT_EQ(stream->Stat(&status, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(status.cbSize.QuadPart, 0u);
    stream->Release();
}

TEST_F(FileStreamTest, ReadsWithoutACountAndStatsThePosition)
{
    IStream* stream = open("digits.bin", "0123456789");
    ASSERT_NE(stream, nullptr);
    char buffer[8] = {};
    EXPECT_EQ(stream->Read(buffer, 4, nullptr), S_OK);
    EXPECT_STREQ(buffer, "0123");
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_OK);
    // Eight bytes are asked for and six remain; the count tells how many are valid.
    EXPECT_EQ(std::string(buffer, read), "456789");

    STATSTG status;
    // Fills the structure with a nonzero pattern, so the null and zero fields checked below must
    // have been written by Stat.
    std::memset(&status, 0x55, sizeof status);
    EXPECT_EQ(stream->Stat(&status, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(status.pwcsName, nullptr);
    EXPECT_EQ(status.type, 0u);
    EXPECT_EQ(status.cbSize.QuadPart, 10u);
    EXPECT_EQ(status.reserved, 10u) << "the current position";
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_DEFAULT), E_INVALIDARG);
    stream->Release();
}

TEST_F(FileStreamTest, SeekTable)
{
    IStream* stream = open("digits.bin", "0123456789");
    ASSERT_NE(stream, nullptr);
    struct Case {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONGLONG position; // after the seek, whether it succeeded or not
    };
    // Each row starts from the position the row before left: 3, 3 + 2 = 5, then 10 - 2 = 8 and 10
    // + 5 = 15 from the end. Failed rows stay at 15.
    const Case cases[] = {
        { 3, STREAM_SEEK_SET, S_OK, 3 },
        { 2, STREAM_SEEK_CUR, S_OK, 5 },
        { -2, STREAM_SEEK_END, S_OK, 8 },
        { 5, STREAM_SEEK_END, S_OK, 15 }, // past the end is allowed; reads give nothing
        { -1, STREAM_SEEK_SET, E_FAIL, 15 }, // before the start
        { 0, 7, E_FAIL, 15 }, // no such origin
        { 3000000000, STREAM_SEEK_SET, S_OK, 3000000000 }, // above 2^31 goes forward
        { -2999999999, STREAM_SEEK_CUR, S_OK, 1 },
        { 0x100000000LL, STREAM_SEEK_CUR, S_OK, 0x100000001ULL },
    };
    for (const Case& c : cases) {
        ULARGE_INTEGER position {};
        EXPECT_EQ(stream->Seek(distance(c.move), c.origin, &position), c.result) << c.move;
        ULARGE_INTEGER now {};
        // A move of 0 from the current position reads the position back without changing it, which
        // works after a refused seek too.
        ASSERT_EQ(stream->Seek(distance(0), STREAM_SEEK_CUR, &now), S_OK);
        EXPECT_EQ(now.QuadPart, c.position) << c.move;
        if (c.result == S_OK) {
            EXPECT_EQ(position.QuadPart, c.position) << c.move;
        }
    }
    // Five bytes past the end of the ten-byte file.
    stream->Seek(distance(15), STREAM_SEEK_SET, nullptr);
    char buffer[4];
    ULONG read = 99;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);
    stream->Release();
}

TEST_F(FileStreamTest, CloseLetsTheFileGoAndLeavesAQuietStream)
{
    IStream* stream = open("digits.bin", "0123456789");
    ASSERT_NE(stream, nullptr);
    // The stream shares reading only, so a writer is refused while it is open.
    HANDLE writer = CreateFileW(L"\\digits.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);

    IStream* second = nullptr;
    // Adds a second reference to the same stream, so both pointers must be released below.
    ASSERT_EQ(stream->QueryInterface(IID_IStream, reinterpret_cast<void**>(&second)), S_OK);
    // close is not part of IStream, hence the cast. It ends access to the file but not the
    // object's life.
    static_cast<ReadOnlyStream*>(stream)->close();
    char buffer[4];
    ULONG read = 99;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);
    ULARGE_INTEGER position;
    position.QuadPart = 77;
    EXPECT_EQ(stream->Seek(distance(1), STREAM_SEEK_SET, &position), S_OK);
    // After close a seek reports success but does not touch the position, so the caller's 77
    // remains.
    EXPECT_EQ(position.QuadPart, 77u);
    second->Release();
    stream->Release();

    writer = CreateFileW(
        L"\\digits.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
}

TEST(ReadOnlyStream, InterfacesAndRefusedOperations)
{
    static const BYTE data[] = { 1, 2, 3 };
    IStream* stream = nullptr;
    // The last argument says whether the stream takes over the buffer. Static data must stay with
    // the caller, so it is false.
    ASSERT_EQ(createMemoryStream(data, sizeof data, &stream, false), S_OK);
    EXPECT_EQ(referencesOf(stream), 1u);

    // All three interfaces answer with the same pointer, and each successful query adds a
    // reference the caller has to give back.
    for (const IID* iid : { &IID_IUnknown, &IID_IStream, &IID_ISequentialStream }) {
        void* object = nullptr;
        EXPECT_EQ(stream->QueryInterface(*iid, &object), S_OK);
        EXPECT_EQ(object, static_cast<void*>(stream));
        EXPECT_EQ(referencesOf(stream), 2u);
        stream->Release();
    }
    void* object = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(stream->QueryInterface(IID_IClassFactory, &object), E_NOINTERFACE);
    // A refused query clears the pointer and, as the next check shows, adds no reference.
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(referencesOf(stream), 1u);

    ULARGE_INTEGER size {};
    IStream* copy = nullptr;
    STATSTG status;
    EXPECT_EQ(stream->Write(data, 1, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->SetSize(size), E_NOTIMPL);
    EXPECT_EQ(stream->CopyTo(stream, size, nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(stream->Commit(STGC_DEFAULT), E_NOTIMPL);
    EXPECT_EQ(stream->Revert(), E_NOTIMPL);
    EXPECT_EQ(stream->LockRegion(size, size, LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(stream->UnlockRegion(size, size, LOCK_WRITE), E_NOTIMPL);
    EXPECT_EQ(stream->Clone(&copy), E_NOTIMPL);
    EXPECT_EQ(stream->Stat(&status, STATFLAG_NONAME), E_NOTIMPL) << "a memory stream has no status";
    EXPECT_EQ(stream->Release(), 0u);
}

TEST(MemoryStream, SeekTable)
{
    static const BYTE data[] = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9' };
    IStream* stream = nullptr;
    ASSERT_EQ(createMemoryStream(data, sizeof data, &stream, false), S_OK);
    struct Case {
        LONGLONG move;
        DWORD origin;
        HRESULT result;
        ULONG position; // after the seek
    };
    // With ten bytes, positions 0 to 9 are valid and a refused seek keeps the old one. From 5,
    // moving by -20 wraps to a huge unsigned value, which is out of range. Of 0x100000002 only the
    // low 32 bits are used, giving 2.
    const Case cases[] = {
        { 9, STREAM_SEEK_SET, S_OK, 9 }, // the last byte
        { 10, STREAM_SEEK_SET, STG_E_INVALIDFUNCTION, 9 }, // the end itself is refused
        { 0, STREAM_SEEK_END, STG_E_INVALIDFUNCTION, 9 },
        { -1, STREAM_SEEK_END, S_OK, 9 },
        { -4, STREAM_SEEK_CUR, S_OK, 5 },
        { -20, STREAM_SEEK_CUR, STG_E_INVALIDFUNCTION, 5 }, // wraps below zero
        { 0x100000002LL, STREAM_SEEK_SET, S_OK, 2 }, // only the low half counts
        { 1, 7, STG_E_INVALIDFUNCTION, 2 },
    };
    for (const Case& c : cases) {
        ULARGE_INTEGER position;
        position.QuadPart = 0xABCDEFu;
        EXPECT_EQ(stream->Seek(distance(c.move), c.origin, &position), c.result) << c.move;
        if (c.result == S_OK) {
            EXPECT_EQ(position.QuadPart, c.position) << c.move;
        }
        BYTE next = 0;
        ULONG read = 0;
        // The position is checked by reading the byte there, which also covers refused seeks. The
        // read moves on by one, so the seek below goes back for the next row.
        ASSERT_EQ(stream->Read(&next, 1, &read), S_OK);
        EXPECT_EQ(next, data[c.position]) << c.move;
        stream->Seek(distance(c.position), STREAM_SEEK_SET, nullptr);
    }
    stream->Release();

    ASSERT_EQ(createMemoryStream(data, 0, &stream, false), S_OK);
    // With no bytes, position 0 is already the end, so every seek is refused although creation
    // succeeded.
    EXPECT_EQ(stream->Seek(distance(0), STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION) << "empty buffer";
    stream->Release();
}

TEST(MemoryStream, ReadsClampToWhatRemains)
{
    // Must come from new[], because with the last argument true the stream takes the block over
    // and the test must not delete it.
    auto* owned = new BYTE[10];
    std::memcpy(owned, "0123456789", 10);
    IStream* stream = nullptr;
    ASSERT_EQ(createMemoryStream(owned, 10, &stream, true), S_OK);
    ASSERT_EQ(stream->Seek(distance(7), STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[16] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    // From position 7 of 10 three bytes remain, though 16 were asked for.
    EXPECT_EQ(std::string(buffer, read), "789");
    EXPECT_EQ(stream->Read(buffer, sizeof buffer, &read), S_OK);
    EXPECT_EQ(read, 0u);
    // A null buffer is an error even at the end, where nothing would be copied.
    EXPECT_EQ(stream->Read(nullptr, 1, &read), E_INVALIDARG);
    // The owned buffer goes with the last release.
    EXPECT_EQ(stream->Release(), 0u);
}

TEST(MemoryStream, CreationErrors)
{
    IStream* stream = reinterpret_cast<IStream*>(0x1234);
    // A null block with a nonzero size is refused, and the caller's pointer is cleared.
    EXPECT_EQ(createMemoryStream(nullptr, 4, &stream, false), E_FAIL);
    EXPECT_EQ(stream, nullptr);
    static const BYTE data[] = { 1 };
    EXPECT_EQ(createMemoryStream(data, 1, nullptr, false), E_INVALIDARG);
}

} // namespace
