// Rows for the list tests: components of a given height that record the taps they hear and tell a shared
// record when they are deleted; each holds a sprite, so a frame links it into a layer list.
#pragma once

#include "framework/ui/FixedPoint.h"
#include "framework/ui/ZanUINodeSprite.h"
#include "framework/widgets/UIComponentListItemBase.h"

#include <atomic>
#include <vector>

namespace velmora::test {

struct RowRecord {
    std::atomic<int> deleted { 0 };
};

class TestRow : public UIComponentListItemBase {
public:
    TestRow(ZanUIDisplay* display, LONG heightPixels, RowRecord* record = nullptr)
        : UIComponentListItemBase(display)
        , m_record(record)
    {
        setSize(fixedFromInt(480), fixedFromInt(heightPixels));
        auto* sprite = new ZanUINodeSprite(display, nullptr);
        sprite->setSize(fixedFromInt(480), fixedFromInt(heightPixels));
        addChild(sprite);
    }

    void onTouch(UINT type, const POINT* point, DWORD time, bool* handled) override { taps.push_back(type); }

    std::vector<UINT> taps;

protected:
    ~TestRow() override
    {
        if (m_record) ++m_record->deleted;
    }

private:
    RowRecord* m_record;
};

} // namespace velmora::test
