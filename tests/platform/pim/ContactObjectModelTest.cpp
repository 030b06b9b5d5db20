// The contacts object model over a store filled from vCards, and the device tool's contacts command.
#include "platform/comptr.h"
#include "platform/pimstore.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Fills a temporary device's contact store from vCards and reads it back through the COM object
// model and through the device tool. The fixture imports these two cards before it creates the
// application object, and a test has to log on before it asks for a folder. Object ids link the
// two ways in: the folder's collection yields them by position, and the application turns an id
// back into a contact. The cards differ on purpose of the checks: Anna has a mobile number and a
// picture, Carl two home numbers and no picture.
const char* const s_cards = "BEGIN:VCARD\nVERSION:3.0\nN:Berg;Anna;;;\nTEL;TYPE=CELL:+46 70 123\n"
                            "PHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\nEND:VCARD\n"
                            "BEGIN:VCARD\nVERSION:3.0\nN:Lind;Carl;;;\nTEL;TYPE=HOME:040 1\nTEL;TYPE=HOME:040 2\n"
                            "END:VCARD\n";

// Copies the text by its stored length and frees it, so a string from a getter may be passed here
// once. A null string becomes an empty one.
std::wstring take(BSTR text)
{
    std::wstring copy(text ? text : L"", text ? SysStringLen(text) : 0);
    SysFreeString(text);
    return copy;
}

class ContactObjectModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SUCCEEDED also accepts S_FALSE, the answer when COM is already initialised on this
        // thread.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        importText(s_cards);
        ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                      reinterpret_cast<void**>(&m_application)),
            S_OK);
    }
    void TearDown() override
    {
        // The application is released while COM is still initialised; it is null if SetUp stopped
        // early.
        if (m_application) m_application->Release();
        CoUninitialize();
    }

    void importText(const std::string& text)
    {
        velmora::platform::ContactImportResult result;
        ASSERT_TRUE(velmora::platform::importContacts(m_device.write("import.vcf", text), &result));
    }

    // The object ids of the folder's items, in collection order.
    std::vector<LONG> oids()
    {
        // Needs a logged-on application, since the folder is refused without one.
        IFolder* folder = nullptr;
        EXPECT_EQ(m_application->GetDefaultFolder(olFolderContacts, &folder), S_OK);
        IPOutlookItemCollection* items = nullptr;
        EXPECT_EQ(folder->get_Items(&items), S_OK);
        // The item collection is used after this release, so it has to stay usable without the
        // caller's folder reference.
        folder->Release();
        int count = 0;
        EXPECT_EQ(items->get_Count(&count), S_OK);
        std::vector<LONG> found;
        // Positions run from 1 to count; the checks after the loop hold that 0 and count + 1 are
        // both refused.
        for (int index = 1; index <= count; ++index) {
            IUnknown* item = nullptr;
            EXPECT_EQ(items->Item(index, &item), S_OK);
            IContact* contact = nullptr;
            EXPECT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
            LONG oid = 0;
            contact->get_Oid(&oid);
            found.push_back(oid);
            contact->Release();
            item->Release();
        }
        IUnknown* outside = nullptr;
        EXPECT_EQ(items->Item(count + 1, &outside), E_INVALIDARG);
        EXPECT_EQ(items->Item(0, &outside), E_INVALIDARG);
        items->Release();
        return found;
    }

    // Returns null when the id gives no item; otherwise the caller owns the reference and must
    // release it.
    IContact* contactOf(LONG oid)
    {
        IUnknown* item = nullptr;
        if (m_application->GetItemFromOid(static_cast<CEOID>(oid), &item) != S_OK) return nullptr;
        IContact* contact = nullptr;
        item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact));
        item->Release();
        return contact;
    }

    // Lives from before SetUp until after TearDown, so the application is released while its
    // device still exists.
    velmora::test::TempDevice m_device;
    IPOutlookApp* m_application = nullptr;
};

TEST_F(ContactObjectModelTest, NothingIsReadBeforeLogonOrForAnotherFolder)
{
    IFolder* folder = nullptr;
    EXPECT_EQ(m_application->GetDefaultFolder(olFolderContacts, &folder), E_UNEXPECTED);
    ASSERT_EQ(m_application->Logon(0), S_OK);
    // The logon has succeeded by now, so this refusal is due to the folder number.
    EXPECT_EQ(m_application->GetDefaultFolder(9, &folder), E_INVALIDARG);
    EXPECT_EQ(folder, nullptr);
    IUnknown* item = nullptr;
    EXPECT_EQ(m_application->GetItemFromOid(999999, &item), E_INVALIDARG);
    EXPECT_EQ(m_application->Logoff(), S_OK);
    // Logging off brings back the state before the logon, with the same error.
    EXPECT_EQ(m_application->GetDefaultFolder(olFolderContacts, &folder), E_UNEXPECTED);
}

TEST_F(ContactObjectModelTest, ContactsGiveTheirNamesNumbersAndPicture)
{
    ASSERT_EQ(m_application->Logon(0), S_OK);
    std::vector<LONG> found = oids();
    ASSERT_EQ(found.size(), 2u);

    IContact* anna = contactOf(found[0]);
    ASSERT_NE(anna, nullptr);
    BSTR text = nullptr;
    anna->get_FirstName(&text);
    EXPECT_EQ(take(text), L"Anna");
    anna->get_LastName(&text);
    EXPECT_EQ(take(text), L"Berg");
    anna->get_MiddleName(&text);
    EXPECT_EQ(take(text), L"");
    // Anna's one number is her mobile, so it is the default; Carl, without a mobile, gets the
    // first of his two home numbers below.
    anna->get_DefaultNumber(&text);
    EXPECT_EQ(take(text), L"+46 70 123");
    IItem* item = nullptr;
    ASSERT_EQ(anna->QueryInterface(IID_IItem, reinterpret_cast<void**>(&item)), S_OK);
    IStream* picture = nullptr;
    ASSERT_EQ(item->OpenProperty(PIMPR_PICTURE, STGM_READ, &picture), S_OK);
    BYTE bytes[16] = {};
    ULONG read = 0;
    // The buffer holds 16 bytes and the picture has 8, so the read delivers 8 and reports the
    // shortfall as S_FALSE.
    EXPECT_EQ(picture->Read(bytes, sizeof bytes, &read), S_FALSE);
    ASSERT_EQ(read, 8u);
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(picture->Write(bytes, 1, &read), STG_E_INVALIDFUNCTION);
    picture->Release();
    item->Release();
    anna->Release();

    IContact* carl = contactOf(found[1]);
    ASSERT_NE(carl, nullptr);
    // The second number of type HOME in the card goes to the second home field.
    carl->get_Home2TelephoneNumber(&text);
    EXPECT_EQ(take(text), L"040 2");
    carl->get_DefaultNumber(&text);
    EXPECT_EQ(take(text), L"040 1");
    carl->QueryInterface(IID_IItem, reinterpret_cast<void**>(&item));
    // A pointer that is not null beforehand shows that the failing call itself sets it to null.
    picture = reinterpret_cast<IStream*>(1);
    EXPECT_EQ(item->OpenProperty(PIMPR_PICTURE, STGM_READ, &picture), E_FAIL);
    EXPECT_EQ(picture, nullptr);
    item->Release();
    carl->Release();
}

TEST_F(ContactObjectModelTest, ObjectIdsStayWhenMoreContactsAreImported)
{
    ASSERT_EQ(m_application->Logon(0), S_OK);
    std::vector<LONG> before = oids();
    importText("BEGIN:VCARD\nVERSION:3.0\nN:Ek;Bo;;;\nEND:VCARD\n");
    // A second logon without a logoff in between succeeds, and the folder opened after it shows
    // the new contact.
    ASSERT_EQ(m_application->Logon(0), S_OK);
    std::vector<LONG> after = oids();
    ASSERT_EQ(after.size(), 3u);
    // The two earlier contacts keep both their ids and their places; the new one comes last with
    // an id above theirs.
    EXPECT_EQ(std::vector<LONG>(after.begin(), after.begin() + 2), before);
    EXPECT_GT(after[2], before[1]);
}

TEST(ContactsCommandTest, ImportsAndListsThroughTheDeviceTool)
{
    velmora::test::TempDevice device;
    // Here the tool sets up the device itself, before the first contacts command.
    ASSERT_EQ(velmora::test::runDeviceTool({ "init", device.root().string() }), 0);
    std::filesystem::path file = device.write("cards.vcf", s_cards);
    std::string out;
    EXPECT_EQ(velmora::test::runDeviceTool({ "contacts", "import", file.string() }, &out), 0);
    EXPECT_NE(out.find("2 contacts imported"), std::string::npos);
    EXPECT_EQ(velmora::test::runDeviceTool({ "contacts", "list" }, &out), 0);
    EXPECT_NE(out.find("Anna Berg  mobile +46 70 123  picture 8 bytes\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Carl Lind  home 040 1  home2 040 2\n"), std::string::npos) << out;
    // A file that cannot be read gives exit code 1, an unknown subcommand 2.
    EXPECT_EQ(velmora::test::runDeviceTool({ "contacts", "import", (device.root() / "none.vcf").string() }), 1);
    EXPECT_EQ(velmora::test::runDeviceTool({ "contacts", "frobnicate" }), 2);
}

} // namespace
