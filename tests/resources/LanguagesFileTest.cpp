#include "BuiltResourcesDevice.h"
#include "framework/base/InstallFolder.h"
#include "framework/base/LanguageTable.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <platform/utf.h>
#include <set>
#include <sstream>

namespace velmora::test {

namespace {

// Every key the screens translate.
const char* const s_keys[] = {
    "Settings",
    "Distance",
    "NAVIGATION",
    "Track HISTORY",
    "Avg",
    "Determining current location",
    "Press to start recording",
    "Waiting for movement...",
    "Recording track",
    "Departure",
    "Destination",
    "Duration",
    "Avg. Speed",
    "km",
    "miles",
    "km/h",
    "mph",
    "Delete track?",
    "Yes",
    "No",
    "Rename track",
    "Cancel",
    "Auto track",
    "Display units",
    "Default navigator",
    "Delete all tracks",
    "Set email address",
    "Night mode",
    "on",
    "off",
    "Close",
    "Are you sure that you want to delete all tracks?",
    "OK",
    "Set email",
    "Sunday",
    "Monday",
    "Tuesday",
    "Wednesday",
    "Thursday",
    "Friday",
    "Saturday",
    "Yesterday",
    "No calls",
    "Enter phone number or type the name of the contact you are looking for.",
    "Mobile",
    "Home",
    "Work",
    "Play from folder",
    "No playlists",
    "Press play button to play all files in this folder",
    "%d track",
    "%d tracks",
    "Unknown title",
    "Unknown artist",
};

// Keys whose translation is shown with markup on, or put inside markup.
const std::set<std::string> s_markupKeys = { "NAVIGATION", "Track HISTORY", "Determining current location",
    "Press to start recording", "Waiting for movement...", "Recording track", "Departure", "Destination", "Duration",
    "Distance", "Avg. Speed", "km", "miles", "km/h", "mph" };

// Keys used as format strings with the count.
const std::set<std::string> s_countKeys = { "%d track", "%d tracks" };

// The unit texts the navigation page shows untranslated; every screen shows them the same way.
const std::set<std::string> s_unitKeys = { "km", "miles", "km/h", "mph" };

// The sections, with a process locale that selects each one.
const std::pair<const char*, const char*> s_sections[] = {
    { "ENU", "en_US.UTF-8" },
    { "ENG", "en_GB.UTF-8" },
    { "DEU", "de_DE.UTF-8" },
    { "FRA", "fr_FR.UTF-8" },
    { "ESN", "es_ES.UTF-8" },
    { "SVE", "sv_SE.UTF-8" },
};

using Section = std::map<std::string, std::string>;

// The built file's sections as plain text: "[ABC]" lines open a section, "key :: text" lines fill it. A key that
// occurs twice is kept twice apart (in duplicates), since only the first would be read.
struct LanguagesFile {
    std::string bytes;
    std::map<std::string, Section> sections;
    std::vector<std::string> duplicates;
};

LanguagesFile readLanguagesFile(const std::filesystem::path& path)
{
    LanguagesFile file;
    std::ifstream stream(path, std::ios::binary);
    file.bytes.assign(std::istreambuf_iterator<char>(stream), {});
    std::istringstream lines(file.bytes);
    std::string line;
    Section* section = nullptr;
    while (std::getline(lines, line)) {
        if (line.size() == 5 && line.front() == '[' && line.back() == ']') {
            section = &file.sections[line.substr(1, 3)];
            continue;
        }
        size_t separator = line.find(" :: ");
        if (section == nullptr || separator == std::string::npos) continue;
        if (!section->emplace(line.substr(0, separator), line.substr(separator + 4)).second)
            file.duplicates.push_back(line);
    }
    return file;
}

// Whether the text at a "<" is a tag the text component knows.
bool opensKnownTag(std::string_view text)
{
    static const char* const s_tags[] = { "<b>", "</b>", "<i>", "</i>", "<del>", "</del>", "<br>", "</font>" };
    for (const char* tag : s_tags) {
        if (text.starts_with(tag)) return true;
    }
    std::string_view font = "<font color=\"#";
    if (!text.starts_with(font) || text.size() < font.size() + 8) return false;
    std::string_view colour = text.substr(font.size(), 6);
    return colour.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos
        && text.substr(font.size() + 6, 2) == "\">";
}

bool hasOnlyKnownTags(const std::string& text)
{
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (!opensKnownTag(std::string_view(text).substr(at))) return false;
    }
    return true;
}

class LanguagesFileTest : public BuiltResourcesDevice {
protected:
    void SetUp() override
    {
        BuiltResourcesDevice::SetUp();
        m_file = readLanguagesFile(builtResources() / "languages.txt");
        InstallFolder::instance()->setFolder(L"\\Program Files\\Velmora\\");
        m_hadLocale = std::getenv("LC_ALL") != nullptr;
        if (m_hadLocale) m_previousLocale = std::getenv("LC_ALL");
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

    LanguagesFile m_file;

private:
    std::string m_previousLocale;
    bool m_hadLocale = false;
};

TEST_F(LanguagesFileTest, EverySectionHasEveryKeyOnce)
{
    ASSERT_FALSE(m_file.bytes.empty());
    EXPECT_EQ(m_file.bytes.back(), '\n') << "the last line needs a line feed to be read";
    EXPECT_TRUE(platform::isValidUtf8(m_file.bytes));
    EXPECT_TRUE(m_file.duplicates.empty()) << m_file.duplicates.front();
    std::set<std::string> keys(std::begin(s_keys), std::end(s_keys));
    EXPECT_EQ(m_file.sections.size(), std::size(s_sections));
    for (const auto& [code, locale] : s_sections) {
        std::set<std::string> present;
        for (const auto& [key, text] : m_file.sections[code])
            present.insert(key);
        EXPECT_EQ(present, keys) << code;
    }
}

TEST_F(LanguagesFileTest, TranslationsAreSafeToShow)
{
    for (const auto& [code, section] : m_file.sections) {
        for (const auto& [key, text] : section) {
            SCOPED_TRACE(code + " " + key);
            EXPECT_FALSE(text.empty());
            // A "[" would end the section for every key after it.
            EXPECT_EQ(text.find('['), std::string::npos);
            if (s_countKeys.contains(key)) {
                // Formatted with one number: any other conversion would read an argument that is not there.
                size_t count = text.find("%d");
                EXPECT_NE(count, std::string::npos);
                EXPECT_EQ(text.find('%', count + 1), std::string::npos);
                EXPECT_EQ(text.find('%'), count);
            }
            if (s_markupKeys.contains(key)) {
                EXPECT_TRUE(hasOnlyKnownTags(text)) << text;
            }
            if (s_unitKeys.contains(key)) {
                EXPECT_EQ(text, key);
            }
        }
    }
}

// The program's own table reads each section whole from the built file, for the locale that selects it.
TEST_F(LanguagesFileTest, TheLanguageTableReadsEverySection)
{
    for (const auto& [code, locale] : s_sections) {
        SCOPED_TRACE(code);
        setenv("LC_ALL", locale, 1);
        LanguageTable::destroy();
        LanguageTable* table = LanguageTable::instance();
        EXPECT_EQ(table->abbreviation(), platform::fromUtf8(code));
        for (const auto& [key, text] : m_file.sections[code])
            EXPECT_EQ(table->translate(platform::fromUtf8(key)), platform::fromUtf8(text)) << key;
    }
}

} // namespace

} // namespace velmora::test
