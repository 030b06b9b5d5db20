// The translations of the user's language, read once from "Resources\languages.txt" in the program folder.
//
// The file is UTF-8 (a byte-order mark is skipped), with LF or CR LF line ends. Only the section that starts
// with the line holding "[" + the user's language abbreviation + "]" counts; it ends at the next line holding
// "[". Its lines are "key :: translation", split at the first " :: ", neither part trimmed; the first entry of
// a key wins. A line counts only when a line feed ends it. Lines without the separator or with bytes that are
// not UTF-8 are skipped.
#pragma once

#include <map>
#include <string>

class LanguageTable {
public:
    // The table, loaded on first use.
    static LanguageTable* instance();
    // Frees the table; the next instance loads it again.
    static void destroy();

    // The translation of the key (exact match), or the key itself.
    std::wstring translate(const std::wstring& key) const;
    // The abbreviation whose section was read ("ENG" when the platform gives none).
    std::wstring abbreviation() const { return m_abbreviation; }

private:
    LanguageTable() = default;
    void load();
    // Handles one whole line; false once the section has ended.
    bool handleLine(const std::string& bytes, bool& inSection);
    void parseLine(const std::wstring& line);

    std::map<std::wstring, std::wstring> m_translations;
    std::wstring m_abbreviation;
};
