// Where a paged list stands: at its first item, at its last index (the start of the trailing run of items that
// fits in one view), or both when everything fits.
#pragma once

class IPagedListListener {
public:
    virtual void onListPosition(bool isFirst, bool isLast) = 0;

protected:
    virtual ~IPagedListListener() = default;
};
