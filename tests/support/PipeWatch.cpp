#include "support/PipeWatch.h"

#include "support/TestSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

PipeWatch::PipeWatch(std::filesystem::path pipe, std::chrono::milliseconds patience) : m_pipe(std::move(pipe))
{
    m_thread = std::thread([this, patience] { watch(patience); });
}

PipeWatch::~PipeWatch()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

void PipeWatch::watch(std::chrono::milliseconds patience)
{
    auto stopped = [this] {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_stop;
    };
    if (waitPatiently(patience, stopped, std::chrono::milliseconds(50)))
        return;
    // Opening the writing side without waiting succeeds only while someone has the pipe open to
    // read: a reader that waits for ever. The code under test may have put a file in the pipe's
    // place meanwhile, which opens as well and is no reader.
    std::unique_lock<std::mutex> guard(m_lock);
    while (!m_stop) {
        const int fd = open(m_pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            if (fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode))
                m_released = true;
            close(fd);
        }
        m_stopped.wait_for(guard, std::chrono::milliseconds(100));
    }
}

} // namespace TestSupport
