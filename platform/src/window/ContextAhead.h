#pragma once
// A GL context for a window made on a thread of its own, with whatever drawing its maker has the
// driver compile there (the driver compiles a drawing at its first use: tens of milliseconds of a
// first picture). The first user of that window on another thread takes it over, waiting for the
// thread if need be. `Extra` holds what the maker made in the context besides (GL names).
#include <SDL.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace Win32Internal {

template <class Extra> class ContextAhead {
public:
    // Makes the context (null: none) and fills `extra`; runs on the new thread, and leaves the
    // context current nowhere.
    using Maker = SDL_GLContext (*)(SDL_Window* window, Extra& extra);

    // Starts making a context for the window; one made before and not taken goes first. Without
    // a thread nothing is made, and the user makes its own.
    void start(SDL_Window* window, Maker make)
    {
        forget();
        std::lock_guard<std::mutex> guard(m_lock);
        m_window = window;
        m_working = true;
        try {
            m_worker = std::thread([this, window, make] {
                Extra extra{};
                SDL_GLContext context = make(window, extra);
                {
                    std::lock_guard<std::mutex> made(m_lock);
                    m_context = context;
                    m_extra = extra;
                    m_working = false;
                }
                m_finished.notify_all();
            });
        } catch (const std::system_error&) {
            m_working = false;
            m_window = nullptr;
        }
    }

    // The context made for the window, current on this thread and the caller's from now on, with
    // its extra; null when none was made for it.
    SDL_GLContext take(SDL_Window* window, Extra& extra)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        if (!window || m_window != window)
            return nullptr;
        m_finished.wait(guard, [this] { return !m_working; });
        SDL_GLContext context = std::exchange(m_context, nullptr);
        m_window = nullptr;
        if (context && SDL_GL_MakeCurrent(window, context) != 0) {
            SDL_GL_DeleteContext(context);
            return nullptr;
        }
        extra = m_extra;
        return context;
    }

    // Waits for the thread and deletes a context nobody took (with all it holds).
    void forget()
    {
        std::thread worker;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            worker = std::move(m_worker);
        }
        if (worker.joinable())
            worker.join();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_context)
            SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
        m_window = nullptr;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_finished;
    std::thread m_worker;
    bool m_working = false;
    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    Extra m_extra{};
};

// A GL 3.3 core context for the window, as every part of the layer makes them; null on failure.
inline SDL_GLContext createCoreContext(SDL_Window* window)
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    return SDL_GL_CreateContext(window);
}

} // namespace Win32Internal
