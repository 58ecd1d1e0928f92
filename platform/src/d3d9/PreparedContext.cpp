// The device's context made ahead (see PreparedContext.h).
#include "d3d9/PreparedContext.h"

#include "d3d9/Formats.h"
#include "window/ContextAhead.h"
#include "window/SideGL.h"
#include "window/WindowInternal.h"

#include <platform_app.h>

#include <GL/glcorearb.h>

#include <mutex>

namespace D3D9Internal {

namespace {

struct NothingElse {};

// Lives to the end of the process: a thread still preparing when it ends must not meet a
// destroyed (or, joinable, terminating) holder.
Win32Internal::ContextAhead<NothingElse>& prepared()
{
    static auto* p = new Win32Internal::ContextAhead<NothingElse>;
    return *p;
}

// The present's copy of a back buffer as the device makes it (the desktop's format, the window's
// size) into the window, one texel of it: the driver compiles the same drawing for any size, but
// for the texture's format and whether its sides are powers of two. Nothing is shown: the
// window's next picture covers it whole before it is swapped.
void compilePresent(SDL_Window* window)
{
    const Win32Internal::SideGL* table = Win32Internal::sideGL();
    const FormatInfo* info = formatInfo(D3DFMT_X8R8G8B8);
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    if (!table || !info || width <= 0 || height <= 0)
        return;
    const Win32Internal::SideGL& gl = *table;
    GLuint texture = 0, framebuffer = 0;
    gl.genTextures(1, &texture);
    gl.bindTexture(GL_TEXTURE_2D, texture);
    gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.texParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
    gl.texImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->internalFormat), width, height, 0, info->glFormat,
                  info->glType, nullptr);
    gl.bindTexture(GL_TEXTURE_2D, 0);
    gl.genFramebuffers(1, &framebuffer);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    gl.readBuffer(GL_COLOR_ATTACHMENT0);
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.drawBuffer(GL_BACK);
    {
        // The window's back buffer is shared with the intro's pictures drawn meanwhile.
        std::lock_guard<std::mutex> drawing(Win32Internal::windowDrawingLock());
        // Turned as the device's present turns it: its top row first.
        gl.blitFramebuffer(0, 0, 1, 1, 0, 1, 1, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.finish();
    }
    // The context goes to the device as a new one would: nothing bound, reading the back buffer.
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    gl.readBuffer(GL_BACK);
    gl.deleteFramebuffers(1, &framebuffer);
    gl.deleteTextures(1, &texture);
}

// The context with the present's drawing compiled, on the preparing thread.
SDL_GLContext makeContext(SDL_Window* window, NothingElse&)
{
    SDL_GLContext context = Win32Internal::createCoreContext(window);
    if (context) {
        compilePresent(window);
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    PlatformStartupMark("device context prepared");
    return context;
}

} // namespace

void PreparedContext::prepare(SDL_Window* window)
{
    if (window && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        prepared().start(window, makeContext);
}

SDL_GLContext PreparedContext::take(SDL_Window* window)
{
    NothingElse none;
    return prepared().take(window, none);
}

void PreparedContext::forget()
{
    prepared().forget();
}

} // namespace D3D9Internal

void PlatformPrepareDeviceContext(HWND window)
{
    D3D9Internal::PreparedContext::prepare(Win32Internal::sdlWindowFor(window));
}

void PlatformForgetPreparedDeviceContext()
{
    D3D9Internal::PreparedContext::forget();
}
