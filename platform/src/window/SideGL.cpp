// The side threads' GL table (see SideGL.h).
#include "window/SideGL.h"

#include <SDL.h>

#include <mutex>
#include <type_traits>

namespace Win32Internal {

// Fills the table on the first call only. std::call_once makes concurrent first callers wait for
// that one load, and later calls only read the result. The outcome is then fixed: if the first
// call finds an entry missing, every later call returns null too.
const SideGL* sideGL()
{
    static SideGL gl{};
    static bool complete = false;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        complete = true;
        auto load = [](auto& slot, const char* name) {
            // The slot's own function pointer type is taken from the reference passed in, so each
            // entry is cast to its PFN type without naming that type a second time.
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(SDL_GL_GetProcAddress(name));
            // One null entry clears the flag for good. Later loads cannot set it back.
            complete = complete && slot;
        };
        load(gl.getError, "glGetError");
        load(gl.genTextures, "glGenTextures");
        load(gl.deleteTextures, "glDeleteTextures");
        load(gl.bindTexture, "glBindTexture");
        load(gl.texImage2D, "glTexImage2D");
        load(gl.texSubImage2D, "glTexSubImage2D");
        load(gl.texParameteri, "glTexParameteri");
        load(gl.texParameteriv, "glTexParameteriv");
        load(gl.pixelStorei, "glPixelStorei");
        load(gl.genFramebuffers, "glGenFramebuffers");
        load(gl.deleteFramebuffers, "glDeleteFramebuffers");
        load(gl.bindFramebuffer, "glBindFramebuffer");
        load(gl.framebufferTexture2D, "glFramebufferTexture2D");
        load(gl.blitFramebuffer, "glBlitFramebuffer");
        load(gl.drawBuffer, "glDrawBuffer");
        load(gl.readBuffer, "glReadBuffer");
        load(gl.viewport, "glViewport");
        load(gl.disable, "glDisable");
        load(gl.clearColor, "glClearColor");
        load(gl.clear, "glClear");
        load(gl.readPixels, "glReadPixels");
        load(gl.finish, "glFinish");
    });
    return complete ? &gl : nullptr;
}

} // namespace Win32Internal
