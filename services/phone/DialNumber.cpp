#include "services/phone/DialNumber.h"

#include <platform/phone.h>

bool dialNumber(std::wstring number)
{
    // A number cut short at a NUL would dial someone else.
    if (number.empty() || number.find(L'\0') != std::wstring::npos) return false;
    PHONEMAKECALLINFO call { sizeof(PHONEMAKECALLINFO), PMCF_DEFAULT, number.c_str(), nullptr, nullptr, nullptr, 0 };
    return PhoneMakeCall(&call) == 0;
}
