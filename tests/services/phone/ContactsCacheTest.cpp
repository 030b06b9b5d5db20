// The cache's first-character index and the texts of one contact, over a real store filled from vCards.
#include "ContactsFixture.h"

#include <gtest/gtest.h>
#include <services/phone/ContactInformation.h>
#include <services/phone/ContactsFilter.h>

namespace {

class ContactsCacheTest : public ContactsFixture { };

TEST_F(ContactsCacheTest, IndexCoversTheNineFieldsWithTheirMasks)
{
    // The first characters are chosen so that a one-character group singles out one field. A
    // second WORK or HOME number goes to the second field of its sort. "(66)" must be found under
    // 6, and "+77" under both + and 7.
    importCards("BEGIN:VCARD\nVERSION:3.0\nN:Berg;Ada;Cecilia;;\nTEL;TYPE=WORK:11\nTEL;TYPE=WORK:22\n"
                "TEL;TYPE=CAR:33\nTEL;TYPE=HOME:44\nTEL;TYPE=HOME:(66)\nTEL;TYPE=CELL:+77\nEND:VCARD\n");
    struct Case {
        const wchar_t* group;
        DWORD mask;
    };
    const Case cases[] = {
        { L"a", kFieldFirstName },
        { L"B", kFieldLastName },
        { L"c", kFieldMiddleName },
        { L"1", kFieldBusinessNumber },
        { L"2", kFieldBusiness2Number },
        { L"3", kFieldCarNumber },
        { L"4", kFieldHomeNumber },
        { L"6", kFieldHome2Number },
        { L"+", kFieldMobileNumber },
        { L"7", kFieldMobileNumber },
        { L"5", 0 },
        { L"ab1", kFieldFirstName | kFieldLastName | kFieldBusinessNumber },
    };
    ContactsFilter filter(nullptr, kAllContactFields);
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.group);
        // Without this each group would narrow the matches of the case before it.
        filter.reset();
        // The count is of contacts, not fields: "ab1" matches three fields of the one card and
        // still gives 1.
        EXPECT_EQ(filter.applyLetterGroup(testCase.group), testCase.mask == 0 ? 0 : 1);
        ContactsResultIterator match = filter.begin();
        ASSERT_EQ(match.notEqual(filter.end()), testCase.mask != 0);
        if (testCase.mask != 0) {
            EXPECT_EQ(match.current().mask, testCase.mask);
        }
    }
}

TEST_F(ContactsCacheTest, FieldsOutsideTheFilterAreNeverMatched)
{
    // The number starts with 2, so the key would add the mobile field to the mask if numbers were
    // searched. Only Ada and Berg may show.
    importCards(card("Berg;Ada", "TEL;TYPE=CELL:2 00\n"));
    ContactsFilter namesOnly(nullptr, kFieldFirstName | kFieldLastName | kFieldMiddleName);
    namesOnly.reset();
    EXPECT_EQ(namesOnly.applyLetterGroup(L"2abc"), 1);
    EXPECT_EQ(namesOnly.begin().current().mask, kFieldFirstName | kFieldLastName);
}

TEST_F(ContactsCacheTest, ContactInformationGivesNamesNumbersInOrderAndThePicture)
{
    importCards("BEGIN:VCARD\nVERSION:3.0\nN:Lind;Carl;;;\nTEL;TYPE=HOME:1\nTEL;TYPE=HOME:2\nTEL;TYPE=WORK:3\n"
                "TEL;TYPE=WORK:4\nPHOTO;ENCODING=b;TYPE=PNG:iVBORw0KGgo=\nEND:VCARD\n"
        + card("Ek;Bo"));
    ContactsFilter filter(nullptr, kAllContactFields);
    filter.reset();
    ContactsResultIterator match = filter.begin();
    ContactInformation carl(match.current().item.get());
    EXPECT_EQ(carl.getDisplayName(), L"Carl Lind");
    // The home numbers come before the work ones, so the first of them is the default.
    EXPECT_EQ(carl.getDefaultNumber(), L"1");
    // Joining the five checks order and gaps at once: four numbers are set, and the unused one
    // adds nothing.
    EXPECT_EQ(
        carl.getNumber1() + carl.getNumber2() + carl.getNumber3() + carl.getNumber4() + carl.getNumber5(), L"1234");
    IStream* picture = carl.getPicture();
    ASSERT_NE(picture, nullptr);
    STATSTG status {};
    EXPECT_EQ(picture->Stat(&status, STATFLAG_NONAME), S_OK);
    // Twelve base64 characters with one pad decode to 8 bytes.
    EXPECT_EQ(status.cbSize.QuadPart, 8u);
    // getPicture hands over a reference that the caller has to release.
    picture->Release();

    match.next();
    ContactInformation bo(match.current().item.get());
    EXPECT_EQ(bo.getDefaultNumber(), L"");
    EXPECT_EQ(bo.getPicture(), nullptr);
    ContactInformation nobody(nullptr);
    // The display name of no contact is a single space, so a test for an empty string would not
    // catch it.
    EXPECT_EQ(nobody.getDisplayName(), L" ");
}

} // namespace
