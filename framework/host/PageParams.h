// The parameters a page is shown with: keys and values in wide text, passed by value.
#pragma once

#include <map>
#include <string>
#include <utility>

using PageParams = std::map<std::wstring, std::wstring>;

inline PageParams::value_type makeParamPair(const wchar_t* key, const wchar_t* value)
{
    return { key ? key : L"", value ? value : L"" };
}
