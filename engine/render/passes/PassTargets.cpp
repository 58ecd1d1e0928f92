/*
 * Helpers shared by passes that draw into targets of their own. PassTargetScope saves the device's
 * colour surface, depth surface and viewport in begin, binds the pass's target, and puts the saved
 * ones back in end or on destruction, so the caller's bindings return once the scope closes. The
 * free functions fetch pooled colour and depth targets from the render manager and check that they
 * are created. They also turn quality words and levels into texture edges, report device limits
 * and byte costs, move planes into clip space, and log failures in one format.
 */
#include "render/passes/PassTargets.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/logging/Logger.h"
#include "render/manager/RenderManager.h"

#include <algorithm>

namespace Ulvo {

bool PassTargetScope::begin(IDirect3DDevice9* device, IDirect3DSurface9* colour, IDirect3DSurface9* depth, UINT width,
                            UINT height)
{
    // A second begin without end first restores and releases what the earlier begin saved, instead
    // of overwriting those pointers.
    end();
    if (!device || !colour)
        return false;
    m_device = device;
    // GetRenderTarget and GetDepthStencilSurface add a reference to each surface they return; end
    // releases them.
    device->GetRenderTarget(0, &m_previousColour);
    device->GetDepthStencilSurface(&m_previousDepth);
    device->GetViewport(&m_previousViewport);
    device->SetRenderTarget(0, colour);
    device->SetDepthStencilSurface(depth);
    const D3DVIEWPORT9 viewport{0, 0, width, height, 0.0f, 1.0f};
    device->SetViewport(&viewport);
    // Inside a scene already (a read-back during a frame), the caller's scene is the one drawn in.
    m_ownScene = SUCCEEDED(device->BeginScene());
    return true;
}

void PassTargetScope::clearWhite() const
{
    if (m_device)
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFFFFFFFF, 1.0f, 0);
}

void PassTargetScope::end()
{
    if (!m_device)
        return;
    // EndScene runs only when begin's own BeginScene succeeded, so a scene the caller had open
    // stays open.
    if (m_ownScene)
        m_device->EndScene();
    m_ownScene = false;
    // The saved surfaces are bound again before our references are released, so the device holds
    // them the moment ours go.
    m_device->SetRenderTarget(0, m_previousColour);
    m_device->SetDepthStencilSurface(m_previousDepth);
    m_device->SetViewport(&m_previousViewport);
    if (m_previousColour)
        m_previousColour->Release();
    if (m_previousDepth)
        m_previousDepth->Release();
    m_previousColour = nullptr;
    m_previousDepth = nullptr;
    // A null device marks the scope as not begun, which makes the destructor's second end do
    // nothing.
    m_device = nullptr;
}

namespace PassTargets {

RenderTargetPool* poolOf(RenderManager* manager)
{
    return manager ? &manager->getTargetPool() : nullptr;
}

RenderTargetHandle colour(RenderManager* manager, const std::wstring& name, UINT width, UINT height, D3DFORMAT format)
{
    RenderTargetPool* pool = poolOf(manager);
    // A zero edge returns null without asking the pool.
    if (!pool || width == 0 || height == 0)
        return nullptr;
    return pool->acquire(RenderTargetKey{name, width, height, format, RenderTargetKind::Texture});
}

RenderTargetHandle depth(RenderManager* manager, UINT width, UINT height)
{
    RenderTargetPool* pool = poolOf(manager);
    if (!pool || width == 0 || height == 0)
        return nullptr;
    // With stencil: a pass may clear it (CLEAR STENCIL), and a clear of stencil on a buffer without
    // one fails whole, leaving colour and depth uncleared.
    return pool->acquire(
        RenderTargetKey{L"RenderPass.Depth", width, height, D3DFMT_D24S8, RenderTargetKind::DepthStencil});
}

bool made(const RenderTargetHandle& a, const RenderTargetHandle& b, const RenderTargetHandle& c,
          const RenderTargetHandle& d)
{
    // The first handle must be present and created; b, c and d count only when present, so made(x)
    // with a created x is true.
    if (!a || !a->isCreated())
        return false;
    for (const RenderTargetHandle* other : {&b, &c, &d}) {
        if (*other && !(*other)->isCreated())
            return false;
    }
    return true;
}

bool deviceCanMake()
{
    return D3DInterface::getInstance()->getDevice() != nullptr;
}

unsigned qualityFromWord(const std::wstring& word)
{
    if (word == L"HIGH")
        return 3;
    if (word == L"MEDIUM")
        return 2;
    if (word == L"NONE")
        return 0;
    // Any other word, including an empty one, gives 1.
    return 1;
}

unsigned stepDown(unsigned quality)
{
    // 0 stays 0, and values above 3 come back unchanged.
    return quality >= 1 && quality <= 3 ? quality - 1 : quality;
}

unsigned powerOfTwoAtLeast(unsigned value)
{
    unsigned size = 1;
    // The loop stops at 2^31 so the shift never wraps to 0: 600 gives 1024, 0 and 1 give 1,
    // anything above 2^31 gives 2^31.
    while (size < value && size < 0x80000000u)
        size <<= 1;
    return size;
}

unsigned screenTextureSize(unsigned quality, const RECT& screen, const wchar_t* caller)
{
    if (quality == 0)
        return 0;
    // Negative extents from an inverted rectangle are clamped to 0 before the cast to unsigned.
    unsigned largest =
        static_cast<unsigned>(std::max<LONG>(0, std::max(screen.right - screen.left, screen.bottom - screen.top)));
    if (largest == 0) {
        // A screen of no size (before the window exists) would give a texture of no size.
        mainLogger().log(50, LOG_TYPE_WARNING,
                         std::wstring(L" ") + caller + L": the screen has no size, targets are sized for 1024\n");
        largest = 1024;
    }
    unsigned size = largest;
    if (quality == 1)
        size = largest / 4;
    else if (quality == 2)
        size = largest / 2;
    // For a 1920 by 1080 screen: quality 1 gives 480 and then 512, quality 2 gives 960 and then
    // 1024, quality 3 gives 2048. The max keeps a tiny screen at quality 1 (3 / 4 = 0) at 1.
    return powerOfTwoAtLeast(std::max(1u, size));
}

unsigned screenTextureSize(unsigned quality, const wchar_t* caller)
{
    // The rectangle starts zeroed, so one left unwritten counts as a screen of no size.
    RECT screen{};
    D3DInterface::getInstance()->getScreenRect(&screen);
    return screenTextureSize(quality, screen, caller);
}

unsigned shadowMapSize(unsigned quality)
{
    switch (quality) {
    case 0:
        return 0;
    case 2:
        return 2048;
    case 3:
        return 4096;
    default:
        // Covers quality 1 and any value above 3.
        return 1024;
    }
}

unsigned largestSide()
{
    constexpr unsigned kWithoutDevice = 8192;
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();
    D3DCAPS9 caps{};
    // Caps that report a zero side are treated like a missing device.
    if (!device || FAILED(device->GetDeviceCaps(&caps)) || caps.MaxTextureWidth == 0 || caps.MaxTextureHeight == 0)
        return kWithoutDevice;
    return static_cast<unsigned>(std::min(caps.MaxTextureWidth, caps.MaxTextureHeight));
}

uint64_t targetWithDepthBytes(uint64_t width, uint64_t height)
{
    // Four bytes of colour plus four of depth per pixel: 1024 by 1024 gives 8388608 bytes.
    return 2 * width * height * 4;
}

D3DXPLANE clipPlane(const D3DXPLANE& plane, const D3DXMATRIX& inverseViewProjection)
{
    D3DXMATRIX transposed;
    // D3DXPlaneTransform takes the inverse transpose of the point matrix, so the transpose of the
    // inverse view-projection moves the plane by the view-projection itself.
    D3DXMatrixTranspose(&transposed, &inverseViewProjection);
    D3DXPLANE clip;
    D3DXPlaneTransform(&clip, &plane, &transposed);
    return clip;
}

void logFailed(const wchar_t* function, int line, const wchar_t* call)
{
    mainLogger().log(100, LOG_TYPE_ERROR,
                     std::wstring(L" ") + function + L" Line: " + std::to_wstring(line) + L" " + call + L" failed!\n");
}

} // namespace PassTargets

} // namespace Ulvo
