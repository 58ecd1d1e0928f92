/*
 * Runs audio closings one at a time on a thread beside the caller, and keeps each closing's
 * follow-up step until waitForAudioClosings joins the last closing and runs every queued step in
 * order. All callers share one static Closings, so they share its thread and queue.
 */
#include "common/AudioClosings.h"
#include "common/RunBeside.h"

#include <mutex>
#include <thread>
#include <vector>

namespace PlatformInternal {

namespace {

class Closings {
public:
    ~Closings()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_thread.joinable())
            m_thread.join();
    }
    void begin(std::function<void()> close, std::function<void()> then)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Joining the previous closing first keeps at most one running, so closings finish in the
        // order begun.
        if (m_thread.joinable())
            m_thread.join();
        if (then)
            m_then.push_back(std::move(then));
        runBeside(m_thread, std::move(close)); // closings run in destructors
    }
    void wait()
    {
        std::vector<std::function<void()>> then;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_thread.joinable())
                m_thread.join();
            // The steps are taken under the lock but run after it is released, so a step may begin
            // another closing without deadlocking.
            then.swap(m_then);
        }
        for (const std::function<void()>& step : then)
            step();
    }

private:
    std::mutex m_lock;
    std::thread m_thread;
    std::vector<std::function<void()>> m_then;
};

Closings& closings()
{
    static Closings c;
    return c;
}

} // namespace

void closeAudioBeside(std::function<void()> close, std::function<void()> then)
{
    closings().begin(std::move(close), std::move(then));
}

void waitForAudioClosings()
{
    closings().wait();
}

} // namespace PlatformInternal
