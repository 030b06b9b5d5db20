// vCard files as address books write them, imported into a real store and read back.
#include "platform/pimstore.h"
#include "support/TempDevice.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using velmora::platform::ContactImportResult;
using velmora::platform::ContactRecord;
using velmora::platform::StoredContact;

// "first|middle|last|mobile|home|home2|work|work2|car|picture bytes"
std::string describe(const ContactRecord& record)
{
    // Empty fields keep their separators, so a number in the wrong field shows up.
    // "Bo||Ek|111|222||333|||0" reads as mobile 111, home 222, work 333 and no picture.
    return record.firstName + "|" + record.middleName + "|" + record.lastName + "|" + record.mobile + "|" + record.home
        + "|" + record.home2 + "|" + record.work + "|" + record.work2 + "|" + record.car + "|"
        + std::to_string(record.picture.size());
}

// Imports the text into a device of its own and returns the stored contacts in list order, so
// contacts of an earlier case cannot appear. The import's own report goes to the caller through
// result.
std::vector<std::string> importAndList(const std::string& text, ContactImportResult* result)
{
    // The import and the listing are not told which store to use, so the device has to exist
    // before both.
    velmora::test::TempDevice device;
    std::filesystem::path file = device.write("cards.vcf", text);
    // Holds for input without a single card too: a readable file counts as success even if nothing
    // is imported.
    EXPECT_TRUE(velmora::platform::importContacts(file, result));
    std::vector<StoredContact> contacts;
    EXPECT_TRUE(velmora::platform::listContacts(&contacts));
    std::vector<std::string> described;
    for (const StoredContact& contact : contacts)
        described.push_back(describe(contact.record));
    return described;
}

struct ImportCase {
    const char* name;
    std::string input;
    std::vector<std::string> expected;
    // Whether the import reports something at all; the wording is not compared. A fax number left
    // out gives no message, a third home number dropped does.
    bool expectMessages;
};

std::string hugePhoto()
{
    // Two million base64 characters stand for 1500000 bytes, more than the importer keeps, so the
    // case expects a picture size of 0.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Pic;;;\r\nPHOTO;ENCODING=b;TYPE=JPEG:" + std::string(2'000'000, 'A')
        + "\r\nEND:VCARD\r\n";
}

// Expected texts are UTF-8 whatever the card used: =F6 in Latin-1 comes back as the two bytes C3
// B6, after the soft line break before it is removed. The work number given as a tel link loses
// its ";ext=12". Of the three cards in the broken-lines case the empty one yields no contact,
// while the one cut off by the end of the file is kept. The last input passes its length of 6,
// since its leading zero byte would otherwise end the string at once.
const ImportCase s_cases[] = {
    { "version 2.1: quoted-printable with a soft break and a Latin-1 charset, fax left out",
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=\r\n=F6rg;;;\r\n"
        "TEL;CELL;VOICE:+49 171 1234\r\nTEL;HOME:030 1\r\nTEL;WORK;FAX:999\r\nEND:VCARD\r\n",
        { "J\xC3\xB6rg||M\xC3\xBCller|+49 171 1234|030 1|||||0" }, false },
    { "version 3.0: a folded name, home then home 2, a third home dropped, car kept, pager left out",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Anna Berg\nN:Be\n rg;Anna;Maria;;\nTEL;TYPE=HOME,VOICE:1\nTEL;TYPE=HOME:2\n"
        "TEL;TYPE=HOME:3\nTEL;TYPE=WORK:4\nTEL;TYPE=work:5\nTEL;TYPE=CAR:6\nTEL;TYPE=PAGER:7\nEND:VCARD\n",
        { "Anna|Maria|Berg||1|2|4|5|6|0" }, true },
    { "version 4.0: numbers as tel links, a quoted type list, a data link picture",
        "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Lind;Carl;;;\r\nTEL;VALUE=uri;TYPE=\"voice,cell\":tel:+1-555-0100\r\n"
        "TEL;TYPE=work;VALUE=uri:tel:+1-555-0199;ext=12\r\nPHOTO:data:image/png;base64,iVBORw0KGgo=\r\nEND:VCARD\r\n",
        { "Carl||Lind|+1-555-0100|||+1-555-0199|||8" }, false },
    { "numbers without a kind, voice or pref take mobile, home, work in turn; a fourth is dropped",
        "BEGIN:VCARD\nVERSION:3.0\nN:Ek;Bo;;;\nTEL:111\nitem1.TEL;TYPE=pref:222\nTEL;VOICE:333\nTEL:444\nEND:VCARD\n",
        { "Bo||Ek|111|222||333|||0" }, true },
    { "only a full name: its last word is the last name",
        "BEGIN:VCARD\nVERSION:3.0\nFN:Carl Gustav Lind\nTEL;TYPE=CELL:070\nEND:VCARD\n",
        { "Carl Gustav||Lind|070||||||0" }, false },
    { "a folded base64 picture is read, a picture link is never fetched",
        "BEGIN:VCARD\nVERSION:3.0\nN:A;B;;;\nPHOTO;ENCODING=b;TYPE=PNG:iVBO\n Rw0KGgo=\nEND:VCARD\n"
        "BEGIN:VCARD\nVERSION:3.0\nN:C;D;;;\nPHOTO;VALUE=URL:http://pictures.invalid/d.jpg\nEND:VCARD\n",
        { "B||A|||||||8", "D||C|||||||0" }, true },
    { "a name that is not UTF-8 is read as Windows-1252",
        "BEGIN:VCARD\nVERSION:3.0\nN:M\xFC"
        "ller;Hans;;;\nEND:VCARD\n",
        { "Hans||M\xC3\xBCller|||||||0" }, true },
    { "broken lines, unknown properties, an empty card and a missing end",
        "garbage before\nBEGIN:VCARD\nVERSION:3.0\nthis line has no colon\nX-UNKNOWN;FOO=bar:baz\n;:\nN:Ek;Bo;;;\n"
        "END:VCARD\nBEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nN:Last;Open;;;\n",
        { "Bo||Ek|||||||0", "Open||Last|||||||0" }, true },
    { "a huge or broken picture is dropped, the contact kept",
        hugePhoto() + "BEGIN:VCARD\nVERSION:3.0\nN:Bad;Pic;;;\nPHOTO;ENCODING=b:!!!!\nEND:VCARD\n",
        { "Pic||Big|||||||0", "Pic||Bad|||||||0" }, true },
    { "nothing that is a vCard", std::string("\0\xFF\n\n:\n", 6), {}, false },
};

TEST(VCardImportTest, ImportsRealWorldShapesAndSkipsBadInput)
{
    for (const ImportCase& testCase : s_cases) {
        // Adds the case's name to a failure, as the checks below are the same lines for the whole
        // table.
        SCOPED_TRACE(testCase.name);
        ContactImportResult result;
        // Compares the order as well: contacts are expected in the order of their cards.
        EXPECT_EQ(importAndList(testCase.input, &result), testCase.expected);
        // The reported number has to agree with what the store really holds, so a skipped card
        // must not be counted.
        EXPECT_EQ(result.imported, static_cast<int>(testCase.expected.size()));
        EXPECT_EQ(!result.messages.empty(), testCase.expectMessages);
    }
}

TEST(VCardImportTest, MissingFileFailsWithoutTouchingTheStore)
{
    velmora::test::TempDevice device;
    ContactImportResult result;
    // In contrast to a file without cards, a file that is not there makes the import return false.
    EXPECT_FALSE(velmora::platform::importContacts(device.root() / "absent.vcf", &result));
    std::vector<StoredContact> contacts;
    // The store can still be listed after the failed import, and it is empty.
    ASSERT_TRUE(velmora::platform::listContacts(&contacts));
    EXPECT_TRUE(contacts.empty());
}

} // namespace
