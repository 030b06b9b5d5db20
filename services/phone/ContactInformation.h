// The texts and the picture of one contact, copied when it is made; what cannot be read is empty.
#pragma once

#include <framework/base/RefObject.h>
#include <platform/comptr.h>
#include <platform/pimstore.h>
#include <string>

class ContactInformation : public RefObject {
public:
    explicit ContactInformation(IContact* contact);

    std::wstring getDisplayName() const;
    // The first non-empty of the mobile, home, business, second home and second business numbers.
    std::wstring getDefaultNumber() const;
    std::wstring getNumber1() const { return m_mobile; }
    std::wstring getNumber2() const { return m_home; }
    std::wstring getNumber3() const { return m_home2; }
    std::wstring getNumber4() const { return m_business; }
    std::wstring getNumber5() const { return m_business2; }
    const std::wstring& getFirstName() const { return m_firstName; }
    const std::wstring& getMiddleName() const { return m_middleName; }
    const std::wstring& getLastName() const { return m_lastName; }
    // The picture stream with a reference added for the caller, or null.
    IStream* getPicture() const;

private:
    std::wstring m_firstName;
    std::wstring m_middleName;
    std::wstring m_lastName;
    std::wstring m_mobile;
    std::wstring m_home;
    std::wstring m_home2;
    std::wstring m_business;
    std::wstring m_business2;
    velmora::platform::ComPtr<IStream> m_picture;
};
