#pragma once
// Fails a hang on a named pipe without hanging the suite: once a generous (load-stretched) time
// has passed, a reader still waiting on the pipe is let go by opening the pipe's writing side
// without waiting and closing it again (the reader then sees its end). released() tells a test
// that this was needed, that is, that the code under test waited on the pipe. Once the pipe is
// gone from its name (replaced by the file the code writes there), nothing is let go.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace TestSupport {

class PipeWatch {
public:
    explicit PipeWatch(std::filesystem::path pipe, std::chrono::milliseconds patience = std::chrono::seconds(30));
    ~PipeWatch();
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    bool released() const { return m_released; }

private:
    void watch(std::chrono::milliseconds patience);

    std::filesystem::path m_pipe;
    std::mutex m_lock;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<bool> m_released{false};
    std::thread m_thread;
};

} // namespace TestSupport
