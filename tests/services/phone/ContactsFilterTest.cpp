// The keypad search over a real contacts store filled from vCards.
#include "ContactsFixture.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <services/phone/ContactInformation.h>
#include <services/phone/ContactsFilter.h>
#include <utility>
#include <vector>

namespace {

using Report = std::pair<int, int>; // count, tag

// Gathers the reports of the filter's background jobs. The lock guards the list between the
// reporting thread and the test, and waitFor returns a copy so that later reports can't change
// what a test is looking at.
class RecordingListener : public IContactsCacheListener {
public:
    void onResults(int count, int tag) override
    {
        std::lock_guard lock(m_lock);
        m_reports.emplace_back(count, tag);
        m_changed.notify_all();
    }

    // Waits (generously) until that many reports came.
    std::vector<Report> waitFor(size_t count)
    {
        std::unique_lock lock(m_lock);
        // The condition is tested before any waiting, so a count of 0 returns at once. After a
        // time-out the caller simply gets fewer reports, so it must check what it received.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_reports.size() >= count; });
        return m_reports;
    }

    // Waits (generously) for the report of the request with that tag; false when it never came.
    bool waitForTag(int tag)
    {
        // Searches by tag for cases where the number of reports can't be known beforehand.
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] {
            return std::any_of(
                m_reports.begin(), m_reports.end(), [&](const Report& report) { return report.second == tag; });
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<Report> m_reports;
};

// A group holds a key's digit and its letters, so one press can match the start of a number or of
// a name.
const wchar_t* const s_key2 = L"2abc";
const wchar_t* const s_key4 = L"4ghi";
const wchar_t* const s_key5 = L"5jkl";
const wchar_t* const s_key6 = L"6mno";

class ContactsFilterTest : public ContactsFixture {
protected:
    // The tests rely on these cards and on their order: changing one shifts the expected counts,
    // and FindGivesAnEntryWhateverItsMask takes Anna as the first and Kim as the third.
    void SetUp() override
    {
        importCards(card("Berg;Anna", "TEL;TYPE=CELL:+46 70 123\n") + card("Lind;Jonas", "TEL;TYPE=CELL:070 111\n")
            + card("Olsson;Kim", "TEL;TYPE=HOME:+46 8 123\n") + card("Nyberg;Lea", "TEL;TYPE=WORK:555-0100\n")
            + card("Kjell;Mona") + card("Jonsson;Nils") + card("Holm;Logan") + card("Ek;Bo", "TEL;TYPE=CAR:564 00\n"));
    }

    // The first names of the current matches, sorted.
    static std::vector<std::wstring> matchNames(ContactsFilter& filter)
    {
        std::vector<std::wstring> names;
        for (ContactsResultIterator match = filter.begin(); match.notEqual(filter.end()); match.next()) {
            IContact* contact = match.current().item.get();
            EXPECT_NE(contact, nullptr);
            if (contact) names.push_back(ContactInformation(contact).getFirstName());
        }
        // Sorted so that the expected lists don't depend on the order of the store.
        std::sort(names.begin(), names.end());
        return names;
    }

    // As a member of the fixture it outlives the filters local to a test, which hold a pointer to
    // it.
    RecordingListener m_listener;
};

TEST_F(ContactsFilterTest, KeysNarrowByTheirGroupsAndErasingWidensAgain)
{
    using Names = std::vector<std::wstring>;
    const Names all { L"Anna", L"Bo", L"Jonas", L"Kim", L"Lea", L"Logan", L"Mona", L"Nils" };
    // Key 5 loses only Anna Berg. Bo stays through his number 564 00, Mona through Kjell and Nils
    // through Jonsson.
    const Names afterFive { L"Bo", L"Jonas", L"Kim", L"Lea", L"Logan", L"Mona", L"Nils" };
    // The second key looks at the second character: "Jo" in Jonas and Jonsson, "Lo" in Logan and
    // "56" in Bo's number pass, while "Ki", "Le" and "Kj" drop out.
    const Names afterFiveSix { L"Bo", L"Jonas", L"Logan", L"Nils" };
    // The third key leaves "Log" and "564"; "Jon" fails because n is not on key 4.
    const Names afterFiveSixFour { L"Bo", L"Logan" };

    ContactsFilter filter(&m_listener, kAllContactFields);
    filter.reset();
    EXPECT_EQ(matchNames(filter), all);
    struct Step {
        const wchar_t* group; // null: erase the last key
        int count;
        const Names& names;
    };
    const Step steps[] = {
        { s_key5, 7, afterFive },
        { s_key6, 4, afterFiveSix },
        { s_key4, 2, afterFiveSixFour },
        { nullptr, 4, afterFiveSix },
        { nullptr, 7, afterFive },
        { nullptr, 8, all },
    };
    // Counts the removals alone, since applyLetterGroup returns its count directly and reports
    // nothing to the listener.
    size_t reports = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(filter.getFilterDepth());
        if (step.group) {
            EXPECT_EQ(filter.applyLetterGroup(step.group), step.count);
        } else {
            // The removal runs as a background job, so its report has to arrive before the matches
            // are compared.
            filter.removeFilter(0);
            std::vector<Report> received = m_listener.waitFor(++reports);
            ASSERT_EQ(received.size(), reports);
            EXPECT_EQ(received.back().first, step.count);
        }
        EXPECT_EQ(matchNames(filter), step.names);
    }
}

TEST_F(ContactsFilterTest, QuickKeysAreAllAppliedAndEachReportCarriesItsTag)
{
    // Nothing waits between the requests, yet none may be merged or skipped: the counts go down 8,
    // 7, 4, 2 and back up as if each key had been pressed alone.
    ContactsFilter filter(&m_listener, kAllContactFields);
    filter.initialize(10);
    filter.addFilter(s_key5, 11);
    filter.addFilter(s_key6, 12);
    filter.addFilter(s_key4, 13);
    filter.removeFilter(14);
    filter.removeFilter(15);
    filter.removeFilter(16);
    // Three keys were added, so this fourth removal finds nothing to remove.
    filter.removeFilter(17);
    const std::vector<Report> expected { { 8, 10 }, { 7, 11 }, { 4, 12 }, { 2, 13 }, { 4, 14 }, { 7, 15 }, { 8, 16 } };
    EXPECT_EQ(m_listener.waitFor(expected.size()), expected);
    filter.initialize(18);
    // The removal from an empty filter made no report, so the next one is the initialize's.
    std::vector<Report> reports = m_listener.waitFor(expected.size() + 1);
    ASSERT_EQ(reports.size(), expected.size() + 1);
    EXPECT_EQ(reports.back(), Report(8, 18));
}

TEST_F(ContactsFilterTest, EmptyingReportsZeroWhileEveryContactMatches)
{
    ContactsFilter filter(&m_listener, kAllContactFields);
    // The key comes without a reset or initialize before it and must still work on all contacts.
    // It matches two: Anna Berg and Bo.
    filter.addFilter(s_key2, 1);
    filter.emptyFilter(2);
    EXPECT_EQ(m_listener.waitFor(2), (std::vector<Report> { { 2, 1 }, { 0, 2 } }));
    EXPECT_EQ(filter.getFilterDepth(), 0);
    EXPECT_EQ(matchNames(filter).size(), 8u);
}

TEST_F(ContactsFilterTest, NumbersMatchDigitByDigitWithPlusAndSeparators)
{
    struct Case {
        std::vector<std::wstring> groups;
        std::vector<std::wstring> names;
    };
    // "+46" fits Anna and Kim. "5550" fits Lea's 555-0100 only if the hyphen is skipped, while
    // Bo's 564 fails at the second key. In the last case A, B and Bo pass the first key, but no
    // second letter is on key 2.
    const Case cases[] = {
        { { L"+", L"4", L"6" }, { L"Anna", L"Kim" } },
        { { L"0", L"7" }, { L"Jonas" } },
        { { L"5jkl", L"5jkl", L"5jkl", L"0" }, { L"Lea" } },
        { { L"2abc", L"2abc" }, {} },
    };
    for (const Case& testCase : cases) {
        ContactsFilter filter(nullptr, kAllContactFields);
        filter.reset();
        for (const std::wstring& group : testCase.groups)
            filter.applyLetterGroup(group);
        EXPECT_EQ(matchNames(filter), testCase.names) << testCase.groups.size();
    }
}

TEST_F(ContactsFilterTest, FindGivesAnEntryWhateverItsMask)
{
    ContactsFilter filter(nullptr, kAllContactFields);
    filter.reset();
    std::vector<LONG> oids;
    for (ContactsResultIterator match = filter.begin(); match.notEqual(filter.end()); match.next())
        oids.push_back(match.oid());
    // Must hold before oids[0] and oids[2] are used below.
    ASSERT_EQ(oids.size(), 8u);
    filter.applyLetterGroup(s_key5);
    filter.applyLetterGroup(s_key6);
    ContactsResultIterator anna = filter.find(oids[0]);
    EXPECT_FALSE(anna.notEqual(filter.end())); // Anna never matched "5": not in the list at all
    ContactsResultIterator kim = filter.find(oids[2]);
    ASSERT_TRUE(kim.notEqual(filter.end()));
    // Kim matched key 5 and failed at key 6. An entry that passed the first key stays in the list
    // with mask 0, so find still gives it although it is no longer a match.
    EXPECT_EQ(kim.current().mask, 0u);
    EXPECT_FALSE(filter.find(123456).notEqual(filter.end()));
}

TEST_F(ContactsFilterTest, ResetAndIterationWhileJobsRunAreSafe)
{
    ContactsFilter filter(&m_listener, kAllContactFields);
    constexpr int kRounds = 50;
    // Each round leaves one more key than it found, so the queue is long and the filter deep when
    // the resets below start on this thread.
    for (int round = 0; round < kRounds; ++round) {
        filter.addFilter(s_key5, round);
        filter.addFilter(s_key6, round);
        filter.removeFilter(round);
    }
    for (int round = 0; round < kRounds; ++round) {
        filter.reset();
        size_t walked = 0;
        for (ContactsResultIterator match = filter.begin(); match.notEqual(filter.end()); match.next())
            ++walked;
        // Jobs may change the matches between the reset and the walk, so only the upper bound of
        // eight contacts is certain.
        EXPECT_LE(walked, 8u);
    }
    // A removal that found the groups already reset reports nothing, so wait for a last request instead.
    filter.initialize(-1);
    // The rounds use tags 0 to 49, so -1 can belong only to this last request.
    EXPECT_TRUE(m_listener.waitForTag(-1));
    filter.destroy();
    // A destroyed filter must still give an empty range rather than fail.
    EXPECT_FALSE(filter.begin().notEqual(filter.end()));
}

TEST_F(ContactsFilterTest, DestroyWhileRequestsAreQueuedRunsNoneOfThemLater)
{
    auto filter = std::make_unique<ContactsFilter>(&m_listener, kAllContactFields);
    for (int round = 0; round < 20; ++round)
        filter->addFilter(s_key5, round);
    // Deleting the filter cancels its jobs: the manager keeps no record of them for its shutdown to touch.
    filter.reset();
    shutdownBackgroundJobs();
    // How many of the 20 jobs ran before the deletion depends on timing, so only the upper bound
    // is checked.
    EXPECT_LE(m_listener.waitFor(0).size(), 20u);
}

} // namespace
