// A device whose contacts store was filled from vCards, with COM ready on the test's thread.
#pragma once

#include "support/TempDevice.h"

#include <framework/base/BackgroundMgrRegistry.h>
#include <gtest/gtest.h>
#include <platform/pimstore.h>
#include <services/phone/ContactsCache.h>
#include <string>

class ContactsFixture : public ::testing::Test {
protected:
    // Call it once per test, because TearDown undoes a single CoInitializeEx. The flag is set only
    // after that call succeeded, so a failed one is not undone.
    void importCards(const std::string& cards)
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        m_initialized = true;
        velmora::platform::ContactImportResult result;
        ASSERT_TRUE(velmora::platform::importContacts(m_device.write("cards.vcf", cards), &result));
    }

    void TearDown() override
    {
        // The jobs stop first, so none is still running when the cache goes, and the cache goes
        // while COM is still up.
        shutdownBackgroundJobs();
        ContactsCache::destroy();
        if (m_initialized) CoUninitialize();
    }

    // The name is "Last;First", and the added semicolons fill the five parts of N. Each number
    // line must end in a newline, as END:VCARD follows directly.
    static std::string card(const std::string& name, const std::string& numbers = {})
    {
        return "BEGIN:VCARD\nVERSION:3.0\nN:" + name + ";;;\n" + numbers + "END:VCARD\n";
    }

    velmora::test::TempDevice m_device;
    bool m_initialized = false;
};
