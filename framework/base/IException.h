// The interface of the framework's exceptions.
#pragma once

#include <string>

class IException {
public:
    virtual std::wstring getMessage() const = 0;
    virtual ~IException() = default;
};
