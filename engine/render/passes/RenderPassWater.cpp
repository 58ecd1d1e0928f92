/*
 * Draws planar mirrors and water from pictures rendered off-screen each frame. RenderPassMirror
 * holds what both share: screen-sized targets and a depth buffer from the pool, a quality that
 * sizes them and steps down on failure, and the projective texture matrix. It also provides
 * renderMirrored, which draws an inner pass from the camera reflected in a plane, limited to the
 * part of the picture the surface can show. RenderPassWater adds refraction and water-depth
 * pictures drawn below the surface; RenderPassReflection uses the mirror alone.
 */
#include "render/passes/RenderPassWater.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/xml/XMLNode.h"
#include "graphics/effects/Effect.h"
#include "render/ScopedPerfEvent.h"
#include "render/cameras/Camera.h"
#include "render/manager/RenderManager.h"
#include "render/passes/MirrorSurfaces.h"
#include "render/scenegraph/RenderObjekt.h"
#include "render/scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace Ulvo {

namespace {

constexpr float kBiasOffset = 0.50048828125f;
// The surfaces read their mirrored picture where they lie on the screen, moved by their ripples
// by up to 0.01 of the picture per unit of wave height (0.02 in -1..1 device coordinates), and
// filtered over a texel more: objects whose mirror image stays farther from the surface's rectangle
// on the screen cannot show in it. Never less than a quarter of the screen's half.
constexpr float kMirrorMarginMin = 0.25f;
constexpr float kRippleReachPerWave = 0.02f;

float mirrorMargin(const RenderObjekt& surface, uint32_t texSize)
{
    // Only water surfaces have waves; anything else gets its margin from the texel term alone.
    const auto* water = dynamic_cast<const WaterSurface*>(&surface);
    const float wave = water ? water->getLargestWave() : 0.0f;
    if (!std::isfinite(wave))
        return 2.0f; // the whole screen
    // One texel in device units; the max guards against a size of 0.
    const float texel = 2.0f / static_cast<float>(std::max(texSize, 1u));
    // Example at a 512 texture: wave 5 gives 0.02 × 5 + 2 × (2/512) ≈ 0.108, raised to 0.25, while
    // wave 20 gives ≈ 0.408.
    return std::max(kMirrorMarginMin, kRippleReachPerWave * wave + 2.0f * texel);
}

const wchar_t* const kWaterCreate = L"Ulvo::RenderPassWater::createRenderToTexture";
const wchar_t* const kReflectionCreate = L"Ulvo::RenderPassReflection::createRenderToTexture";

} // namespace

// ------------------------------------------------------------------ shared

RenderPassMirror::RenderPassMirror(XMLNode* node, RenderManager* renderManager) : RenderPass(node, renderManager)
{
    m_quality = 0;
    std::wstring word;
    if (node && node->readString(L"QUALITY", word))
        m_quality = PassTargets::qualityFromWord(word);
    // Scaling by 0.5 and offsetting by 0.5 maps device coordinates −1..1 to texture 0..1;
    // projectTexture later replaces the x and y offsets.
    D3DXMatrixScaling(&m_bias, 0.5f, 0.5f, 0.5f);
    m_bias._41 = 0.5f;
    m_bias._42 = 0.5f;
    m_bias._43 = 0.5f;
    m_bias._44 = 1.0f;
    D3DXMatrixIdentity(&m_texProj);
    if (renderManager)
        renderManager->getSettings().changed.connect(this, &RenderPassMirror::onSettingChanged);
}

uint64_t RenderPassMirror::screenTargetBytes(unsigned targets)
{
    RECT screen{};
    D3DInterface::getInstance()->getScreenRect(&screen);
    // Before the window exists the targets are counted for a screen of 1024.
    if (screen.right <= screen.left || screen.bottom <= screen.top)
        screen = RECT{0, 0, 1024, 1024};
    // Counted at quality 3 whatever the current quality, at 4 bytes per texel; e.g. two targets of
    // side 1024 give 2 × 1024 × 1024 × 4 = 8388608 bytes.
    const uint64_t side = PassTargets::screenTextureSize(3, screen, L"Ulvo::RenderPassMirror");
    return uint64_t(targets) * side * side * 4;
}

void RenderPassMirror::setSceneGraph(SceneGraph* sceneGraph)
{
    m_sceneGraph = sceneGraph;
    createRenderToTexture();
    // Inner passes query the same scene graph for the objects they mirror.
    for (RenderPass* inner : innerPasses())
        inner->setSceneGraph(sceneGraph);
}

void RenderPassMirror::onActivate(const bool& active)
{
    // Inner passes count activations in step with this pass.
    for (RenderPass* inner : innerPasses()) {
        if (active)
            inner->addRef();
        else
            inner->release();
    }
    if (active)
        createRenderToTexture();
    else
        releaseRenderToTexture();
}

void RenderPassMirror::createRenderToTexture()
{
    if (m_created || m_activations == 0)
        return;
    // Quality none counts as created with no targets, and surfaces are then composed without
    // mirrored pictures.
    if (m_quality == 0) {
        m_created = true;
        return;
    }
    m_texSize = PassTargets::screenTextureSize(m_quality, getName().c_str());
    m_created = makeTargets();
    // On failure everything is released and setQuality retries one step lower, calling back here
    // until creation succeeds or stepDown returns the same quality.
    if (!m_created) {
        releaseRenderToTexture();
        const unsigned lower = PassTargets::stepDown(m_quality);
        if (lower != m_quality)
            setQuality(lower);
    }
}

void RenderPassMirror::releaseRenderToTexture()
{
    m_created = false;
    // Subclass targets are dropped first, then the two shared ones.
    dropTargets();
    m_reflection.reset();
    m_depthBuffer.reset();
}

void RenderPassMirror::setQuality(unsigned quality)
{
    if (quality == m_quality)
        return;
    m_quality = quality;
    releaseRenderToTexture();
    createRenderToTexture();
}

void RenderPassMirror::onSettingChanged(RenderSetting kind, uint32_t, uint32_t value)
{
    // Only WaterQuality values 0..3 change the quality.
    if (kind == RenderSetting::WaterQuality && value <= 3)
        setQuality(value);
}

RenderTargetHandle RenderPassMirror::makeColour(const wchar_t* suffix, const wchar_t* function, int line,
                                                const wchar_t* call)
{
    RenderTargetHandle target =
        PassTargets::colour(m_renderManager, getName() + suffix, m_texSize, m_texSize, D3DFMT_X8R8G8B8);
    // Accepted when made, or when the handle exists before any device.
    if (PassTargets::made(target) || (target && !PassTargets::deviceCanMake()))
        return target;
    PassTargets::logFailed(function, line, call);
    // Null after a logged failure; makeTargets stops at the first null.
    return nullptr;
}

bool RenderPassMirror::makeDepth(const wchar_t* function, int line, const wchar_t* call)
{
    m_depthBuffer = PassTargets::depth(m_renderManager, m_texSize, m_texSize);
    if (PassTargets::made(m_depthBuffer) || (m_depthBuffer && !PassTargets::deviceCanMake()))
        return true;
    PassTargets::logFailed(function, line, call);
    // On failure no depth buffer is kept.
    m_depthBuffer.reset();
    return false;
}

void RenderPassMirror::projectTexture(const D3DXMATRIX& world, Camera* camera)
{
    m_bias._41 = kBiasOffset;
    m_bias._42 = kBiasOffset;
    // Surface world × camera view-projection × bias maps a point on the surface to where it lands
    // in the screen-sized picture, as texture coordinates.
    m_texProj = world * camera->getViewProjectionMatrix() * m_bias;
}

void RenderPassMirror::renderMirrored(Camera* camera, const D3DXPLANE& plane, RenderPass& inner, RenderObjekt& surface)
{
    // The mirrored camera sees the mirror image where the camera sees the surface: the same
    // rectangle of device coordinates.
    PassCulling culling{true, true, plane};
    // screenRectOf reports whether a rectangle was found; without one the picture is drawn whole,
    // with no scissor.
    culling.byScreen = screenRectOf(surface.getBoundingBox(), camera->getViewProjectionMatrix(), culling.screen);
    const float margin = mirrorMargin(surface, m_texSize);
    // Example: the rectangle (−0.2, −0.5, 0.3, 0.1) with margin 0.25 widens to (−0.45, −0.75,
    // 0.55, 0.35).
    culling.screen += D3DXVECTOR4(-margin, -margin, margin, margin);
    IDirect3DDevice9* device = m_d3d->getDevice();
    // The clone is reflected in place and released at the end of this method.
    Camera* mirrored = camera->clone();
    mirrored->reflect(plane);
    // Only that rectangle of the picture is read: whatever culls by the camera (the scene graph,
    // the terrain's blocks, the forest's cells) keeps only what can land in it, and nothing is
    // drawn outside it.
    RECT scissor{0, 0, static_cast<LONG>(m_texSize), static_cast<LONG>(m_texSize)};
    if (culling.byScreen) {
        mirrored->setCullingWindow(culling.screen);
        const D3DXVECTOR4& window = mirrored->getCullingWindow();
        const float half = 0.5f * static_cast<float>(m_texSize);
        // Device x of −1..1 maps to 0..texSize pixels, and y is flipped because pixel rows run
        // down. With the window above at 512: left floor(0.55·256) = 140, right ceil(1.55·256) =
        // 397, top floor(0.65·256) = 166, bottom ceil(1.75·256) = 448.
        scissor.left = static_cast<LONG>(std::floor((window.x + 1.0f) * half));
        scissor.right = static_cast<LONG>(std::ceil((window.z + 1.0f) * half));
        scissor.top = static_cast<LONG>(std::floor((1.0f - window.w) * half));
        scissor.bottom = static_cast<LONG>(std::ceil((1.0f - window.y) * half));
    }
    // The scene is ended here and left ended; each caller begins it again after this returns.
    device->EndScene();
    {
        ScopedPerfEvent event(L"RenderPassWater::Reflections", 0xFF00FF00);
        PassTargetScope target;
        // The mirrored picture is drawn only when both targets are made and bound.
        if (PassTargets::made(m_reflection, m_depthBuffer) &&
            target.begin(device, m_reflection->getSurface(), m_depthBuffer->getSurface(), m_texSize, m_texSize)) {
            target.clearWhite();
            device->SetScissorRect(&scissor);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, culling.byScreen);
            // The mirror plane, in the mirrored camera's clip space, clips geometry so that only
            // one side of the plane reaches the picture.
            const D3DXPLANE clip = PassTargets::clipPlane(plane, mirrored->getViewProjectionInverseMatrix());
            device->SetClipPlane(0, clip);
            device->SetRenderState(D3DRS_CLIPPING, TRUE);
            device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
            // Reflection reverses triangle winding, so the cull mode is flipped for the draw and
            // flipped back after.
            m_d3d->flipCullMode();
            const D3DXVECTOR3 eye = mirrored->getEyePosition();
            // The inner pass culls with the mirror plane and the widened screen rectangle built
            // above.
            inner.setCulling(culling);
            inner.setParams(RenderPassParams(nullptr, &eye, true, true));
            inner.render(mirrored);
            m_d3d->flipCullMode();
            device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
        }
    }
    // Releases the reflected clone made at the start.
    mirrored->Release();
}

// ------------------------------------------------------------------ water

RenderPassWater::RenderPassWater(XMLNode* node, RenderManager* renderManager)
    : RenderPassMirror(node, renderManager)
    , m_reflectionPass(L"", T_DIFFUSE, 0, renderManager)
    , m_refractionPass(L"", T_DIFFUSE, 0, renderManager)
    , m_depthPass(L"", T_DEPTH_WATER, 0, renderManager)
{
    m_technique = T_DIFFUSE;
    m_reflectionPass.setPassNames({getName(), L"REFLECTION"});
    m_refractionPass.setPassNames({getName(), L"REFRACTION"});
    m_depthPass.setPassNames({getName(), L"DEPTH"});
    m_passNames = {getName(), L"WATER"};
    effectChanged.connect(this, &RenderPassWater::onEffectChanged);
    // Changes to both this pass's and the depth pass's effects arrive at onEffectChanged, which
    // tells them apart by pass.
    m_depthPass.effectChanged.connect(this, &RenderPassWater::onEffectChanged);
}

RenderPassWater::~RenderPassWater()
{
    releaseRenderToTexture();
}

std::vector<RenderPass*> RenderPassWater::innerPasses()
{
    // The three inner passes that activation and the scene graph are handed on to.
    return {&m_reflectionPass, &m_refractionPass, &m_depthPass};
}

bool RenderPassWater::makeTargets()
{
    // Made in the order reflection, refraction, depth picture, depth buffer; the first failure
    // returns false, and createRenderToTexture releases whatever was made.
    m_reflection = makeColour(L".Reflection", kWaterCreate, 2515,
                              L"d3d.getDevice()->CreateTexture(texSize,texSize,0,D3DUSAGE_AUTOGENMIPMAP "
                              L"|D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8 ,D3DPOOL_DEFAULT,&m_reflectionTexture,NULL)");
    if (!m_reflection)
        return false;
    m_refraction = makeColour(L".Refraction", kWaterCreate, 2520,
                              L"d3d.getDevice()->CreateTexture(texSize,texSize,0,D3DUSAGE_AUTOGENMIPMAP "
                              L"|D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8 ,D3DPOOL_DEFAULT,&m_refractionTexture,NULL)");
    if (!m_refraction)
        return false;
    m_depth = makeColour(L".Depth", kWaterCreate, 2525,
                         L"d3d.getDevice()->CreateTexture(texSize,texSize,0,D3DUSAGE_AUTOGENMIPMAP "
                         L"|D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8 ,D3DPOOL_DEFAULT,&m_depthTexture,NULL)");
    if (!m_depth)
        return false;
    return makeDepth(kWaterCreate, 2530,
                     L"D3DXCreateRenderToSurface(d3d,texSize,texSize, D3DFMT_X8R8G8B8 "
                     L",true,D3DFMT_D24X8,&m_render2surface)");
}

void RenderPassWater::dropTargets()
{
    // Only the water's own pictures; the base drops the reflection and the depth buffer.
    m_refraction.reset();
    m_depth.reset();
}

void RenderPassWater::onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous)
{
    if (&pass == &m_depthPass) {
        if (!effect || !effect->getEffect())
            return;
        ID3DXEffect* fx = effect->getEffect();
        // The depth effect gets the current surface's height and refraction depth and the camera
        // that render last set; before any render, no camera position is set.
        fx->SetFloat("g_fWaterHeight", m_waterHeight);
        fx->SetFloat("g_MaxWaterRefracDepth", m_maxRefractDepth);
        if (m_currentCamera) {
            const D3DXVECTOR3 eye = m_currentCamera->getEyePosition();
            fx->SetValue("g_CameraPos", &eye, sizeof(eye));
        }
        return;
    }
    if (&pass != this)
        return;
    auto texture = [](const RenderTargetHandle& target) -> IDirect3DBaseTexture9* {
        return target ? target->getBaseTexture() : nullptr;
    };
    // Every effect the pass leaves behind lets go of the targets, so none keeps them alive through
    // a device reset or after the pass is gone.
    if (previous && previous != effect && previous->getEffect()) {
        ID3DXEffect* fx = previous->getEffect();
        fx->SetTexture("g_ReflectionMap", nullptr);
        fx->SetTexture("g_RefractionMap", nullptr);
        fx->SetTexture("g_DepthMap", nullptr);
    }
    // The new effect gets the current projective matrix and the three pictures, with null for any
    // missing target.
    if (effect && effect->getEffect()) {
        ID3DXEffect* fx = effect->getEffect();
        fx->SetMatrix("g_TexProj", &m_texProj);
        fx->SetTexture("g_ReflectionMap", texture(m_reflection));
        fx->SetTexture("g_RefractionMap", texture(m_refraction));
        fx->SetTexture("g_DepthMap", texture(m_depth));
    }
}

void RenderPassWater::drawBelow(Camera* camera, const RenderTargetHandle& into, RenderPass& inner,
                                const D3DXPLANE& clip, bool sort)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    PassTargetScope target;
    // Nothing is drawn if the target cannot be bound.
    if (!target.begin(device, into->getSurface(), m_depthBuffer->getSurface(), m_texSize, m_texSize))
        return;
    target.clearWhite();
    device->SetClipPlane(0, clip);
    device->SetRenderState(D3DRS_CLIPPING, TRUE);
    // Clip plane 0 stays enabled after this returns; render switches it off before composing.
    device->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    const D3DXVECTOR3 eye = camera->getEyePosition();
    inner.setParams(RenderPassParams(nullptr, &eye, sort, true));
    inner.render(camera);
}

void RenderPassWater::render(Camera* camera)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (m_activations == 0 || !m_sceneGraph || !device || !camera)
        return;
    ScopedPerfEvent event(L"RenderPassWater::render", 0xFFFF0000);
    std::vector<RenderObjekt*>& list = m_surfaces;
    list.clear();
    // Surfaces are the objects under the pass's name or WATER; m_surfaces is reused across frames.
    m_sceneGraph->GetRenderList(camera, list, &m_passNames, false);
    // Kept for onEffectChanged, which passes its eye position to the depth effect.
    m_currentCamera = camera;
    const D3DXVECTOR3 eye = camera->getEyePosition();
    for (RenderObjekt* object : list) {
        auto* water = dynamic_cast<WaterSurface*>(object);
        // A mirror that is also water is the reflection pass's.
        if (!water || dynamic_cast<ReflectingSurface*>(object))
            continue;
        // Height, refraction depth and texture matrix are set for each surface before its pictures
        // are drawn, so the effects read this surface's values.
        m_waterHeight = object->getPosition().y;
        m_maxRefractDepth = water->getMaxRefractDepth();
        projectTexture(water->getSurfaceWorldMatrix(), camera);
        // The mirrored and the under-water pictures are drawn outside the device's scene.
        const bool reflections = m_quality != 0 && m_created;
        if (reflections)
            renderMirrored(camera, water->getWaterPlane(), m_reflectionPass, *object);
        // Refraction and depth pictures need quality 2 or more and all three targets made.
        if (reflections && m_quality >= 2 && PassTargets::made(m_refraction, m_depth, m_depthBuffer)) {
            const D3DXPLANE below =
                PassTargets::clipPlane(water->getInversePlane(), camera->getViewProjectionInverseMatrix());
            // What lies wholly above the water is clipped away below it: not drawn at all.
            m_depthPass.setCulling(PassCulling{true, true, water->getInversePlane()});
            m_refractionPass.setCulling(PassCulling{true, true, water->getInversePlane()});
            {
                ScopedPerfEvent depth(L"RenderPassWater::Depth", 0xFF0000FF);
                // Depth is drawn unsorted and refraction sorted, both clipped below the water.
                drawBelow(camera, m_depth, m_depthPass, below, false);
            }
            ScopedPerfEvent refraction(L"RenderPassWater::Refraction", 0xFF00FFFF);
            drawBelow(camera, m_refraction, m_refractionPass, below, true);
        }
        // Only renderMirrored ended the scene; without reflections it was never ended.
        if (reflections)
            device->BeginScene();
        // Turns off any clip plane left on by renderMirrored or drawBelow before the surface is
        // composed.
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        ScopedPerfEvent compose(L"RenderPassWater::Compose", 0xFFFFFFFF);
        setParams(RenderPassParams(nullptr, &eye, false, true));
        RenderPass::render(camera);
    }
}

// ------------------------------------------------------------------ reflection

RenderPassReflection::RenderPassReflection(XMLNode* node, RenderManager* renderManager)
    : RenderPassMirror(node, renderManager), m_inner(L"", T_DIFFUSE, 0, renderManager)
{
    // Mirrored objects come from REFLECTION, and mirror surfaces from COMPOSE.
    m_inner.setPassNames({getName(), L"REFLECTION"});
    m_passNames = {getName(), L"COMPOSE"};
    effectChanged.connect(this, &RenderPassReflection::onEffectChanged);
}

RenderPassReflection::~RenderPassReflection()
{
    releaseRenderToTexture();
}

std::vector<RenderPass*> RenderPassReflection::innerPasses()
{
    return {&m_inner};
}

bool RenderPassReflection::makeTargets()
{
    // Only a reflection picture and the shared depth buffer are needed.
    m_reflection = makeColour(L".Reflection", kReflectionCreate, 2754,
                              L"d3d.getDevice()->CreateTexture(texSize,texSize,0,D3DUSAGE_AUTOGENMIPMAP "
                              L"|D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8 ,D3DPOOL_DEFAULT,&m_reflectionTexture,NULL)");
    if (!m_reflection)
        return false;
    return makeDepth(kReflectionCreate, 2759,
                     L"D3DXCreateRenderToSurface(d3d,texSize,texSize, D3DFMT_X8R8G8B8 "
                     L",true,D3DFMT_D24X8,&m_render2surface)");
}

// Nothing of its own to drop; the base releases both targets.
void RenderPassReflection::dropTargets() {}

void RenderPassReflection::onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous)
{
    if (&pass != this)
        return;
    if (previous && previous != effect && previous->getEffect())
        previous->getEffect()->SetTexture("g_ReflectionMap", nullptr);
    if (effect && effect->getEffect()) {
        effect->getEffect()->SetMatrix("g_TexProj", &m_texProj);
        effect->getEffect()->SetTexture("g_ReflectionMap", m_reflection ? m_reflection->getBaseTexture() : nullptr);
    }
}

void RenderPassReflection::render(Camera* camera)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (m_activations == 0 || !m_sceneGraph || !device || !camera)
        return;
    ScopedPerfEvent event(L"RenderPassReflection::render", 0xFFFF0000);
    std::vector<RenderObjekt*>& list = m_surfaces;
    list.clear();
    m_sceneGraph->GetRenderList(camera, list, &m_passNames, false);
    m_currentCamera = camera;
    const D3DXVECTOR3 eye = camera->getEyePosition();
    for (RenderObjekt* object : list) {
        auto* mirror = dynamic_cast<ReflectingSurface*>(object);
        // Only ReflectingSurface objects are drawn; other objects under COMPOSE are skipped.
        if (!mirror)
            continue;
        projectTexture(mirror->getSurfaceWorldMatrix(), camera);
        if (m_quality != 0 && m_created) {
            renderMirrored(camera, mirror->getReflectionPlane(), m_inner, *object);
            // renderMirrored ended the scene, so it is begun again before composing.
            device->BeginScene();
        }
        // Composed with sorting on, unlike the water pass.
        setParams(RenderPassParams(nullptr, &eye, true, true));
        RenderPass::render(camera);
    }
}

} // namespace Ulvo
