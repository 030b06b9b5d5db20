// The connection manager: states are final at once, judged by whether the URL's server can be reached.
#include <gtest/gtest.h>

#include "support/IsolatedNetwork.h"
#include "platform/connmgr.h"
#include "platform/kernel.h"

namespace {

CONNMGR_CONNECTIONINFO connectionInfo(const GUID& network)
{
    CONNMGR_CONNECTIONINFO info {};
    info.cbSize = sizeof info;
    // Names the optional fields that are filled in; the destination network counts only with this
    // bit set.
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = CONNMGR_FLAG_PROXY_HTTP;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.guidDestNet = network;
    return info;
}

// Goes through the call that does not wait, so the status read right after it shows whether the
// state is final at once. All bits set stands for a failed call and equals none of the states the
// tests expect.
DWORD statusOf(const GUID& network)
{
    CONNMGR_CONNECTIONINFO info = connectionInfo(network);
    HANDLE connection = nullptr;
    if (FAILED(ConnMgrEstablishConnection(&info, &connection))) return 0xFFFFFFFFu;
    DWORD status = 0xFFFFFFFFu;
    ConnMgrConnectionStatus(connection, &status);
    ConnMgrReleaseConnection(connection, 0);
    return status;
}

TEST(ConnectionManagerTest, ServerOnThisMachineIsConnectedAtOnce)
{
    HANDLE ready = ConnMgrApiReadyEvent();
    ASSERT_NE(ready, nullptr);
    // A time-out of zero passes only if the event is already signalled.
    EXPECT_EQ(WaitForSingleObject(ready, 0), WAIT_OBJECT_0);
    CloseHandle(ready);

    for (const wchar_t* url : { L"http://127.0.0.1:8080/path?q=1", L"https://localhost/", L"http://[::1]:81/" }) {
        // Reset for each URL, so that an answer left from the previous one cannot pass.
        GUID network = GUID_NULL;
        DWORD index = 0;
        // The index goes in as 0 and comes back as 1, the position where the search continues; the
        // second call starts there and finds nothing more.
        EXPECT_EQ(ConnMgrMapURL(url, &network, &index), S_OK) << url;
        EXPECT_EQ(network, IID_DestNetInternet) << url;
        EXPECT_EQ(index, 1u);
        // One mapping per URL.
        EXPECT_EQ(ConnMgrMapURL(url, &network, &index), E_FAIL);
    }
    EXPECT_EQ(statusOf(IID_DestNetInternet), CONNMGR_STATUS_CONNECTED);

    CONNMGR_CONNECTIONINFO info = connectionInfo(IID_DestNetInternet);
    HANDLE connection = nullptr;
    DWORD status = 0;
    EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 1000, &status), S_OK);
    EXPECT_EQ(status, CONNMGR_STATUS_CONNECTED);
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), S_OK);
    // Releasing ends the handle's life: both asking for its status and releasing it again are
    // refused.
    EXPECT_EQ(ConnMgrConnectionStatus(connection, &status), E_HANDLE);
    EXPECT_EQ(ConnMgrReleaseConnection(connection, 0), E_HANDLE);
}

TEST(ConnectionManagerTest, UnreachableServerIsAFinalFailure)
{
    // Starts as a real network, so finding GUID_NULL afterwards proves that the failed call
    // cleared it.
    GUID network = IID_DestNetInternet;
    EXPECT_EQ(ConnMgrMapURL(L"no url here", &network, nullptr), E_FAIL);
    EXPECT_EQ(network, GUID_NULL);
    EXPECT_EQ(statusOf(GUID_NULL), CONNMGR_STATUS_NOPATHTODESTINATION);

    CONNMGR_CONNECTIONINFO info = connectionInfo(GUID_NULL);
    HANDLE connection = nullptr;
    DWORD status = 0;
    // The failed call still hands out a connection handle, which the caller has to close.
    EXPECT_EQ(ConnMgrEstablishConnectionSync(&info, &connection, 1000, &status), E_FAIL);
    EXPECT_EQ(status, CONNMGR_STATUS_NOPATHTODESTINATION);
    EXPECT_EQ(CloseHandle(connection), TRUE);

    // Without any route off this machine, an outside address maps to no network.
    std::optional<bool> isolated = velmora::test::runInIsolatedNetwork({}, [] {
        GUID found = IID_DestNetInternet;
        return ConnMgrMapURL(L"http://192.0.2.1/", &found, nullptr) == E_FAIL && found == GUID_NULL
            && ConnMgrMapURL(L"http://127.0.0.1/", &found, nullptr) == S_OK;
    });
    // An empty result means that the check could not run, which is different from a false one.
    if (!isolated) GTEST_SKIP() << "no network namespace can be made here";
    EXPECT_TRUE(*isolated);
}

TEST(ConnectionManagerTest, BadArgumentsAreRefused)
{
    GUID network;
    EXPECT_EQ(ConnMgrMapURL(nullptr, &network, nullptr), E_INVALIDARG);
    EXPECT_EQ(ConnMgrMapURL(L"http://127.0.0.1/", nullptr, nullptr), E_INVALIDARG);
    CONNMGR_CONNECTIONINFO info = connectionInfo(IID_DestNetInternet);
    HANDLE connection = nullptr;
    EXPECT_EQ(ConnMgrEstablishConnection(&info, nullptr), E_INVALIDARG);
    // Only the size is wrong here; the other fields are those with which the first test connects.
    info.cbSize = 64 - 1;
    EXPECT_EQ(ConnMgrEstablishConnection(&info, &connection), E_INVALIDARG);
    EXPECT_EQ(ConnMgrConnectionStatus(nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
