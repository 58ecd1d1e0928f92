#pragma once
// Work the program need not wait for, run on a thread of its own. Under an address-space or
// thread limit no thread may start; the work is then done here, only later for the caller. Safe
// in destructors: nothing is thrown.
#include <functional>
#include <memory>
#include <system_error>
#include <thread>

namespace PlatformInternal {

// Starts `work` on a new thread kept in `thread` (which must not be running), or runs it here
// before returning when no thread can be started.
inline void runBeside(std::thread& thread, std::function<void()> work)
{
    // Held apart from the thread's own copy, which a failed start destroys.
    auto task = std::make_shared<std::function<void()>>(std::move(work));
    try {
        thread = std::thread([task] { (*task)(); });
    } catch (const std::system_error&) {
        (*task)();
    }
}

} // namespace PlatformInternal
