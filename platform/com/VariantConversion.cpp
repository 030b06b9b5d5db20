// VariantChangeType: numbers, booleans, texts and interfaces into one another.
#include "com/VariantTypes.h"
#include "platform/comdispatch.h"

#include <charconv>
#include <cmath>
#include <cwctype>
#include <limits>
#include <string>
#include <utility>

namespace {

// A value on its way between types: whole numbers stay exact, real ones are rounded only when stored.
struct Number {
    // Selects the one field that counts. Whole numbers have fields of their own because a double
    // represents them all exactly only up to 2^53.
    enum class Kind { Signed, Unsigned, Real } kind;
    std::int64_t signedValue = 0;
    std::uint64_t unsignedValue = 0;
    double realValue = 0;

    static Number fromSigned(std::int64_t value) { return { Kind::Signed, value, 0, 0 }; }
    static Number fromUnsigned(std::uint64_t value) { return { Kind::Unsigned, 0, value, 0 }; }
    static Number fromReal(double value) { return { Kind::Real, 0, 0, value }; }

    // Negative zero counts as zero and NaN does not, so toBoolean turns NaN into true.
    bool isZero() const
    {
        switch (kind) {
        case Kind::Signed:
            return signedValue == 0;
        case Kind::Unsigned:
            return unsignedValue == 0;
        case Kind::Real:
            break;
        }
        return realValue == 0;
    }
};

// The value a by-reference variant points at, as a variant that borrows it (nothing in it is owned).
HRESULT dereference(const VARIANT& source, VARIANT& value)
{
    // Any text or interface is still the source's, so the result must not be passed to
    // VariantClear.
    value = source;
    if ((source.vt & VT_BYREF) == 0) return S_OK;
    if (!source.byref) return E_INVALIDARG;
    value.vt = source.vt & ~VT_BYREF;
    switch (value.vt) {
    case VT_VARIANT:
        // Only one level is followed: the variant pointed at must hold its value itself.
        if ((source.pvarVal->vt & VT_BYREF) || !velmora::platform::isSupportedVariantType(source.pvarVal->vt))
            return DISP_E_BADVARTYPE;
        value = *source.pvarVal;
        return S_OK;
    case VT_I1:
        value.cVal = *source.pcVal;
        return S_OK;
    case VT_UI1:
        value.bVal = *source.pbVal;
        return S_OK;
    case VT_I2:
        value.iVal = *source.piVal;
        return S_OK;
    case VT_UI2:
        value.uiVal = *source.puiVal;
        return S_OK;
    case VT_I4:
        value.lVal = *source.plVal;
        return S_OK;
    case VT_UI4:
        value.ulVal = *source.pulVal;
        return S_OK;
    case VT_I8:
        value.llVal = *source.pllVal;
        return S_OK;
    case VT_UI8:
        value.ullVal = *source.pullVal;
        return S_OK;
    case VT_INT:
        value.intVal = *source.pintVal;
        return S_OK;
    case VT_UINT:
        value.uintVal = *source.puintVal;
        return S_OK;
    case VT_R4:
        value.fltVal = *source.pfltVal;
        return S_OK;
    case VT_R8:
        value.dblVal = *source.pdblVal;
        return S_OK;
    case VT_BOOL:
        value.boolVal = *source.pboolVal;
        return S_OK;
    case VT_ERROR:
        value.scode = *source.pscode;
        return S_OK;
    case VT_BSTR:
        value.bstrVal = *source.pbstrVal;
        return S_OK;
    case VT_UNKNOWN:
        value.punkVal = *source.ppunkVal;
        return S_OK;
    case VT_DISPATCH:
        value.pdispVal = *source.ppdispVal;
        return S_OK;
    default:
        return DISP_E_BADVARTYPE;
    }
}

bool equalsIgnoringCase(std::wstring_view text, std::wstring_view word)
{
    if (text.size() != word.size()) return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (std::towlower(text[index]) != std::towlower(word[index])) return false;
    }
    return true;
}

// Only spaces and tabs are dropped. Blank text is caught first, since substr would throw when
// given npos as its start.
std::wstring_view trimmed(std::wstring_view text)
{
    std::size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring_view::npos) return {};
    return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

// Decimal text in the classic form: an optional sign, digits, an optional fraction and exponent.
HRESULT parseNumber(BSTR text, Number& number)
{
    // A null BSTR has length 0, so it reads as empty text, which is a type mismatch below and not
    // zero.
    std::wstring_view view = trimmed(std::wstring_view(text ? text : L"", SysStringLen(text)));
    std::string narrow;
    for (wchar_t character : view) {
        // Tested before the cast to char, which could turn a foreign character into a digit:
        // 0x0130 would be cut to 0x30, a '0'.
        if (character < 0 || character > 0x7F) return DISP_E_TYPEMISMATCH;
        narrow.push_back(static_cast<char>(character));
    }
    bool negative = !narrow.empty() && narrow.front() == '-';
    // The sign comes off because from_chars takes no leading plus, nor a minus for an unsigned
    // target; negative puts it back later.
    if (!narrow.empty() && (narrow.front() == '-' || narrow.front() == '+')) narrow.erase(0, 1);
    // A second sign is refused here, because the real parse below accepts a minus and would read
    // "+-5" as -5.
    if (narrow.empty() || narrow.front() == '-' || narrow.front() == '+') return DISP_E_TYPEMISMATCH;
    const char* begin = narrow.data();
    const char* end = begin + narrow.size();

    std::uint64_t whole = 0;
    // Whole numbers are tried first to keep all 64 bits exact. "12.5" stops at the point and
    // 18446744073709551616 is out of range, so both go on to the real parse.
    auto [wholeEnd, wholeError] = std::from_chars(begin, end, whole);
    if (wholeEnd == end && wholeError == std::errc()) {
        if (!negative) {
            number = Number::fromUnsigned(whole);
            return S_OK;
        }
        // The lowest int64 has magnitude 2^63, one more than the highest. For "-5", 0 - 5 wraps to
        // 2^64 - 5, which the cast turns into -5; larger magnitudes become real.
        if (whole <= std::uint64_t { 1 } << 63) {
            number = Number::fromSigned(static_cast<std::int64_t>(0 - whole));
            return S_OK;
        }
    }
    double real = 0;
    auto [realEnd, realError] = std::from_chars(begin, end, real, std::chars_format::general);
    // Checked before the range error, so trailing characters, as in "12abc", or text with no
    // number at all count as a mismatch.
    if (realEnd != end) return DISP_E_TYPEMISMATCH;
    if (realError == std::errc::result_out_of_range) return DISP_E_OVERFLOW;
    // from_chars also reads "inf" and "nan", which are not accepted as numbers here.
    if (!std::isfinite(real)) return DISP_E_TYPEMISMATCH;
    number = Number::fromReal(negative ? -real : real);
    return S_OK;
}

// Widens a by-value variant without loss. Empty counts as 0 and true as -1, while null, error
// codes and interfaces have no number and are a mismatch.
HRESULT toNumber(const VARIANT& value, Number& number)
{
    switch (value.vt) {
    case VT_EMPTY:
        number = Number::fromSigned(0);
        return S_OK;
    case VT_BOOL:
        number = Number::fromSigned(value.boolVal ? -1 : 0);
        return S_OK;
    case VT_I1:
        // The signedness of plain char depends on the platform; the cast makes 0xFF read as -1 on
        // each.
        number = Number::fromSigned(static_cast<signed char>(value.cVal));
        return S_OK;
    case VT_I2:
        number = Number::fromSigned(value.iVal);
        return S_OK;
    case VT_I4:
        number = Number::fromSigned(value.lVal);
        return S_OK;
    case VT_I8:
        number = Number::fromSigned(value.llVal);
        return S_OK;
    case VT_INT:
        number = Number::fromSigned(value.intVal);
        return S_OK;
    case VT_UI1:
        number = Number::fromUnsigned(value.bVal);
        return S_OK;
    case VT_UI2:
        number = Number::fromUnsigned(value.uiVal);
        return S_OK;
    case VT_UI4:
        number = Number::fromUnsigned(value.ulVal);
        return S_OK;
    case VT_UI8:
        number = Number::fromUnsigned(value.ullVal);
        return S_OK;
    case VT_UINT:
        number = Number::fromUnsigned(value.uintVal);
        return S_OK;
    case VT_R4:
        number = Number::fromReal(value.fltVal);
        return S_OK;
    case VT_R8:
        number = Number::fromReal(value.dblVal);
        return S_OK;
    case VT_BSTR:
        return parseNumber(value.bstrVal, number);
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

// Real values are rounded to the nearest whole number, halves to the even one.
template <typename Integer> HRESULT narrow(const Number& number, Integer& target)
{
    switch (number.kind) {
    case Number::Kind::Signed:
        // in_range compares by value across signedness, so -1 is refused for an unsigned target
        // and does not wrap to its maximum.
        if (!std::in_range<Integer>(number.signedValue)) return DISP_E_OVERFLOW;
        target = static_cast<Integer>(number.signedValue);
        return S_OK;
    case Number::Kind::Unsigned:
        if (!std::in_range<Integer>(number.unsignedValue)) return DISP_E_OVERFLOW;
        target = static_cast<Integer>(number.unsignedValue);
        return S_OK;
    case Number::Kind::Real:
        break;
    }
    // In the default rounding mode 2.5 becomes 2 and 3.5 becomes 4. Rounding comes before the
    // range check because it can carry a value over the limit.
    double rounded = std::nearbyint(number.realValue);
    // digits leaves out the sign bit, so this is one past the maximum: a power of two, which a
    // double holds exactly, unlike 2^63 - 1. For an unsigned byte it is 256, so 255.4 rounds to
    // 255 and fits, while 255.5 rounds to 256 and overflows.
    double limit = std::ldexp(1.0, std::numeric_limits<Integer>::digits);
    double lowest = std::numeric_limits<Integer>::is_signed ? -limit : 0.0;
    // Written as a negation so that NaN, for which both comparisons are false, is refused before a
    // cast that would be undefined for it.
    if (!(rounded >= lowest && rounded < limit)) return DISP_E_OVERFLOW;
    target = static_cast<Integer>(rounded);
    return S_OK;
}

// Whole numbers beyond 2^53 may lose their lowest digits here.
double realOf(const Number& number)
{
    switch (number.kind) {
    case Number::Kind::Signed:
        return static_cast<double>(number.signedValue);
    case Number::Kind::Unsigned:
        return static_cast<double>(number.unsignedValue);
    case Number::Kind::Real:
        break;
    }
    return number.realValue;
}

HRESULT toBoolean(const VARIANT& value, VARIANT_BOOL& target)
{
    // The two words are tried first and other text is read as a number: "0" gives false, "2" gives
    // true and "yes" is a mismatch.
    if (value.vt == VT_BSTR) {
        std::wstring_view text
            = trimmed(std::wstring_view(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal)));
        if (equalsIgnoringCase(text, L"true")) {
            target = VARIANT_TRUE;
            return S_OK;
        }
        if (equalsIgnoringCase(text, L"false")) {
            target = VARIANT_FALSE;
            return S_OK;
        }
    }
    Number number { Number::Kind::Signed };
    HRESULT result = toNumber(value, number);
    if (FAILED(result)) return result;
    target = number.isZero() ? VARIANT_FALSE : VARIANT_TRUE;
    return S_OK;
}

template <typename Value> std::wstring formatNumber(Value value)
{
    // to_chars writes the shortest text that reads back as the same value. 64 characters hold that
    // for the 64-bit integers, float and double used here, so the error is not examined.
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::wstring(buffer, end);
}

HRESULT toText(const VARIANT& value, USHORT flags, std::wstring& text)
{
    switch (value.vt) {
    case VT_EMPTY:
        text.clear();
        return S_OK;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL) {
            text = value.boolVal ? L"True" : L"False";
        } else {
            text = value.boolVal ? L"-1" : L"0";
        }
        return S_OK;
    case VT_R4:
        // Formatted as a float, not through Number: 0.1f gives "0.1", where its value as a double
        // would give "0.10000000149011612".
        text = formatNumber(value.fltVal);
        return S_OK;
    case VT_R8:
        text = formatNumber(value.dblVal);
        return S_OK;
    default:
        break;
    }
    Number number { Number::Kind::Signed };
    HRESULT result = toNumber(value, number);
    if (FAILED(result)) return result;
    // A real number cannot get here: VT_R4 and VT_R8 have returned above, and a BSTR source is
    // copied by VariantChangeType without reaching this function.
    text = number.kind == Number::Kind::Signed ? formatNumber(number.signedValue) : formatNumber(number.unsignedValue);
    return S_OK;
}

// A null interface converts to a null interface.
HRESULT toInterface(const VARIANT& value, REFIID iid, void*& target)
{
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
    IUnknown* source = value.vt == VT_UNKNOWN ? value.punkVal : value.pdispVal;
    target = nullptr;
    if (!source) return S_OK;
    // On success QueryInterface adds the reference that the converted variant will own; the source
    // keeps its own.
    return source->QueryInterface(iid, &target);
}

// Goes through Number, so each pair of types needs no code of its own. The target is not written
// on failure.
template <typename Integer> HRESULT toInteger(const VARIANT& value, Integer& target)
{
    Number number { Number::Kind::Signed };
    HRESULT result = toNumber(value, number);
    if (FAILED(result)) return result;
    return narrow(number, target);
}

// Builds the converted value in result, which owns what it holds; value is already by value and of
// another type than the one asked.
HRESULT convert(const VARIANT& value, USHORT flags, VARTYPE type, VARIANT& result)
{
    // Set before the value exists, so a failed conversion leaves the new type over the zeroed
    // payload. The caller's VariantInit makes this work: VariantClear then finds a null pointer
    // and skips it.
    result.vt = type;
    Number number { Number::Kind::Signed };
    HRESULT status = S_OK;
    switch (type) {
    case VT_EMPTY:
        // The value is dropped, whatever its type.
        return S_OK;
    case VT_NULL:
        return value.vt == VT_EMPTY ? S_OK : DISP_E_TYPEMISMATCH;
    case VT_I1: {
        signed char character = 0;
        // A signed char takes the result because std::in_range does not accept plain char.
        status = toInteger(value, character);
        result.cVal = static_cast<CHAR>(character);
        return status;
    }
    case VT_UI1:
        return toInteger(value, result.bVal);
    case VT_I2:
        return toInteger(value, result.iVal);
    case VT_UI2:
        return toInteger(value, result.uiVal);
    case VT_I4:
        return toInteger(value, result.lVal);
    case VT_UI4:
        return toInteger(value, result.ulVal);
    case VT_I8:
        return toInteger(value, result.llVal);
    case VT_UI8:
        return toInteger(value, result.ullVal);
    case VT_INT:
        return toInteger(value, result.intVal);
    case VT_UINT:
        return toInteger(value, result.uintVal);
    case VT_R4:
        status = toNumber(value, number);
        if (FAILED(status)) return status;
        // Tested before the cast, which is undefined for a finite value outside float's range.
        // Infinity is refused too, but NaN compares false and passes through.
        if (std::fabs(realOf(number)) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
        result.fltVal = static_cast<float>(realOf(number));
        return S_OK;
    case VT_R8:
        status = toNumber(value, number);
        if (SUCCEEDED(status)) result.dblVal = realOf(number);
        return status;
    case VT_BOOL:
        return toBoolean(value, result.boolVal);
    case VT_BSTR: {
        std::wstring text;
        status = toText(value, flags, text);
        if (FAILED(status)) return status;
        result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return result.bstrVal ? S_OK : E_OUTOFMEMORY;
    }
    case VT_UNKNOWN: {
        void* unknown = nullptr;
        status = toInterface(value, IID_IUnknown, unknown);
        result.punkVal = static_cast<IUnknown*>(unknown);
        return status;
    }
    case VT_DISPATCH: {
        void* dispatch = nullptr;
        status = toInterface(value, IID_IDispatch, dispatch);
        result.pdispVal = static_cast<IDispatch*>(dispatch);
        return status;
    }
    case VT_ERROR:
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
}

} // namespace

HRESULT VariantChangeType(VARIANTARG* target, const VARIANTARG* source, USHORT flags, VARTYPE type)
{
    if (!target || !source) return E_INVALIDARG;
    // The requested type must be by value; only the source may be a reference.
    if ((type & VT_BYREF) || !velmora::platform::isSupportedVariantType(type)
        || !velmora::platform::isSupportedVariantType(source->vt))
        return DISP_E_BADVARTYPE;
    if (target == source && source->vt == type) return S_OK;
    VARIANT value;
    HRESULT status = dereference(*source, value);
    if (FAILED(status)) return status;

    // The result is built apart because target and source may be the same variant, and so that a
    // failed conversion leaves the target alone. Changing a BSTR "42" to VT_I4 in place reads 42
    // first, then frees the text, then stores the number.
    VARIANT result;
    VariantInit(&result);
    if (value.vt == type) {
        // Turns the borrowed value into an owned one. A by-reference source whose target already
        // has the requested type also comes this way.
        status = VariantCopy(&result, &value);
    } else {
        status = convert(value, flags, type, result);
    }
    if (FAILED(status)) {
        VariantClear(&result);
        return status;
    }
    status = VariantClear(target);
    if (FAILED(status)) {
        // The target kept its old value, so the finished result has no owner and is released here.
        VariantClear(&result);
        return status;
    }
    *target = result;
    return S_OK;
}
