/*
 * Runs queued jobs in turn on one worker thread. addJob appends a record and wakes the worker; run
 * picks the next due record under m_lock, runs its job outside the lock, then stamps or erases the
 * record. Removing the job that is being run is a hand-over through two semaphores, so removeJob
 * returns only after that run has ended. m_lock guards the job list, m_current and the count of
 * waiting removers.
 */
#include "framework/base/BackgroundMgr.h"

#include "framework/base/IBackgroundJob.h"

#include <algorithm>
#include <limits>

namespace {

constexpr DWORD kLongestIdleWait = 10000;

// For an unknown kind the error value serves as a mark for "leave the priority alone", which the
// constructor tests.
int priorityOfKind(int kind)
{
    switch (kind) {
    case 0:
        return THREAD_PRIORITY_BELOW_NORMAL;
    case 1:
        return THREAD_PRIORITY_NORMAL;
    case 2:
        return THREAD_PRIORITY_ABOVE_NORMAL;
    default:
        return THREAD_PRIORITY_ERROR_RETURN;
    }
}

} // namespace

BackgroundMgr::BackgroundMgr(int kind)
    : m_wakeSemaphore(CreateSemaphoreW(nullptr, 1, 1, nullptr))
    , m_runEndedSemaphore(CreateSemaphoreW(nullptr, 0, std::numeric_limits<LONG>::max(), nullptr))
    , m_resumeSemaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr))
{
    // The lock must exist before start, because the new worker takes it in its first pass through
    // run.
    InitializeCriticalSection(&m_lock);
    if (!start()) return;
    int priority = priorityOfKind(kind);
    if (priority != THREAD_PRIORITY_ERROR_RETURN) SetThreadPriority(workerThread(), priority);
}

BackgroundMgr::~BackgroundMgr()
{
    // Set before the release: a worker woken from its idle wait must find the flag, or it could
    // sleep for up to another 10 seconds.
    m_stop = true;
    ReleaseSemaphore(m_wakeSemaphore, 1, nullptr);
    // A job that is running finishes its run first. A worker that could not be created has nothing to end.
    if (workerThread()) WaitForSingleObject(workerThread(), INFINITE);

    EnterCriticalSection(&m_lock);
    std::vector<RefPtr<JobHelper>> remaining;
    remaining.swap(m_jobs);
    m_current = nullptr;
    LeaveCriticalSection(&m_lock);
    // Outside the lock: a job's cancel may delete the job, and its destructor may call back.
    for (const RefPtr<JobHelper>& record : remaining)
        record->job()->cancel();

    CloseHandle(m_wakeSemaphore);
    CloseHandle(m_runEndedSemaphore);
    CloseHandle(m_resumeSemaphore);
    DeleteCriticalSection(&m_lock);
}

int BackgroundMgr::addJob(IBackgroundJob* job, std::int32_t argument, std::uint32_t interval)
{
    auto* record = new (std::nothrow) JobHelper(job, argument, interval);
    if (record == nullptr) return 0;
    EnterCriticalSection(&m_lock);
    m_jobs.emplace_back(record);
    LeaveCriticalSection(&m_lock);
    // The semaphore holds at most one count, so several additions before the worker wakes collapse
    // into one wake-up. The worker scans the whole list anyway.
    ReleaseSemaphore(m_wakeSemaphore, 1, nullptr);
    return 1;
}

bool BackgroundMgr::isRunning(IBackgroundJob* job)
{
    EnterCriticalSection(&m_lock);
    bool running = m_current && m_current->job() == job;
    LeaveCriticalSection(&m_lock);
    return running;
}

void BackgroundMgr::removeJob(IBackgroundJob* job)
{
    EnterCriticalSection(&m_lock);
    if (m_current && m_current->job() == job) {
        // This reference keeps the record alive while the lock is released for the wait.
        RefPtr<JobHelper> running = m_current;
        // Counted in the same hold of the lock that found the job running, so the worker is sure
        // to see this remover when the run ends. A job must not remove itself from within its run:
        // it would wait for its own end.
        ++m_removersWaiting;
        LeaveCriticalSection(&m_lock);
        WaitForSingleObject(m_runEndedSemaphore, INFINITE);
        EnterCriticalSection(&m_lock);
        eraseRecord(running.get());
        // The worker stays parked until the last remover is done. The lock is still held here, so
        // the erasure below also comes before its next selection.
        if (--m_removersWaiting == 0) ReleaseSemaphore(m_resumeSemaphore, 1, nullptr);
    }
    // Every record of the job goes, not only the first: its remover may delete a job that was queued twice.
    std::erase_if(m_jobs, [job](const RefPtr<JobHelper>& record) { return record->job() == job; });
    LeaveCriticalSection(&m_lock);
}

void BackgroundMgr::eraseRecord(const JobHelper* record)
{
    auto found = std::find_if(
        m_jobs.begin(), m_jobs.end(), [record](const RefPtr<JobHelper>& entry) { return entry.get() == record; });
    // The record may be gone already: when two removers waited for the same run, the first one
    // erased it.
    if (found != m_jobs.end()) m_jobs.erase(found);
}

RefPtr<BackgroundMgr::JobHelper> BackgroundMgr::selectNextJob(DWORD& waitTime)
{
    waitTime = kLongestIdleWait;
    if (m_jobs.empty()) return nullptr;
    auto count = static_cast<std::uint32_t>(m_jobs.size());
    // The list may have shrunk since the last pick. The initial -1 becomes the largest unsigned
    // value and also lands on count - 1, so the first search begins at index 0.
    if (static_cast<std::uint32_t>(m_lastIndex) >= count) m_lastIndex = static_cast<std::int32_t>(count - 1);
    DWORD now = GetTickCount();
    for (std::uint32_t step = 1; step <= count; ++step) {
        // Starts behind the job that ran last and tries that one at the end: with 3 records and
        // m_lastIndex 1 the order is 2, 0, 1.
        std::uint32_t index = (static_cast<std::uint32_t>(m_lastIndex) + step) % count;
        JobHelper* record = m_jobs[index].get();
        // Unsigned subtraction stays right when the tick count wraps: now 5 and a last run at
        // 4294967290 give 11.
        DWORD elapsed = now - record->m_lastRunTick;
        if (elapsed >= record->m_interval) {
            waitTime = 0;
            m_lastIndex = static_cast<std::int32_t>(index);
            return record;
        }
        waitTime = std::min<DWORD>(waitTime, record->m_interval - elapsed);
    }
    return nullptr;
}

void BackgroundMgr::run()
{
    while (!m_stop) {
        DWORD waitTime = 0;
        EnterCriticalSection(&m_lock);
        RefPtr<JobHelper> record = selectNextJob(waitTime);
        // Set in the same hold of the lock as the selection, so removeJob finds a picked job as
        // current and cannot slip in between.
        m_current = record;
        LeaveCriticalSection(&m_lock);
        if (!record) {
            WaitForSingleObject(m_wakeSemaphore, waitTime);
            continue;
        }

        bool stampFlag = true;
        // The job may delete itself when it finishes; only the record is used afterwards.
        HRESULT result = record->job()->run(&stampFlag, record.get());
        DWORD endTick = GetTickCount();

        EnterCriticalSection(&m_lock);
        // The interval counts from the end of a run, not its start. A job that clears the flag
        // keeps its old stamp.
        if (stampFlag) record->m_lastRunTick = endTick;
        m_current = nullptr;
        // Copied under the lock, since the removers lower the member as soon as they get in.
        LONG removers = m_removersWaiting;
        if (removers > 0)
            ReleaseSemaphore(m_runEndedSemaphore, removers, nullptr);
        else if (result == kBackgroundJobFinished)
            eraseRecord(record.get());
        LeaveCriticalSection(&m_lock);
        // The removers erase the record; it must be gone before the worker picks its next job.
        if (removers > 0) WaitForSingleObject(m_resumeSemaphore, INFINITE);
    }
}
