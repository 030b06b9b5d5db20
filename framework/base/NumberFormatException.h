// Thrown by value when a text is not a number; handlers catch it as NumberFormatException.
#pragma once

#include "framework/base/IException.h"

#include <string>

class NumberFormatException : public IException {
public:
    explicit NumberFormatException(std::wstring message)
        : m_message(std::move(message))
    {
    }

    std::wstring getMessage() const override { return m_message; }

private:
    std::wstring m_message;
};
