// The keypad search over 10,000 generated contacts: the time of one key press (one letter group applied), as
// the search page types three keys and starts over. The last line is "keypress median ms: X".
#include "support/TempDevice.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <platform/pimstore.h>
#include <random>
#include <services/phone/ContactsCache.h>
#include <services/phone/ContactsFilter.h>
#include <string>
#include <vector>

namespace {

constexpr int kContacts = 10000;
constexpr int kRounds = 30;

// Builds one vCard 3.0 text with two name words and three phone numbers per contact. The fixed
// seed makes each run search the same contacts, so times from different runs can be compared.
std::string generatedCards()
{
    static const char* const syllables[] = { "an", "be", "ki", "lo", "ma", "ne", "jo", "sa", "to", "ul", "ve", "hi" };
    std::mt19937 random(20261219);
    // Two or three syllables of two letters each, so a word has 4 to 6 letters: "ki" and "lo" give
    // "Kilo". Shifting the first letter to a capital relies on the syllables being lowercase
    // ASCII.
    auto word = [&] {
        std::string text;
        int count = 2 + static_cast<int>(random() % 2);
        for (int index = 0; index < count; ++index)
            text += syllables[random() % std::size(syllables)];
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
        return text;
    };
    auto number = [&] {
        // About one number in three starts with "+46 ", the others with "0"; eight random digits
        // follow either start.
        std::string text = random() % 3 == 0 ? "+46 " : "0";
        for (int index = 0; index < 8; ++index)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    std::string cards;
    for (int contact = 0; contact < kContacts; ++contact) {
        cards += "BEGIN:VCARD\nVERSION:3.0\nN:" + word() + ";" + word() + ";;;\nTEL;TYPE=CELL:" + number()
            + "\nTEL;TYPE=HOME:" + number() + "\nTEL;TYPE=WORK:" + number() + "\nEND:VCARD\n";
    }
    return cards;
}

} // namespace

int main()
{
    velmora::test::TempDevice device;
    velmora::platform::ContactImportResult imported;
    if (!velmora::platform::importContacts(device.write("generated.vcf", generatedCards()), &imported)) {
        std::fprintf(stderr, "bench_contacts: import failed\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The block ends the filter's life before the contacts cache is destroyed and COM is
        // closed below.
        ContactsFilter filter(nullptr, kAllContactFields);
        auto loadStart = std::chrono::steady_clock::now();
        filter.reset();
        double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
        std::printf("contacts: %d, first load ms: %.2f\n", imported.imported, loadMs);

        const std::wstring keys[] = { L"5jkl", L"6mno", L"2abc" };
        std::vector<double> steps;
        std::printf("%-6s %10s %10s\n", "key", "matches", "ms");
        for (int round = 0; round < kRounds; ++round) {
            // Reset stays outside the timed part, so a step measures applyLetterGroup alone. The
            // three groups then follow one another with no reset between them.
            filter.reset();
            for (const std::wstring& key : keys) {
                auto start = std::chrono::steady_clock::now();
                int matches = filter.applyLetterGroup(key);
                double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                steps.push_back(ms);
                // Later rounds repeat the same keys on the same contacts, so one round of rows is
                // enough.
                if (round == 0) std::printf("%-6ls %10d %10.3f\n", key.c_str(), matches, ms);
            }
        }
        std::sort(steps.begin(), steps.end());
        // 30 rounds of three keys give 90 times, and index 45 is the upper of the two middle ones.
        // The times of all three keys are mixed, so this is not the median of any single key.
        std::printf("keypress median ms: %.3f\n", steps[steps.size() / 2]);
    }
    ContactsCache::destroy();
    CoUninitialize();
    return 0;
}
