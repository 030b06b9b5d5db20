// The page manager with pages that record what they hear: registration, the order of a page change, the names
// of the current and previous page, and the listeners.
#include "framework/host/PageManager.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

class RecordingPage final : public IUIPage {
public:
    // The page asks the manager for names while it is leaving and writes to the shared log, so
    // both have to outlive it.
    RecordingPage(PageManager& manager, std::wstring name, std::vector<std::wstring>& log)
        : m_manager(manager)
        , m_name(std::move(name))
        , m_log(log)
    {
    }

    void onEnter(PageParams params) override
    {
        // Parameters follow the name as key=value; without any, the line is just the name and
        // "enter".
        std::wstring line = m_name + L" enter";
        for (const auto& [key, value] : params)
            line += L" " + key + L"=" + value;
        m_log.push_back(line);
    }
    void onLeave() override
    {
        // The dash stays if the manager has no name to give, because a failed call doesn't touch
        // the string.
        std::wstring current = L"-";
        std::wstring previous = L"-";
        m_manager.getCurrentPageName(&current);
        m_manager.getPreviousPageName(&previous);
        m_log.push_back(m_name + L" leave, current " + current + L", previous " + previous);
    }
    void tick() override { ++ticks; }
    void detach() override { }
    std::wstring getName() const override { return m_name; }

    int ticks = 0;

private:
    PageManager& m_manager;
    std::wstring m_name;
    std::vector<std::wstring>& m_log;
};

class ChangeListener final : public IUIPageChangeListener {
public:
    explicit ChangeListener(std::vector<std::wstring>& log)
        : m_log(log)
    {
    }
    void onPageChanged(const std::wstring& name) override { m_log.push_back(L"changed " + name); }

private:
    std::vector<std::wstring>& m_log;
};

using Log = std::vector<std::wstring>;

class PageManagerTest : public ::testing::Test {
protected:
    // Returns the lines and leaves the log empty, so each check sees only what happened since the
    // last one.
    Log take() { return std::exchange(m_log, {}); }

    // The manager and the log come before the pages and the listener that refer to them, so they
    // are also destroyed after them.
    PageManager m_manager;
    Log m_log;
    RecordingPage m_a { m_manager, L"A", m_log };
    RecordingPage m_b { m_manager, L"B", m_log };
    ChangeListener m_listener { m_log };
};

TEST_F(PageManagerTest, ShowingPagesInTurn)
{
    ASSERT_TRUE(m_manager.registerPage(&m_a));
    ASSERT_TRUE(m_manager.registerPage(&m_b));
    m_manager.addPageChangeListener(&m_listener);
    // A second registration and a null pointer are both ignored: "changed" appears once per page
    // change below.
    m_manager.addPageChangeListener(&m_listener);
    m_manager.addPageChangeListener(nullptr);

    std::wstring name = L"untouched";
    EXPECT_EQ(m_manager.getCurrentPageName(&name), E_FAIL);
    EXPECT_EQ(m_manager.getPreviousPageName(&name), E_FAIL);
    EXPECT_EQ(name, L"untouched");

    PageParams params { makeParamPair(L"oid", L"7") };
    EXPECT_TRUE(m_manager.showPage(L"A", params));
    EXPECT_EQ(take(), (Log { L"A enter oid=7", L"changed A" }));
    EXPECT_TRUE(m_manager.goToPage(L"B"));
    // When a page hears that it is leaving, the current name is already the new one, but the
    // previous name has not moved yet. It is still empty here, and in the next change it is A,
    // although B is the page that leaves. Only after that does it become B.
    EXPECT_EQ(take(), (Log { L"A leave, current B, previous -", L"B enter", L"changed B" }));
    EXPECT_TRUE(m_manager.goToPage(L"A"));
    EXPECT_EQ(take(), (Log { L"B leave, current A, previous A", L"A enter", L"changed A" }));
    ASSERT_EQ(m_manager.getPreviousPageName(&name), S_OK);
    EXPECT_EQ(name, L"B");

    // The current page again, or a name no page has: nothing happens.
    EXPECT_FALSE(m_manager.goToPage(L"A"));
    EXPECT_FALSE(m_manager.goToPage(L"C"));
    EXPECT_EQ(take(), Log {});

    m_manager.tick();
    m_manager.tick();
    // Ticks go to the current page alone, so B, which has been shown before, gets none.
    EXPECT_EQ(m_a.ticks, 2);
    EXPECT_EQ(m_b.ticks, 0);
}

TEST_F(PageManagerTest, RegistrationRefusesDuplicateNames)
{
    // Another object with the same name. The name is what counts, so the page registered first
    // keeps its place.
    RecordingPage otherA(m_manager, L"A", m_log);
    EXPECT_FALSE(m_manager.registerPage(nullptr));
    EXPECT_TRUE(m_manager.registerPage(&m_a));
    EXPECT_FALSE(m_manager.registerPage(&otherA));
    EXPECT_EQ(m_manager.findPage(L"A"), &m_a);
    EXPECT_EQ(m_manager.findPage(L"B"), nullptr);
}

TEST_F(PageManagerTest, PagesRegisteredFromAnotherThreadWhileShowing)
{
    std::vector<std::unique_ptr<RecordingPage>> pages;
    for (int index = 0; index < 200; ++index)
        pages.push_back(std::make_unique<RecordingPage>(m_manager, L"P" + std::to_wstring(index), m_log));
    // Registering writes nothing to the log, so the log is used by the main thread alone while
    // both threads work on the manager.
    std::thread worker([&] {
        for (auto& page : pages)
            EXPECT_TRUE(m_manager.registerPage(page.get()));
    });
    m_manager.registerPage(&m_a);
    m_manager.registerPage(&m_b);
    // Even indices go to B and odd ones to A, so no call asks for the page already shown and each
    // is a real change.
    for (int index = 0; index < 200; ++index)
        m_manager.goToPage(index % 2 ? L"A" : L"B");
    // Only after the join is the last registration sure to be done, so the lookup has to wait for
    // it.
    worker.join();
    EXPECT_EQ(m_manager.findPage(L"P199"), pages.back().get());
}

TEST_F(PageManagerTest, AnUnregisteredPageIsForgottenEverywhere)
{
    m_manager.registerPage(&m_a);
    m_manager.registerPage(&m_b);
    m_manager.goToPage(L"A");
    m_manager.goToPage(L"B");
    // B is the current page at this moment, so afterwards there is none, and a tick reaches
    // nobody.
    m_manager.unregisterPage(&m_b);
    std::wstring name;
    EXPECT_EQ(m_manager.getCurrentPageName(&name), E_FAIL);
    EXPECT_EQ(m_manager.findPage(L"B"), nullptr);
    m_manager.tick();
    EXPECT_EQ(m_b.ticks, 0);
    take();
    EXPECT_TRUE(m_manager.goToPage(L"A"));
    // There is no leave line, since the page that was showing is no longer known to the manager.
    EXPECT_EQ(take(), (Log { L"A enter" }));
}

} // namespace
