// A display that goes away under the program (its X server ended, the session was closed, a
// remote connection died). Xlib's own answer is exit(), whose static destructors take the windows
// down over the dead connection and wait there forever for events that never come, holding the
// save folder's lock. Here the loss ends the program as a signal does, with the saves, but
// without another call to the display and without the teardown.
#include <windows.h>
#include <platform_app.h>

#include "common/Diagnostics.h"
#include "win32/SleepWake.h"
#include "window/WindowInternal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <functional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Win32Internal {

namespace {

std::atomic<bool> s_displayLost{false};
std::atomic<bool> s_ending{false};
// Set before the first window; read when the display is lost.
std::function<void()> s_save;
int s_exitCode = 1;

// How long the thread that found the loss waits for the windows' thread to come to the end: that
// thread may be blocked in a call to the display, which the finder holds until it ends.
constexpr auto kWindowsThreadWait = std::chrono::seconds(2);

[[noreturn]] void waitForTheEnd()
{
    for (;;)
        pause();
}

[[noreturn]] void endAfterLoss()
{
    // One end: a second thread coming here waits for the first one's.
    if (s_ending.exchange(true))
        waitForTheEnd();
    if (s_save)
        s_save();
    std::fflush(nullptr);
    _exit(s_exitCode);
}

// Xlib's handler for a broken connection (any thread that was talking to the display). It must
// not return: Xlib calls exit() after it. Xlib holds the display for this thread meanwhile, so
// every other thread's next call to it waits.
int onConnectionLost(void* /*display*/)
{
    if (!s_displayLost.exchange(true))
        Diagnostics::error(nullptr, "the connection to the display is gone (its X server ended or the session "
                                    "was closed): saving and ending");
    if (!isVideoThread()) {
        // The windows' thread ends the program at its next look at the queue or frame; if it
        // is waiting for the display instead, this thread ends it after a while.
        wakeSleepers();
        const auto until = std::chrono::steady_clock::now() + kWindowsThreadWait;
        while (!s_ending.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    endAfterLoss();
}

} // namespace

void watchForDisplayLoss()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || SDL_strcmp(driver, "x11") != 0)
        return;
    // SDL has loaded Xlib for itself; the handler is set in that same library, which stays
    // loaded with SDL. Nothing is loaded here for a program on another driver.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!xlib)
        return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler")))
        set(&onConnectionLost);
}

bool displayLost()
{
    return s_displayLost.load();
}

void endIfDisplayLost()
{
    if (s_displayLost.load() && isVideoThread())
        endAfterLoss();
}

} // namespace Win32Internal

void PlatformSetDisplayLostEnd(std::function<void()> save, int exitCode)
{
    Win32Internal::s_save = std::move(save);
    Win32Internal::s_exitCode = exitCode;
}
