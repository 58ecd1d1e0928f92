#pragma once
// The Direct3D device's GL context made ahead for a window, on a thread of its own, with the
// drawing that shows a frame compiled: the driver compiles a context's blit at its first use,
// which cost the first present tens of milliseconds. The device created later for that window
// takes the context over (waiting for the thread if need be) instead of making its own.
#include <SDL.h>

namespace D3D9Internal {

class PreparedContext {
public:
    // Starts making the context for the window; a context made before and not taken goes.
    static void prepare(SDL_Window* window);
    // The context made for the window, current on this thread and the caller's from now on; null
    // when none was made for it (the caller makes its own).
    static SDL_GLContext take(SDL_Window* window);
    // Waits for the thread and deletes a context nobody took.
    static void forget();
};

} // namespace D3D9Internal
