#include "dshow/VideoPresenter.h"

#include "dshow/MediaSource.h"
#include "window/WindowInternal.h"
#include "common/Diagnostics.h"
#include "window/ContextAhead.h"
#include "window/SideGL.h"

#include <platform_app.h>
#include <platform_test.h>

#include <GL/glcorearb.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

namespace DShowInternal {

namespace {

// The GL entry points the streaming thread draws with (see SideGL.h).
Win32Internal::SideGL g_gl{};

// What the test hooks see: the window contents of the latest presented picture.
struct Capture {
    std::mutex lock;
    std::atomic<bool> on{false};
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    unsigned count = 0;
};

Capture& captureState()
{
    static Capture c;
    return c;
}

// A context made for a window on a thread of its own while the clip opens, with the drawing of a
// picture compiled (the driver compiles it at the first draw: tens of milliseconds of the first
// picture's wait). The first presenter to draw into that window waits for it if need be and
// takes it over. Lives to the end of the process: a thread still readying when it ends must not
// meet a destroyed (or, joinable, terminating) holder.
Win32Internal::ContextAhead<VideoPresenter::Prepared>& prepared()
{
    static auto* p = new Win32Internal::ContextAhead<VideoPresenter::Prepared>;
    return *p;
}

} // namespace

VideoPresenter::~VideoPresenter()
{
    // release() runs on the streaming thread; a context left here belongs to no thread.
    if (m_context)
        SDL_GL_DeleteContext(m_context);
}

bool VideoPresenter::ensureContext(SDL_Window* window)
{
    if (m_context && m_window == window)
        return SDL_GL_MakeCurrent(window, m_context) == 0;
    release();
    // A readied context exists only for a window ensureContextFor accepted.
    return adoptPrepared(window) || ensureContextFor(window);
}

bool VideoPresenter::ensureContextFor(SDL_Window* window)
{
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL))
        return false;
    PlatformStartupMark("video context");
    m_context = Win32Internal::createCoreContext(window);
    PlatformStartupMark("video context made");
    if (!m_context) {
        if (!m_failureLogged)
            Diagnostics::error("DirectShow", "no OpenGL context for the video: %s", SDL_GetError());
        m_failureLogged = true;
        return false;
    }
    m_window = window;
    static std::once_flag loaded;
    static bool complete = false;
    std::call_once(loaded, [] {
        if (const Win32Internal::SideGL* table = Win32Internal::sideGL()) {
            g_gl = *table;
            complete = true;
        }
    });
    if (!complete) {
        Diagnostics::error("DirectShow", "the OpenGL driver lacks a function the video needs");
        release();
        return false;
    }
    // Pictures are paced by the clip's clock, not by the display.
    SDL_GL_SetSwapInterval(0);
    g_gl.genTextures(1, &m_texture);
    g_gl.genFramebuffers(1, &m_framebuffer);
    return true;
}

bool VideoPresenter::adoptPrepared(SDL_Window* window)
{
    Prepared made;
    SDL_GLContext context = prepared().take(window, made);
    if (!context)
        return false;
    m_context = context;
    m_window = window;
    m_texture = made.texture;
    m_framebuffer = made.framebuffer;
    m_textureWidth = made.textureWidth;
    m_textureHeight = made.textureHeight;
    return true;
}

void VideoPresenter::prepare(HWND window)
{
    if (SDL_Window* sdl = Win32Internal::sdlWindowFor(window))
        prepared().start(sdl, makePrepared);
}

SDL_GLContext VideoPresenter::makePrepared(SDL_Window* sdl, Prepared& made)
{
    VideoPresenter presenter;
    if (presenter.ensureContextFor(sdl)) {
        // A picture stretched and turned as the clip's are, drawn into the back buffer that the
        // first real picture clears whole before anything is shown. Its sides are not powers
        // of two, as a clip's seldom are: the driver compiles the drawing anew for such sides.
        const uint32_t pixels[9] = {};
        presenter.draw(sdl, RECT{0, 0, 12, 12}, pixels, 3, 3, false);
        SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    made = Prepared{presenter.m_texture, presenter.m_framebuffer, presenter.m_textureWidth, presenter.m_textureHeight};
    PlatformStartupMark("video pictures prepared");
    // The context is the holder's now.
    SDL_GLContext context = presenter.m_context;
    presenter.m_context = nullptr;
    presenter.m_window = nullptr;
    return context;
}

void VideoPresenter::forgetPrepared()
{
    prepared().forget();
}

void VideoPresenter::freeWindowSurface(HWND window)
{
    SDL_Window* sdl = Win32Internal::sdlWindowFor(window);
    if (sdl && SDL_GL_GetCurrentWindow() == sdl)
        SDL_GL_MakeCurrent(nullptr, nullptr);
}

void VideoPresenter::release()
{
    if (!m_context)
        return;
    if (SDL_GL_GetCurrentContext() == m_context) {
        g_gl.deleteTextures(1, &m_texture);
        g_gl.deleteFramebuffers(1, &m_framebuffer);
        if (m_captureTexture) {
            g_gl.deleteTextures(1, &m_captureTexture);
            g_gl.deleteFramebuffers(1, &m_captureFramebuffer);
        }
    }
    SDL_GL_MakeCurrent(nullptr, nullptr);
    SDL_GL_DeleteContext(m_context);
    m_context = nullptr;
    m_window = nullptr;
    m_texture = 0;
    m_framebuffer = 0;
    m_textureWidth = m_textureHeight = 0;
    m_captureTexture = m_captureFramebuffer = 0;
    m_captureWidth = m_captureHeight = 0;
}

bool VideoPresenter::present(HWND window, const RECT& target, const uint32_t* pixels, int width, int height)
{
    SDL_Window* sdl = Win32Internal::sdlWindowFor(window);
    if (!sdl || width <= 0 || height <= 0)
        return false;
    if (!ensureContext(sdl))
        return false;
    {
        std::lock_guard<std::mutex> drawing(Win32Internal::windowDrawingLock());
        draw(sdl, target, pixels, width, height, true);
        Win32Internal::endIfDisplayLost();
        if (Win32Internal::displayLost())
            return false;
        SDL_GL_SwapWindow(sdl);
    }
    PlatformStartupMark("video picture");
    // Current only while drawing: the window may be destroyed before the next picture.
    SDL_GL_MakeCurrent(nullptr, nullptr);
    return true;
}

void VideoPresenter::draw(SDL_Window* sdl, const RECT& target, const uint32_t* pixels, int width, int height,
                          bool mayCapture)
{
    g_gl.bindTexture(GL_TEXTURE_2D, m_texture);
    g_gl.pixelStorei(GL_UNPACK_ALIGNMENT, 4);
    if (width != m_textureWidth || height != m_textureHeight) {
        g_gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        g_gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        g_gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        g_gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        m_textureWidth = width;
        m_textureHeight = height;
        g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        g_gl.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    } else {
        g_gl.texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    }

    int drawableWidth = 0, drawableHeight = 0;
    SDL_GL_GetDrawableSize(sdl, &drawableWidth, &drawableHeight);
    const bool capturing = mayCapture && captureState().on && drawableWidth > 0 && drawableHeight > 0;
    const GLuint drawTarget = capturing ? captureTarget(drawableWidth, drawableHeight) : 0;
    g_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, drawTarget);
    if (!drawTarget)
        g_gl.drawBuffer(GL_BACK);
    g_gl.disable(GL_SCISSOR_TEST);
    g_gl.viewport(0, 0, drawableWidth, drawableHeight);
    g_gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    g_gl.clear(GL_COLOR_BUFFER_BIT);
    // The picture's top row is its first; the window's top row is its last.
    g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    g_gl.readBuffer(GL_COLOR_ATTACHMENT0);
    g_gl.blitFramebuffer(0, 0, width, height, target.left, drawableHeight - target.top, target.right,
                         drawableHeight - target.bottom, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    if (drawTarget) {
        capture(drawableWidth, drawableHeight);
        g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, drawTarget);
        g_gl.readBuffer(GL_COLOR_ATTACHMENT0);
        g_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        g_gl.drawBuffer(GL_BACK);
        g_gl.blitFramebuffer(0, 0, drawableWidth, drawableHeight, 0, 0, drawableWidth, drawableHeight,
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
}

unsigned VideoPresenter::captureTarget(int width, int height)
{
    if (!m_captureTexture) {
        g_gl.genTextures(1, &m_captureTexture);
        g_gl.genFramebuffers(1, &m_captureFramebuffer);
    }
    if (width != m_captureWidth || height != m_captureHeight) {
        g_gl.bindTexture(GL_TEXTURE_2D, m_captureTexture);
        g_gl.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        g_gl.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        g_gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_captureFramebuffer);
        g_gl.framebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_captureTexture, 0);
        m_captureWidth = width;
        m_captureHeight = height;
    }
    return m_captureFramebuffer;
}

void VideoPresenter::capture(int drawableWidth, int drawableHeight)
{
    const size_t count = static_cast<size_t>(drawableWidth) * static_cast<size_t>(drawableHeight);
    m_captureRows.resize(count);
    g_gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_captureFramebuffer);
    g_gl.readBuffer(GL_COLOR_ATTACHMENT0);
    g_gl.pixelStorei(GL_PACK_ALIGNMENT, 4);
    g_gl.readPixels(0, 0, drawableWidth, drawableHeight, GL_BGRA, GL_UNSIGNED_BYTE, m_captureRows.data());
    Capture& c = DShowInternal::captureState();
    std::lock_guard<std::mutex> guard(c.lock);
    c.pixels.resize(count);
    for (int y = 0; y < drawableHeight; ++y)
        std::copy_n(m_captureRows.data() + static_cast<size_t>(drawableHeight - 1 - y) * drawableWidth, drawableWidth,
                    c.pixels.data() + static_cast<size_t>(y) * drawableWidth);
    c.width = drawableWidth;
    c.height = drawableHeight;
    ++c.count;
}

} // namespace DShowInternal

void PlatformCaptureVideoFrames(bool on)
{
    DShowInternal::Capture& c = DShowInternal::captureState();
    std::lock_guard<std::mutex> guard(c.lock);
    c.on = on;
    c.pixels.clear();
    c.width = c.height = 0;
    c.count = 0;
}

void PlatformPrepareVideoPictures(HWND window)
{
    DShowInternal::VideoPresenter::prepare(window);
}

unsigned PlatformLastVideoFrame(std::vector<uint32_t>& pixels, int& width, int& height)
{
    DShowInternal::Capture& c = DShowInternal::captureState();
    std::lock_guard<std::mutex> guard(c.lock);
    pixels = c.pixels;
    width = c.width;
    height = c.height;
    return c.count;
}
