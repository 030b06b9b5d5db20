// The contacts object model: the application object, its contacts folder, the folder's item collection and the
// contact items, kept in a store of the device.
#pragma once

#include "platform/com.h"
#include "platform/comdispatch.h"

#include <filesystem>
#include <string>
#include <vector>

DEFINE_GUID(CLSID_Application, 0x05058F23, 0x20BE, 0x11D2, 0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35);
DEFINE_GUID(IID_IPOutlookApp, 0x05058F22, 0x20BE, 0x11D2, 0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35);
DEFINE_GUID(IID_IItem, 0xFB8998D0, 0x38F0, 0x4D12, 0xAC, 0x56, 0x4E, 0xC8, 0xFC, 0xE9, 0xF3, 0xD5);
DEFINE_GUID(IID_IFolder, 0x7A3C1E01, 0x5B2D, 0x4C6E, 0x9F, 0x10, 0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB);
DEFINE_GUID(IID_IPOutlookItemCollection, 0x7A3C1E02, 0x5B2D, 0x4C6E, 0x9F, 0x10, 0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB);
DEFINE_GUID(IID_IContact, 0x7A3C1E03, 0x5B2D, 0x4C6E, 0x9F, 0x10, 0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB);

// The folder kinds GetDefaultFolder knows; this store keeps contacts only.
#define olFolderContacts 10

using CEOID = DWORD;
using CEPROPID = DWORD;
// The picture of a contact, opened as a stream through IItem::OpenProperty.
#define PIMPR_PICTURE static_cast<CEPROPID>(0x00FF0064)

struct IFolder;
struct IPOutlookItemCollection;

struct IPOutlookApp : IUnknown {
    static constexpr const IID& interfaceId = IID_IPOutlookApp;
    using BaseInterface = IUnknown;
    // The window is not used: there is no log-on dialog. Every other call fails before Logon.
    virtual HRESULT Logon(LONG window) = 0;
    virtual HRESULT Logoff() = 0;
    // olFolderContacts only; any other kind is E_INVALIDARG.
    virtual HRESULT GetDefaultFolder(int folderKind, IFolder** folder) = 0;
    // The item (an IContact) with that object id; E_INVALIDARG when there is none.
    virtual HRESULT GetItemFromOid(CEOID oid, IUnknown** item) = 0;
};

struct IFolder : IUnknown {
    static constexpr const IID& interfaceId = IID_IFolder;
    using BaseInterface = IUnknown;
    virtual HRESULT get_Items(IPOutlookItemCollection** items) = 0;
};

// A snapshot of the folder when get_Items was called; positions count from 1.
struct IPOutlookItemCollection : IUnknown {
    static constexpr const IID& interfaceId = IID_IPOutlookItemCollection;
    using BaseInterface = IUnknown;
    virtual HRESULT get_Count(int* count) = 0;
    virtual HRESULT Item(int index, IUnknown** item) = 0;
};

// Texts are new BSTRs the caller frees; an absent text is an empty BSTR.
struct IContact : IUnknown {
    static constexpr const IID& interfaceId = IID_IContact;
    using BaseInterface = IUnknown;
    virtual HRESULT get_Oid(LONG* oid) = 0;
    virtual HRESULT get_FirstName(BSTR* text) = 0;
    virtual HRESULT get_MiddleName(BSTR* text) = 0;
    virtual HRESULT get_LastName(BSTR* text) = 0;
    virtual HRESULT get_MobileTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_HomeTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_Home2TelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_BusinessTelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_Business2TelephoneNumber(BSTR* text) = 0;
    virtual HRESULT get_CarTelephoneNumber(BSTR* text) = 0;
    // The first non-empty of mobile, home, business, second home and second business.
    virtual HRESULT get_DefaultNumber(BSTR* text) = 0;
};

struct IItem : IUnknown {
    static constexpr const IID& interfaceId = IID_IItem;
    using BaseInterface = IUnknown;
    // PIMPR_PICTURE with STGM_READ gives a read-only stream; E_FAIL when the contact has no picture.
    virtual HRESULT OpenProperty(CEPROPID property, DWORD mode, IStream** stream) = 0;
};

namespace velmora::platform {

// One contact as the store keeps it; texts are UTF-8.
struct ContactRecord {
    std::string firstName;
    std::string middleName;
    std::string lastName;
    std::string mobile;
    std::string home;
    std::string home2;
    std::string work;
    std::string work2;
    std::string car;
    std::vector<BYTE> picture;
};

struct StoredContact {
    CEOID oid;
    ContactRecord record;
};

struct ContactImportResult {
    int imported = 0;
    // One line per card or property that was skipped or changed, with its line number.
    std::vector<std::string> messages;
};

// Reads the vCards of a file into the device's contacts store. Sets the last error and returns false when the
// file cannot be read or the store cannot be opened.
VELMORA_PLATFORM_API bool importContacts(const std::filesystem::path& file, ContactImportResult* result);
// Every stored contact in object id order; false (last error set) when the store cannot be read.
VELMORA_PLATFORM_API bool listContacts(std::vector<StoredContact>* contacts);

} // namespace velmora::platform
