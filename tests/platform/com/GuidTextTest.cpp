/*
 * Checks the conversion between GUIDs and their braced text in both directions. Reading accepts
 * either case but otherwise insists on the exact layout, and writing gives upper case that can be
 * read back. A failed read of a class id also sets the result to CLSID_NULL.
 */
#include "platform/com.h"

#include <gtest/gtest.h>
#include <string>

// In text the first two of the eight single bytes form the fourth group, 9F61, and the other six
// form the last.
DEFINE_GUID(CLSID_Sample, 0x3C9A41E7, 0x5B02, 0x4D8E, 0x9F, 0x61, 0x00, 0x0A, 0xC4, 0x7E, 0x21, 0xB5);

TEST(GuidText, ReadsBracedTextInEitherCase)
{
    for (const wchar_t* text :
        { L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B5}", L"{3c9a41e7-5b02-4d8e-9f61-000ac47e21b5}" }) {
        CLSID classId {};
        EXPECT_EQ(CLSIDFromString(text, &classId), S_OK);
        EXPECT_EQ(classId, CLSID_Sample);
    }
    IID iid {};
    EXPECT_EQ(IIDFromString(L"{00000000-0000-0000-C000-000000000046}", &iid), S_OK);
    EXPECT_EQ(iid, IID_IUnknown);
}

TEST(GuidText, RefusesDamagedText)
{
    const wchar_t* damaged[] = {
        L"",
        L"3C9A41E7-5B02-4D8E-9F61-000AC47E21B5", // no braces
        L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B5", // one brace
        L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B55}", // one digit too many
        L"{3C9A41E-75B02-4D8E-9F61-000AC47E21B5}", // dash out of place
        L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21BG}", // not a digit
        L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21-5}", // a dash for a digit
        L"{3C9A41E7 5B02 4D8E 9F61 000AC47E21B5}", // blanks for dashes
        L"{+C9A41E7-5B02-4D8E-9F61-000AC47E21B5}", // a sign
        L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B5} ", // trailing text
        L"Sample.Application", // a program name: none are registered
    };
    for (const wchar_t* text : damaged) {
        // Starts as a valid id, so the comparison with CLSID_NULL shows that the failed call
        // overwrote it.
        CLSID classId = CLSID_Sample;
        EXPECT_EQ(CLSIDFromString(text, &classId), CO_E_CLASSSTRING) << std::wstring(text).size();
        EXPECT_EQ(classId, CLSID_NULL);
    }
    CLSID classId {};
    EXPECT_EQ(CLSIDFromString(nullptr, &classId), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B5}", nullptr), E_INVALIDARG);
    IID iid {};
    // For damaged text IIDFromString reports E_INVALIDARG, where CLSIDFromString reports
    // CO_E_CLASSSTRING.
    EXPECT_EQ(IIDFromString(L"{bad}", &iid), E_INVALIDARG);
}

TEST(GuidText, WritesUpperCaseTextThatReadsBack)
{
    // 32 digits, 4 dashes and 2 braces make 38 characters, and the terminator makes 39, which is
    // also the returned count.
    wchar_t buffer[39];
    ASSERT_EQ(StringFromGUID2(CLSID_Sample, buffer, 39), 39);
    EXPECT_EQ(std::wstring(buffer), L"{3C9A41E7-5B02-4D8E-9F61-000AC47E21B5}");

    // Values such as 0x0001 and 0x09 need their leading zeros written, or the groups would come
    // out too short to read back.
    GUID edge = { 0xFFFFFFFF, 0x0001, 0xABCD, { 0x00, 0xFF, 0x10, 0x01, 0x7F, 0x80, 0xFE, 0x09 } };
    ASSERT_EQ(StringFromGUID2(edge, buffer, 39), 39);
    GUID back {};
    ASSERT_EQ(CLSIDFromString(buffer, &back), S_OK);
    EXPECT_EQ(back, edge);

    // Has room for the characters but not the terminator, so the call returns 0 and writes
    // nothing.
    wchar_t small[38];
    small[0] = L'x';
    EXPECT_EQ(StringFromGUID2(CLSID_Sample, small, 38), 0);
    EXPECT_EQ(small[0], L'x');
}
