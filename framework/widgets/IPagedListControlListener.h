// What a paged list's arrow control asks of its list.
#pragma once

class IPagedListControlListener {
public:
    static constexpr int kPreviousItem = 0;
    static constexpr int kNextItem = 1;
    static constexpr int kPreviousPage = 2;
    static constexpr int kNextPage = 3;

    virtual void onControlCommand(int command) = 0;

protected:
    virtual ~IPagedListControlListener() = default;
};
