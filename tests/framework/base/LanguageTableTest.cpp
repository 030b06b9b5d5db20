#include "framework/base/LanguageTable.h"

#include "framework/base/InstallFolder.h"
#include "support/TempDevice.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

// Three sections in the shapes a hand-edited file takes: a byte-order mark, CR LF and LF, a duplicate key,
// lines without the separator or with bytes that are not UTF-8, and a line of more than 255 characters.
std::string sampleFile()
{
    std::string file = "\xEF\xBB\xBF[ENG]\r\n";
    file += "Settings :: Settings (en)\r\n";
    file += "; German [DEU] below\r\n";
    file += "Settings :: Einstellungen\r\n";
    file += "Settings :: Zweite Einstellungen\r\n";
    file += "no separator here\r\n";
    file += "Key ::  spaced :: value \r\n";
    file += "Bad \xff\xfe :: kaputt\n";
    file += "Stra\303\237e :: Gasse\n";
    file += std::string(300, 'k') + " :: lang\n";
    file += "Empty :: \n";
    file += "[FRA]\n";
    file += "Settings :: Param\303\250tres\n";
    file += "Last :: without line feed";
    return file;
}

class LanguageTableTest : public testing::Test {
protected:
    void SetUp() override
    {
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        if (const char* previous = std::getenv("LC_ALL")) m_previousLocale = previous;
        m_hadLocale = std::getenv("LC_ALL") != nullptr;
    }
    void TearDown() override
    {
        LanguageTable::destroy();
        InstallFolder::destroy();
        if (m_hadLocale)
            setenv("LC_ALL", m_previousLocale.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    void writeLanguages(const std::string& bytes) const
    {
        m_device.write("Program Files/Velmora/Resources/languages.txt", bytes);
    }
    static LanguageTable* loadFor(const char* locale)
    {
        setenv("LC_ALL", locale, 1);
        LanguageTable::destroy();
        return LanguageTable::instance();
    }

    velmora::test::TempDevice m_device;
    std::string m_previousLocale;
    bool m_hadLocale = false;
};

TEST_F(LanguageTableTest, ReadsOnlyTheUsersSection)
{
    writeLanguages(sampleFile());
    LanguageTable* table = loadFor("de_DE.UTF-8");
    EXPECT_EQ(table->abbreviation(), L"DEU");
    const std::pair<std::wstring, std::wstring> translated[] = {
        { L"Settings", L"Einstellungen" }, // the first of two entries
        { L"Key", L" spaced :: value " }, // split at the first separator, nothing trimmed
        { L"Stra\u00dfe", L"Gasse" }, // UTF-8 text
        { std::wstring(300, L'k'), L"lang" }, // a long line is read whole
        { L"Empty", L"" }, // an empty translation
    };
    for (const auto& [key, translation] : translated)
        EXPECT_EQ(table->translate(key), translation) << key.size();
    // Skipped lines, unknown keys and keys in another case stay as they are.
    for (const wchar_t* key : { L"no separator here", L"Bad", L"Unknown", L"settings" })
        EXPECT_EQ(table->translate(key), key);
}

TEST_F(LanguageTableTest, SectionFollowsTheLocaleAndEndsAtTheNextHeader)
{
    writeLanguages(sampleFile());
    EXPECT_EQ(loadFor("en_GB.UTF-8")->translate(L"Settings"), L"Settings (en)");
    EXPECT_EQ(loadFor("en_GB.UTF-8")->translate(L"Key"), L"Key") << "the ENG section ends at the [DEU] line";
    EXPECT_EQ(loadFor("fr_FR.UTF-8")->translate(L"Settings"), L"Param\u00e8tres");
    EXPECT_EQ(loadFor("fr_FR.UTF-8")->translate(L"Last"), L"Last") << "a last line needs its line feed";
    EXPECT_EQ(loadFor("sv_SE.UTF-8")->translate(L"Settings"), L"Settings") << "no section for the language";
}

TEST_F(LanguageTableTest, WithoutAFileEveryKeyIsItsOwnText)
{
    LanguageTable* table = loadFor("de_DE.UTF-8");
    EXPECT_EQ(table->translate(L"Settings"), L"Settings");
}

TEST_F(LanguageTableTest, DestroyMakesTheNextInstanceReadAgain)
{
    writeLanguages("[DEU]\nYes :: Ja\n");
    EXPECT_EQ(loadFor("de_DE.UTF-8")->translate(L"Yes"), L"Ja");
    writeLanguages("[DEU]\nYes :: Jawohl\n");
    EXPECT_EQ(LanguageTable::instance()->translate(L"Yes"), L"Ja") << "read once";
    LanguageTable::destroy();
    EXPECT_EQ(LanguageTable::instance()->translate(L"Yes"), L"Jawohl");
}

} // namespace
