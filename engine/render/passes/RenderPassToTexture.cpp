/*
 * Renders the pass's objects off-screen into a colour target with its own depth buffer, both taken
 * from the render manager's pool and sized once at construction. The targets exist only while the
 * pass is switched on: onActivate and setSceneGraph create them, while deactivation and the
 * destructor release them. render draws only when both are made and the frame budget allows,
 * ending and restarting the device's scene around the draw.
 */
#include "render/passes/RenderPassToTexture.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "render/ScopedPerfEvent.h"

#include <algorithm>
#include <array>

namespace Ulvo {

RenderPassToTexture::RenderPassToTexture(XMLNode* node, RenderManager* renderManager) : RenderPass(node, renderManager)
{
    std::array<int, 2> sizes{};
    // readInts returns how many values it found. One value makes a square, e.g. SIZE_TEXTURE 256
    // gives 256 × 256, and two give width and height, e.g. 256 128.
    const unsigned count = node ? node->readInts(L"SIZE_TEXTURE", sizes) : 0;
    if (count >= 1)
        m_sizeX = m_sizeY = sizes[0];
    if (count >= 2)
        m_sizeY = sizes[1];
    // A zero or negative side makes both fall back to 512 × 512.
    if (m_sizeX <= 0 || m_sizeY <= 0) {
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L" Ulvo::RenderPassToTexture: \"" + getName() + L"\" has SIZE_TEXTURE " +
                             std::to_wstring(m_sizeX) + L" " + std::to_wstring(m_sizeY) + L"; it draws 512 x 512\n");
        m_sizeX = m_sizeY = 512;
    }
    // A side past the device's largest would reach the driver as billions of pixels.
    const int largest = static_cast<int>(PassTargets::largestSide());
    // Each side is cut to the device's largest on its own; e.g. 16384 × 256 on a device with 8192
    // becomes 8192 × 256.
    if (m_sizeX > largest || m_sizeY > largest) {
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L" Ulvo::RenderPassToTexture: \"" + getName() + L"\" has SIZE_TEXTURE " +
                             std::to_wstring(m_sizeX) + L" " + std::to_wstring(m_sizeY) +
                             L", larger than the device's largest texture; it draws " +
                             std::to_wstring(std::min(m_sizeX, largest)) + L" x " +
                             std::to_wstring(std::min(m_sizeY, largest)) + L"\n");
        m_sizeX = std::min(m_sizeX, largest);
        m_sizeY = std::min(m_sizeY, largest);
    }
}

uint64_t RenderPassToTexture::targetBytes() const
{
    return PassTargets::targetWithDepthBytes(static_cast<uint64_t>(m_sizeX), static_cast<uint64_t>(m_sizeY));
}

RenderPassToTexture::~RenderPassToTexture()
{
    releaseRenderToTexture();
}

void RenderPassToTexture::setSceneGraph(SceneGraph* sceneGraph)
{
    m_sceneGraph = sceneGraph;
    createRenderToTexture();
}

void RenderPassToTexture::onActivate(const bool& active)
{
    if (active)
        createRenderToTexture();
    else
        releaseRenderToTexture();
}

void RenderPassToTexture::createRenderToTexture()
{
    if (m_created || m_activations == 0)
        return;
    // Before any device, handles are accepted unmade; with a device they must be made at once.
    const bool later = !PassTargets::deviceCanMake();
    const UINT width = static_cast<UINT>(m_sizeX), height = static_cast<UINT>(m_sizeY);
    m_texture = PassTargets::colour(m_renderManager, getName() + L".Texture", width, height, D3DFMT_A8R8G8B8);
    if (!m_texture || (!later && !PassTargets::made(m_texture))) {
        PassTargets::logFailed(L"Ulvo::RenderPassToTexture::createRenderToTexture", 3530,
                               L"d3d.getDevice()->CreateTexture(size_x,size_y,0,D3DUSAGE_AUTOGENMIPMAP "
                               L"|D3DUSAGE_RENDERTARGET,D3DFMT_A8R8G8B8,D3DPOOL_DEFAULT,&m_Texture,NULL)");
        // Either failure releases both targets, leaving m_created false so render returns early.
        releaseRenderToTexture();
        return;
    }
    m_depth = PassTargets::depth(m_renderManager, width, height);
    if (!m_depth || (!later && !PassTargets::made(m_depth))) {
        PassTargets::logFailed(L"Ulvo::RenderPassToTexture::createRenderToTexture", 3533,
                               L"D3DXCreateRenderToSurface(d3d,size_x,size_y, D3DFMT_A8R8G8B8 "
                               L",true,D3DFMT_D24X8,&m_render2surface)");
        releaseRenderToTexture();
        return;
    }
    m_created = true;
}

void RenderPassToTexture::releaseRenderToTexture()
{
    m_created = false;
    m_texture.reset();
    m_depth.reset();
}

void RenderPassToTexture::render(Camera* camera)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (!m_created || m_activations == 0 || !m_sceneGraph || !device || !PassTargets::made(m_texture, m_depth))
        return;
    // Budget −1 draws every frame. Otherwise each draw spends one, and at 0 the texture keeps its
    // last picture; e.g. budget 2 draws two frames and then stops.
    if (m_frameBudget != -1) {
        if (m_frameBudget == 0)
            return;
        --m_frameBudget;
    }
    // The pass's own camera is used only when enabled and set; otherwise the frame's camera is
    // used.
    Camera* view = m_useOwnCamera && m_ownCamera ? m_ownCamera : camera;
    if (!view)
        return;
    ScopedPerfEvent event(L"RenderPassToTexture::render");
    // The off-screen draw sits between the frame's EndScene and BeginScene.
    device->EndScene();
    {
        PassTargetScope target;
        if (target.begin(device, m_texture->getSurface(), m_depth->getSurface(), static_cast<UINT>(m_sizeX),
                         static_cast<UINT>(m_sizeY))) {
            target.clearWhite();
            RenderPass::render(view);
        }
    }
    device->BeginScene();
}

} // namespace Ulvo
