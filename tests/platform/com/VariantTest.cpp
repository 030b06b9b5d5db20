/*
 * Tests clearing, copying and converting VARIANT values, with the ownership that goes with each. A
 * variant owns its text or interface reference unless VT_BYREF is set, so copies must duplicate
 * text and add references. Conversions are driven by tables of inputs and expected results, then
 * repeated in place and through references. OwnedVariant clears its content at the end of a scope,
 * while the counter of destroyed objects and the returned codes show whether that worked.
 */
#include "TestObjects.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace velmora::platform;
using velmora::test::CountedStream;
using velmora::test::RecordingSink;
using velmora::test::s_destroyed;

namespace {

// The caller owns the returned variant and its text, and has to clear it or hand it to an
// OwnedVariant.
VARIANT makeText(const wchar_t* text)
{
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(text);
    return value;
}

// Takes the recorded length and not the first zero, so texts with embedded zeros compare in full.
std::wstring textOf(const VARIANT& value)
{
    return std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
}

// A variant that frees what it holds when the test ends.
struct OwnedVariant : VARIANT {
    OwnedVariant() { VariantInit(this); }
    // Requires a type that VariantClear accepts, so a test that sets an unsupported one must reset
    // it before the scope ends.
    ~OwnedVariant() { EXPECT_EQ(VariantClear(this), S_OK); }
};

} // namespace

TEST(Variant, ClearFreesTextAndReleasesInterfaces)
{
    s_destroyed = 0;
    VARIANT stream;
    VariantInit(&stream);
    stream.vt = VT_UNKNOWN;
    // The new object's first reference passes to the variant; clearing the variant is what
    // destroys the object.
    stream.punkVal = new CountedStream;
    VARIANT sink;
    VariantInit(&sink);
    sink.vt = VT_DISPATCH;
    sink.pdispVal = new RecordingSink;
    // The text would show as a leak in the sanitizer build if it were not freed.
    VARIANT text = makeText(L"freed by VariantClear");

    for (VARIANT* value : { &stream, &sink, &text }) {
        EXPECT_EQ(VariantClear(value), S_OK);
        EXPECT_EQ(value->vt, VT_EMPTY);
    }
    EXPECT_EQ(s_destroyed, 2);

    // A value held by reference belongs to someone else.
    LONG number = 7;
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_I4 | VT_BYREF;
    reference.plVal = &number;
    EXPECT_EQ(VariantClear(&reference), S_OK);
    EXPECT_EQ(number, 7);

    // Arrays are not supported, and clearing one is refused.
    VARIANT array;
    VariantInit(&array);
    array.vt = VT_ARRAY | VT_I4;
    EXPECT_EQ(VariantClear(&array), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(Variant, CopyIsDeep)
{
    s_destroyed = 0;
    const wchar_t withZero[] = { L'x', L'\0', L'y' };
    OwnedVariant text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocStringLen(withZero, 3);
    OwnedVariant copy;
    ASSERT_EQ(VariantCopy(&copy, &text), S_OK);
    // Different pointers with equal content show that the text was duplicated and not shared.
    EXPECT_NE(copy.bstrVal, text.bstrVal);
    EXPECT_EQ(textOf(copy), textOf(text));

    OwnedVariant object;
    object.vt = VT_UNKNOWN;
    object.punkVal = new CountedStream;
    // Copying over the text frees it and shares the object.
    ASSERT_EQ(VariantCopy(&copy, &object), S_OK);
    EXPECT_EQ(copy.punkVal, object.punkVal);
    // One reference each for object and copy, and one for this probe, make 3.
    EXPECT_EQ(object.punkVal->AddRef(), 3u);
    object.punkVal->Release();
    // Drops only the copy's reference, so the stream lives on in object.
    EXPECT_EQ(VariantClear(&copy), S_OK);
    EXPECT_EQ(s_destroyed, 0);

    // Copying a variant onto itself changes nothing.
    ASSERT_EQ(VariantCopy(&object, &object), S_OK);
    // The count was 1 before this probe, so copying onto itself neither leaked nor lost a
    // reference.
    EXPECT_EQ(object.punkVal->AddRef(), 2u);
    object.punkVal->Release();

    OwnedVariant bad;
    bad.vt = VT_ARRAY | VT_BSTR;
    OwnedVariant kept = {};
    kept.vt = VT_I4;
    kept.lVal = 5;
    // The unsupported source is refused before the target is cleared, so its 5 survives.
    EXPECT_EQ(VariantCopy(&kept, &bad), DISP_E_BADVARTYPE);
    EXPECT_EQ(kept.lVal, 5);
    // Without this the destructor's VariantClear would refuse the array type and fail the test.
    bad.vt = VT_EMPTY;
}

TEST(Variant, ChangesBetweenNumbersTextsAndBooleans)
{
    // The value is what the result should give when read as a double; rows that expect a failure
    // do not use it.
    struct Case {
        const wchar_t* text;
        VARTYPE type;
        HRESULT expected;
        double value;
    };
    // The limits are tried from both sides: 4294967295 is the largest VT_UI4 and one more
    // overflows, as 32768 does for VT_I2. A nonzero number becomes true, whose value as a real is
    // -1.
    const Case fromText[] = {
        { L"42", VT_I4, S_OK, 42 },
        { L"  -17 ", VT_I2, S_OK, -17 },
        { L"+8", VT_UI1, S_OK, 8 },
        { L"2.5", VT_I4, S_OK, 2 }, // halves round to the even neighbour
        { L"3.5", VT_I4, S_OK, 4 },
        { L"1.9", VT_R8, S_OK, 1.9 },
        { L"1e3", VT_R4, S_OK, 1000 },
        { L"4294967295", VT_UI4, S_OK, 4294967295.0 },
        { L"4294967296", VT_UI4, DISP_E_OVERFLOW, 0 },
        { L"-1", VT_UI4, DISP_E_OVERFLOW, 0 },
        { L"32768", VT_I2, DISP_E_OVERFLOW, 0 },
        { L"1e400", VT_R8, DISP_E_OVERFLOW, 0 },
        { L"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0 },
        { L"", VT_I4, DISP_E_TYPEMISMATCH, 0 },
        { L"--5", VT_I4, DISP_E_TYPEMISMATCH, 0 },
        { L"inf", VT_R8, DISP_E_TYPEMISMATCH, 0 },
        { L"\u0663", VT_I4, DISP_E_TYPEMISMATCH, 0 },
        { L"True", VT_BOOL, S_OK, -1 },
        { L"false", VT_BOOL, S_OK, 0 },
        { L"0", VT_BOOL, S_OK, 0 },
        { L"2", VT_BOOL, S_OK, -1 },
        { L"yes", VT_BOOL, DISP_E_TYPEMISMATCH, 0 },
    };
    for (const Case& test : fromText) {
        OwnedVariant source;
        // Assigns only the VARIANT part, which moves ownership of the text into source.
        static_cast<VARIANT&>(source) = makeText(test.text);
        OwnedVariant target;
        ASSERT_EQ(VariantChangeType(&target, &source, 0, test.type), test.expected) << std::wstring(test.text).c_str();
        if (FAILED(test.expected)) {
            // The target began empty, and a failed conversion must not leave a half-made value in
            // it.
            EXPECT_EQ(target.vt, VT_EMPTY);
            continue;
        }
        // Converting every result to a double lets one comparison serve all target types; the
        // tolerance covers rounding in fractions such as 1.9.
        OwnedVariant asReal;
        ASSERT_EQ(target.vt, test.type);
        ASSERT_EQ(VariantChangeType(&asReal, &target, 0, VT_R8), S_OK);
        EXPECT_NEAR(asReal.dblVal, test.value, 1e-4) << std::wstring(test.text).size();
    }
}

TEST(Variant, ChangesNumbersAndBooleansToText)
{
    struct Case {
        VARIANT value;
        USHORT flags;
        const wchar_t* expected;
    };
    VARIANT number {};
    number.vt = VT_I4;
    number.lVal = -2550;
    VARIANT large {};
    large.vt = VT_UI8;
    // This 20-digit number does not fit a double exactly, so the expected text shows that the
    // conversion keeps integer precision.
    large.ullVal = std::numeric_limits<ULONGLONG>::max();
    VARIANT real {};
    real.vt = VT_R8;
    real.dblVal = 0.1;
    VARIANT truth {};
    truth.vt = VT_BOOL;
    // VARIANT_TRUE is stored as -1, which is also its plain text; only VARIANT_ALPHABOOL yields
    // the word.
    truth.boolVal = VARIANT_TRUE;
    VARIANT empty {};
    const Case cases[] = {
        { number, 0, L"-2550" },
        { large, 0, L"18446744073709551615" },
        { real, 0, L"0.1" },
        { truth, 0, L"-1" },
        { truth, VARIANT_ALPHABOOL, L"True" },
        { empty, 0, L"" },
    };
    for (const Case& test : cases) {
        OwnedVariant target;
        ASSERT_EQ(VariantChangeType(&target, &test.value, test.flags, VT_BSTR), S_OK);
        // An empty variant must give an allocated text of length zero, not a null pointer.
        ASSERT_NE(target.bstrVal, nullptr);
        EXPECT_EQ(textOf(target), test.expected);
    }
}

TEST(Variant, ChangesInPlaceAndThroughReferences)
{
    OwnedVariant value;
    static_cast<VARIANT&>(value) = makeText(L"5101");
    // Source and target are the same variant, so the text has to be read before it is freed and
    // replaced by the number.
    ASSERT_EQ(VariantChangeType(&value, &value, 0, VT_I4), S_OK);
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 5101);

    double seconds = 1.9;
    VARIANT byReference {};
    byReference.vt = VT_R8 | VT_BYREF;
    byReference.pdblVal = &seconds;
    // The variant stops being a reference and holds the rounded value itself: 1.9 becomes 2.
    ASSERT_EQ(VariantChangeType(&byReference, &byReference, 0, VT_I4), S_OK);
    EXPECT_EQ(byReference.vt, VT_I4);
    EXPECT_EQ(byReference.lVal, 2);

    OwnedVariant inner;
    static_cast<VARIANT&>(inner) = makeText(L"12");
    // A plain VARIANT, because it only points at inner, which keeps ownership of the text.
    VARIANT wrapped {};
    wrapped.vt = VT_VARIANT | VT_BYREF;
    wrapped.pvarVal = &inner;
    OwnedVariant target;
    ASSERT_EQ(VariantChangeType(&target, &wrapped, 0, VT_BSTR), S_OK);
    // The target gets a text of its own; sharing the pointer would make both destructors free it.
    EXPECT_NE(target.bstrVal, inner.bstrVal);
    EXPECT_EQ(textOf(target), L"12");

    // A failed change leaves the target as it was.
    OwnedVariant text;
    static_cast<VARIANT&>(text) = makeText(L"not a number");
    EXPECT_EQ(VariantChangeType(&text, &text, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(textOf(text), L"not a number");
}

TEST(Variant, ChangesBetweenInterfaces)
{
    s_destroyed = 0;
    {
        OwnedVariant sink;
        sink.vt = VT_DISPATCH;
        sink.pdispVal = new RecordingSink;
        OwnedVariant unknown;
        // The converted variant holds a reference of its own, so sink and unknown can be cleared
        // independently.
        ASSERT_EQ(VariantChangeType(&unknown, &sink, 0, VT_UNKNOWN), S_OK);
        OwnedVariant dispatch;
        ASSERT_EQ(VariantChangeType(&dispatch, &unknown, 0, VT_DISPATCH), S_OK);
        EXPECT_EQ(dispatch.pdispVal, sink.pdispVal);

        OwnedVariant stream;
        stream.vt = VT_UNKNOWN;
        stream.punkVal = new CountedStream;
        OwnedVariant refused;
        // The stream does not offer IDispatch, so the interface query behind the change fails and
        // its code is passed on.
        EXPECT_EQ(VariantChangeType(&refused, &stream, 0, VT_DISPATCH), E_NOINTERFACE);
        EXPECT_EQ(VariantChangeType(&refused, &stream, 0, VT_I4), DISP_E_TYPEMISMATCH);
        // A reference type is never a valid target, whatever the source holds.
        EXPECT_EQ(VariantChangeType(&refused, &stream, 0, VT_I4 | VT_BYREF), DISP_E_BADVARTYPE);
        EXPECT_EQ(refused.vt, VT_EMPTY);
    }
    // Three variants shared one sink and one held the stream, which makes two objects, each
    // destroyed once.
    EXPECT_EQ(s_destroyed, 2);
}
