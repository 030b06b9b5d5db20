// The content manager's call log: the rows the phone book reads, held open until the manager ends.
#include "music/library/KivoContentMgr.h"

#include "LibraryTestDevice.h"

#include <gtest/gtest.h>

using velmora::test::runDeviceTool;

TEST(ContentMgrCallLog, RowsOfTheLogNewestFirstAndNoneBeyondIt)
{
    // Comes first, so that the tool and the manager work on the temporary device.
    velmora::test::LibraryTestDevice device;
    ASSERT_EQ(runDeviceTool({ "call", "add", "--kind", "missed", "--number", "555", "--time", "2026-03-01T08:00:00Z" }), 0);
    ASSERT_EQ(runDeviceTool({ "call", "add", "--kind", "outgoing", "--number", "556", "--name", "Anna Berg", "--time",
                  "2026-03-02T08:00:00Z" }),
        0);
    KivoContentMgr manager;
    RefPtr<CallLogDataItem> row;
    manager.callLogEntry(&row, 0);
    EXPECT_FALSE(row) << "nothing before the log is opened";
    EXPECT_EQ(manager.callLogCount(), 0u);
    ASSERT_TRUE(manager.openCallLog());
    // A second open is refused while the log is open, and the rows stay readable.
    EXPECT_FALSE(manager.openCallLog());
    ASSERT_EQ(manager.callLogCount(), 2u);
    manager.callLogEntry(&row, 0);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isOutgoing());
    EXPECT_EQ(row->getName(), L"Anna Berg");
    // 2026-03-02T08:00:00Z in seconds since 1970.
    EXPECT_EQ(row->getTime(), 1772438400);
    manager.callLogEntry(&row, 1);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isMissed());
    // The index equals the count, one past the end. The row still holds the missed call, so the
    // call has to reset it to null.
    manager.callLogEntry(&row, 2);
    EXPECT_FALSE(row);
    // The largest index, which would wrap to 0 if one were added before the range check.
    manager.callLogEntry(&row, 0xFFFFFFFFu);
    EXPECT_FALSE(row);
}
