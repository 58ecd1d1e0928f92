// The deferred frame: clear, G-buffer, the lights added into the light target with their shadow
// maps, emissive, light post effects and compose.
#include "devices/d3d/D3DInterface.h"
#include "foundation/helpers/Release.h"
#include "graphics/effects/Effect.h"
#include "graphics/effects/EffectPasses.h"
#include "graphics/meshes/Mesh.h"
#include "lighting/deferred/DeferredLight.h"
#include "lighting/deferred/DeferredRenderer.h"
#include "lighting/posteffects/PostEffectRenderer.h"
#include "render/ScopedMeasure.h"
#include "render/ScopedPerfEvent.h"
#include "render/cameras/Camera.h"
#include "render/cameras/LookAtCamera.h"
#include "render/manager/HDRStage.h"
#include "render/manager/RenderManager.h"
#include "render/passes/PassTargets.h"
#include "render/passes/RenderPass.h"
#include "render/passes/RenderPassCubeMap.h"
#include "render/passes/RenderPassShadow.h"

#include <cstdio>
#include <cwchar>

namespace Ulvo {

namespace {

// Renders one deferred-shading frame into a result target. `render` runs the stages in a fixed
// order: clear, G-buffer fill, lights accumulated additively into the light target, emissive,
// light post effects, then compose. Additive blending is switched on by a captured state block at
// the end of the G-buffer stage and restored before post effects. Each shadow-map render restores
// that block, draws its shadow, then captures it again. `m_camera` and `m_preparedLightTypes` hold
// per-frame state that the light methods share, and `compose` clears the camera when the frame
// ends. Shadow targets are cached by edge size, and maps for non-dynamic shadows are stored on the
// light for reuse. The quad vertex format is a pretransformed position with two texture coordinate
// sets, which is 16 + 16 = 32 bytes per vertex.
constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_TEX2;
const wchar_t* const kShadowTargetName = L"Deferred.Shadow";
const wchar_t* const kCubeShadowName = L"Deferred.ShadowCube";
const char* const kBatchTechnique = "Pointlight_Instanced";
const char* const kRectTechnique = "Pointlight_Rects";

// Lets every caller treat a missing effect slot and an effect without a D3DX object the same way,
// as null.
ID3DXEffect* fxOf(Effect* effect)
{
    return effect ? effect->getEffect() : nullptr;
}

} // namespace

void DeferredRenderer::render(Camera& camera)
{
    // Nothing is drawn until the buffers exist and a device is present, so the stage methods below
    // assume a valid device.
    if (!m_buffersCreated || !m_d3d || !m_d3d->getDevice())
        return;
    ScopedMeasure frame(L"DeferredRenderer");
    {
        ScopedMeasure step(L"DeferredRenderer.ClearGBuffer");
        clearGBuffer();
    }
    {
        ScopedMeasure step(L"DeferredRenderer.CreateGBuffer");
        createGBuffer(camera);
    }
    {
        ScopedMeasure step(L"DeferredRenderer.RenderLights");
        // Batching is decided once per frame and needs three things: the option, a point effect,
        // and the instanced technique inside it.
        ID3DXEffect* point = fxOf(m_effects[EFFECT_POINT]);
        m_batchingPoints = m_batchPointLights && point && point->GetTechniqueByName(kBatchTechnique);
        // The batch is emptied before any light is visited, so lights collected in an earlier
        // frame are never drawn twice.
        m_pointBatch.clear();
        for (std::size_t i = 0; i < m_lights.size(); ++i)
            renderLight(m_lights[i]);
        // This runs after every light has been visited, so all batched point lights are drawn in
        // one go on top of the lights drawn one at a time.
        renderPointLightBatch();
        renderEmissive();
    }
    {
        ScopedMeasure step(L"DeferredRenderer.Post");
        // Blending must be restored before post effects so they run with the state captured before
        // lighting, not with additive blending.
        endLightBlending();
        renderLightPostEffects();
    }
    {
        ScopedMeasure step(L"DeferredRenderer.Compose");
        compose();
    }
}

void DeferredRenderer::drawQuad()
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    // A stride of 32 matches `kQuadFVF`: four floats of position plus two float2 texture sets. A
    // triangle strip of 2 primitives uses 4 vertices.
    device->SetStreamSource(0, m_quadBuffer, 0, 32);
    device->SetFVF(kQuadFVF);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void DeferredRenderer::runQuadEffect(ID3DXEffect* effect)
{
    // Draws the quad once in each pass of whatever technique the caller has already set.
    runEffectPasses(effect, [this] { drawQuad(); });
}

bool DeferredRenderer::beginGBufferTargets(PassTargetScope& target)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    // The scope binds target 0 with the shared depth-stencil at full size. If that fails, no extra
    // targets are bound and the caller skips its work.
    if (!target.begin(device, surfaceOf(m_gBuffer[COLOUR]), surfaceOf(m_depthStencil), m_width, m_height))
        return false;
    // Targets 1 up to `GBUFFER_COUNT`-1 are added as extra render targets, so one draw writes the
    // whole G-buffer.
    for (DWORD i = 1; i < GBUFFER_COUNT; ++i)
        device->SetRenderTarget(i, surfaceOf(m_gBuffer[i]));
    return true;
}

void DeferredRenderer::endGBufferTargets()
{
    // Only slots 1 and up are unbound here. Slot 0 belongs to the `PassTargetScope` that bound it.
    for (DWORD i = 1; i < GBUFFER_COUNT; ++i)
        m_d3d->getDevice()->SetRenderTarget(i, nullptr);
}

void DeferredRenderer::clearGBuffer()
{
    ID3DXEffect* effect = fxOf(m_effects[EFFECT_CLEAR]);
    // Without a clear effect this returns early, and the light target is not cleared either.
    if (!effect)
        return;
    ScopedPerfEvent event(L"clear deferred");
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (m_mrtSupported) {
        PassTargetScope target;
        if (beginGBufferTargets(target)) {
            // The device clear resets colour and depth. The quad that follows writes the effect's
            // own clear values into all bound targets at once.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
            effect->SetTechnique("Technique_3Rts");
            runQuadEffect(effect);
            endGBufferTargets();
        }
    }
    // The light target is cleared whether or not multiple render targets are supported, because
    // every light adds into it.
    PassTargetScope light;
    if (light.begin(device, surfaceOf(m_light), nullptr, m_width, m_height))
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
}

void DeferredRenderer::createGBuffer(Camera& camera)
{
    ScopedPerfEvent event(L"create deferred");
    // Without multiple-render-target support or a G-buffer pass, the G-buffer keeps whatever the
    // clear left there.
    if (m_gBufferPass && m_mrtSupported) {
        PassTargetScope target;
        if (beginGBufferTargets(target)) {
            m_gBufferPass->setParams(RenderPassParams(nullptr, nullptr, true, false));
            m_gBufferPass->render(&camera);
            endGBufferTargets();
        }
    }
    // The camera is published only now. The light, emissive and post methods return early while it
    // is null.
    m_camera = &camera;
    // Resetting the mask makes `prepareShaders` upload camera and G-buffer parameters again, once
    // per light type in this frame.
    m_preparedLightTypes = 0;
    beginLightBlending();
}

void DeferredRenderer::beginLightBlending()
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Any block left from before is released first, so only one captured state exists at a time.
    releaseAndNull(m_stateBlock);
    // The full device state is captured before the blend changes below, so `endLightBlending` can
    // put every state back.
    device->CreateStateBlock(D3DSBT_ALL, &m_stateBlock);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // With ONE/ONE addition, light contributions sum. A pixel lit 0.3 by one light and 0.5 by
    // another ends at 0.8.
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
}

void DeferredRenderer::endLightBlending()
{
    // Safe to call twice in a row, as `render` and `compose` both do: the second call finds no
    // block and does nothing.
    if (!m_stateBlock)
        return;
    m_stateBlock->Apply();
    releaseAndNull(m_stateBlock);
}

void DeferredRenderer::renderLight(DeferredLight* light)
{
    if (!light)
        return;
    // A name formatted per light costs more than the rest of a batched light's work on this
    // thread: only while a tool shows the events.
    wchar_t name[160] = L"renderLight";
    // The default name is used when no tool shows events, so the per-light format cost is skipped.
    if (perfEventsShown())
        std::swprintf(name, 160, L"renderLight %ls", light->getName().c_str());
    ScopedPerfEvent event(name);
    switch (light->getType()) {
    case LIGHT_POINT:
        renderPointLight(light);
        break;
    case LIGHT_DIR:
        renderDirectionalLight(light);
        break;
    case LIGHT_SPOT:
        renderSpotLight(light);
        break;
    // A combination draws each child through this same method. Nested combinations recurse, and
    // each child goes through its own culling and batching.
    case LIGHT_COMBINATION:
        for (unsigned i = 0; i < light->getChildCount(); ++i)
            renderLight(light->getChildLight(i));
        break;
    // Unknown light types are skipped silently.
    default:
        break;
    }
}

// Uploads camera and G-buffer parameters at most once per light type per frame. `bits` holds the
// types to prepare, and each type value is used as a bit in both `bits` and
// `m_preparedLightTypes`. For example, a second `prepareShaders(LIGHT_POINT)` in the same frame
// finds the bit set and does nothing.
void DeferredRenderer::prepareShaders(uint32_t bits)
{
    const D3DXVECTOR3 eye = m_camera->getEyePosition();
    IDirect3DTexture9* maps[GBUFFER_COUNT] = {};
    getBufferTextures(maps);
    struct Kind {
        uint32_t bit;
        const wchar_t* event;
        EffectSlot slot;
    };
    for (const Kind& kind : {Kind{LIGHT_POINT, L"prepareShaders POINTLIGHT", EFFECT_POINT},
                             Kind{LIGHT_SPOT, L"prepareShaders SPOTLIGHT", EFFECT_SPOT},
                             Kind{LIGHT_DIR, L"prepareShaders DIRECTIONAL", EFFECT_DIRECTIONAL}}) {
        ID3DXEffect* effect = fxOf(m_effects[kind.slot]);
        // A type is skipped if it was not asked for, was already prepared, or has no effect. It
        // stays unmarked in that case, so a later call can still prepare it.
        if (!(bits & kind.bit) || (m_preparedLightTypes & kind.bit) || !effect)
            continue;
        ScopedPerfEvent event(kind.event);
        // 12 bytes is the three floats of the eye position.
        effect->SetValue("cameraPosition", &eye, 12);
        effect->SetMatrix("InvertViewProjection", &m_camera->getViewProjectionInverseMatrix());
        effect->SetTexture("colorMap", maps[COLOUR]);
        effect->SetTexture("normalMap", maps[NORMAL]);
        effect->SetTexture("depthMap", maps[DEPTH]);
        // Directional lights shade a full-screen quad, so they take the misc map and no view,
        // projection or half-pixel values. Point and spot lights draw volumes and need them.
        if (kind.bit == LIGHT_DIR) {
            effect->SetTexture("miscMap", maps[MISC]);
        } else {
            effect->SetMatrix("View", &m_camera->getViewMatrix());
            effect->SetMatrix("Projection", &m_camera->getProjectionMatrix());
            // 8 bytes is the two floats of `m_halfPixel`.
            effect->SetValue("halfPixel", &m_halfPixel, 8);
        }
        m_preparedLightTypes |= kind.bit;
    }
}

// Draws the light's sphere mesh into the light target with every pass of the effect's current
// technique.
void DeferredRenderer::drawLightVolume(ID3DXEffect* effect, const D3DXVECTOR3& position, float radius)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    PassTargetScope target;
    if (!target.begin(device, surfaceOf(m_light), nullptr, m_width, m_height))
        return;
    const D3DXVECTOR3 toEye = m_camera->getEyePosition() - position;
    // For example, an eye 12 units from a light of radius 10 is outside, and the cull mode is
    // flipped. At exactly 10 it counts as inside and nothing is flipped.
    const bool outside = D3DXVec3Length(&toEye) > radius;
    UINT passes = 0;
    // A failed `Begin` returns before the first flip, so the cull mode is never left flipped.
    if (FAILED(effect->Begin(&passes, 0)))
        return;
    if (outside)
        m_d3d->flipCullMode();
    ID3DXMesh* mesh = m_sphereMesh->getD3DXMesh();
    for (UINT i = 0; i < passes; ++i) {
        effect->BeginPass(i);
        // A null D3DX mesh still runs the passes, but draws nothing.
        for (int subset = 0; mesh && subset < m_sphereMesh->getSubsetCount(); ++subset)
            mesh->DrawSubset(static_cast<DWORD>(subset));
        effect->EndPass();
    }
    effect->End();
    if (outside)
        m_d3d->flipCullMode();
}

bool DeferredRenderer::lightShines(DeferredLight* light)
{
    // Distance-driven intensity is refreshed before the test, so a light faded to zero by distance
    // is skipped this frame.
    if (light->usesCameraDistance())
        light->updateCameraDistance(m_camera->getEyePosition());
    // Only an intensity of exactly zero is skipped. Negative values still draw.
    return light->getCurrentIntensity() != 0.0f;
}

void DeferredRenderer::selectLightTechnique(DeferredLight* light, ID3DXEffect* effect, const LightTechniques& names,
                                            ShadowMapMaker createShadowMap)
{
    // The technique chosen by the shadow state is the one drawn. A level whose map has no size
    // (the usual setting for shadows off) has nothing to sample: its shadow technique would
    // find every pixel in shadow.
    if (light->hasCurrentShadowMap()) {
        (this->*createShadowMap)(light, effect);
        effect->SetTechnique(m_blurLights && light->canUseSoftShadows() ? names.softShadows : names.shadows);
    } else {
        effect->SetTechnique(names.plain);
    }
}

void DeferredRenderer::renderVolumeLight(DeferredLight* light, EffectSlot slot, uint32_t type,
                                         const LightTechniques& names, ShadowMapMaker createShadowMap)
{
    // Shared path for point and spot lights: cull, then batch or draw a shaded sphere.
    ID3DXEffect* effect = fxOf(m_effects[slot]);
    if (!effect || !m_sphereMesh || !m_camera)
        return;
    const D3DXVECTOR3 position = light->getWorldPosition();
    // Lights whose sphere lies fully outside the frustum cost nothing, not even a batch entry.
    if (!m_camera->isSphereInFrustum(position, light->getRadius()))
        return;
    if (!lightShines(light))
        return;
    // The batch lights the bounds of a light's sphere on the screen and leaves the rest to the
    // fade, which is 0 beyond the radius only for a positive exponent: a light without one (any
    // fade exponent a file gives, 0 or below) keeps to its own sphere.
    const bool fadesOut = light->getFalloffRadius() > 0.0f && light->getRadius() > 0.0f;
    // Only unshadowed point lights are batched, because the batch techniques bind no shadow map.
    if (type == LIGHT_POINT && m_batchingPoints && fadesOut && !light->hasCurrentShadowMap()) {
        m_pointBatch.add(*light, (m_hdrMode & HDRStage::HDR_DEFERRED) != 0);
        return;
    }
    // The technique and any shadow render come first, because a shadow render changes device
    // state. The shared parameters and this light's values are set only after that.
    selectLightTechnique(light, effect, names, createShadowMap);
    prepareShaders(type);
    light->setEffectParameters(effect, (m_hdrMode & HDRStage::HDR_DEFERRED) != 0);
    drawLightVolume(effect, position, light->getRadius());
}

void DeferredRenderer::renderPointLightBatch()
{
    ID3DXEffect* effect = fxOf(m_effects[EFFECT_POINT]);
    // Returns when no light was batched this frame, or when the effect or camera is missing.
    if (m_pointBatch.size() == 0 || !effect || !m_camera)
        return;
    ScopedPerfEvent event(L"renderPointLightBatch");
    // The rectangle technique is used only when it is enabled and the effect has it. Otherwise the
    // instanced technique is used, which `render` already checked.
    const bool rects = m_pointLightRects && effect->GetTechniqueByName(kRectTechnique);
    effect->SetTechnique(rects ? kRectTechnique : kBatchTechnique);
    // If a point light drawn on its own already prepared the point effect this frame, this call
    // does nothing.
    prepareShaders(LIGHT_POINT);
    PassTargetScope target;
    if (!target.begin(m_d3d->getDevice(), surfaceOf(m_light), nullptr, m_width, m_height))
        return;
    // The rectangle path needs the camera matrices and target size to place each light's screen
    // bounds.
    if (rects)
        m_pointBatch.drawRects(m_d3d->getDevice(), effect, m_camera->getViewMatrix(), m_camera->getProjectionMatrix(),
                               m_width, m_height);
    else
        m_pointBatch.draw(m_d3d->getDevice(), effect);
}

void DeferredRenderer::renderPointLight(DeferredLight* light)
{
    // The three names are the technique for no shadow, for shadows, and for soft shadows.
    renderVolumeLight(light, EFFECT_POINT, LIGHT_POINT, {"Pointlight", "Pointlight_Shadows", "Pointlight_SoftShadows"},
                      &DeferredRenderer::createShadowMapPoint);
}

void DeferredRenderer::renderSpotLight(DeferredLight* light)
{
    renderVolumeLight(light, EFFECT_SPOT, LIGHT_SPOT, {"Spotlight", "Spotlight_Shadows", "Spotlight_SoftShadows"},
                      &DeferredRenderer::createShadowMapSpot);
}

void DeferredRenderer::renderDirectionalLight(DeferredLight* light)
{
    // Directional lights have no bounds, so there is no frustum test and no batching. They shade
    // every pixel with the quad.
    ID3DXEffect* effect = fxOf(m_effects[EFFECT_DIRECTIONAL]);
    if (!effect || !m_camera)
        return;
    if (!lightShines(light))
        return;
    selectLightTechnique(light, effect,
                         {"Directionallight", "Directionallight_Shadows", "Directionallight_SoftShadows"},
                         &DeferredRenderer::createShadowMapDir);
    prepareShaders(LIGHT_DIR);
    PassTargetScope target;
    if (!target.begin(m_d3d->getDevice(), surfaceOf(m_light), nullptr, m_width, m_height))
        return;
    light->setEffectParameters(effect, (m_hdrMode & HDRStage::HDR_DEFERRED) != 0);
    runQuadEffect(effect);
}

// Adds the emissive term into the light target with the same additive blending as the lights, from
// the colour and misc maps.
void DeferredRenderer::renderEmissive()
{
    ID3DXEffect* effect = fxOf(m_effects[EFFECT_EMISSIVE]);
    if (!effect || !m_camera)
        return;
    effect->SetTechnique("EmissiveLight");
    {
        ScopedPerfEvent event(L"prepareShaders EMISSIVE");
        effect->SetTexture("colorMap", textureOf(m_gBuffer[COLOUR]));
        effect->SetTexture("miscMap", textureOf(m_gBuffer[MISC]));
    }
    PassTargetScope target;
    if (target.begin(m_d3d->getDevice(), surfaceOf(m_light), nullptr, m_width, m_height))
        runQuadEffect(effect);
}

void DeferredRenderer::renderLightPostEffects()
{
    ScopedPerfEvent event(L"PostProcessLightTex");
    PostEffectRenderer* post = m_lightPostEffectRenderer.get();
    // Post effects are skipped when the renderer is missing, not created, has no active effects,
    // or has no camera. With `m_enableOnlyWithSoftShadows` set, they are also skipped whenever
    // soft shadows are off.
    if (!post || !post->isCreated() || post->getActiveEffects().empty() || !m_camera ||
        (m_enableOnlyWithSoftShadows && !m_blurLights))
        return;
    // The light target is the input of the first post pass. A null final target keeps the output
    // inside the post renderer.
    post->setLastResult(surfaceOf(m_light), textureOf(m_light));
    post->setFinalTarget(nullptr);
    post->renderExtraPasses(*m_camera);
    post->renderPasses(*m_camera);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    // If the chain ended in a surface other than the light target, it is copied back. Either way,
    // compose reads the processed light from `m_light`.
    if (post->getResult(texture, surface) && surface && surface != surfaceOf(m_light))
        m_d3d->getDevice()->StretchRect(surface, nullptr, surfaceOf(m_light), nullptr, D3DTEXF_NONE);
}

void DeferredRenderer::compose()
{
    ScopedPerfEvent event(L"compose deferred");
    // Normally the block was already applied after the lights. This guards the case where the post
    // stage did not run it.
    endLightBlending();
    ID3DXEffect* effect = fxOf(m_effects[EFFECT_COMPOSE]);
    if (effect) {
        PassTargetScope target;
        // If the result target cannot be bound, nothing is composed. Textures are still unbound
        // and the camera still cleared.
        if (target.begin(m_d3d->getDevice(), surfaceOf(m_result), nullptr, m_width, m_height)) {
            effect->SetTechnique("Compose");
            effect->SetTexture("colorMap", textureOf(m_gBuffer[COLOUR]));
            effect->SetTexture("normalMap", textureOf(m_gBuffer[NORMAL]));
            effect->SetTexture("depthMap", textureOf(m_gBuffer[DEPTH]));
            effect->SetTexture("miscMap", textureOf(m_gBuffer[MISC]));
            effect->SetTexture("lightMap", textureOf(m_light));
            effect->SetTexture("forwardMap", m_forwardTexture);
            runQuadEffect(effect);
        }
    }
    unbindTextures();
    // Clearing the camera makes later light or post calls outside a frame return early.
    m_camera = nullptr;
}

void DeferredRenderer::unbindTextures()
{
    // Nothing the frame bound stays on an effect past the frame: a target held by an effect
    // would outlive its release and block a device reset.
    static const char* const kNames[] = {"colorMap",       "normalMap",      "depthMap",       "miscMap",
                                         "lightMap",       "forwardMap",     "shadowMapCube",  "shadowMapPlanar",
                                         "shadowMapDir_1", "shadowMapDir_2", "shadowMapDir_3", "shadowMapDir_4"};
    for (Effect* slot : m_effects) {
        ID3DXEffect* effect = fxOf(slot);
        if (!effect)
            continue;
        // Only parameters the effect declares are cleared, so effects lacking a name are left
        // alone.
        for (const char* name : kNames)
            if (effect->GetParameterByName(nullptr, name))
                effect->SetTexture(name, nullptr);
    }
}

// ------------------------------------------------------------------ shadows

void DeferredRenderer::createShadowMapPoint(DeferredLight* light, ID3DXEffect* effect)
{
    // Draws or reuses the cube shadow map of a point light and binds it to the effect.
    const DeferredShadowType type = light->getCurrentShadowType();
    if (light->getType() != LIGHT_POINT || type == SHADOW_NONE)
        return;
    ScopedPerfEvent event(L"createShadowMapPoint");
    const unsigned edge = light->getCurrentShadowMapSize();
    // A dynamic shadow renders every frame. Any other type renders only when the light reports an
    // update is due, and otherwise reuses its stored map. For example, a static light renders and
    // stores on its first frame, then binds `getStoredPointMap` on later frames.
    const bool render = type == SHADOW_DYNAMIC || light->needsShadowUpdate();
    if (render && !prepareCubeShadowMap(edge))
        return;

    // Only a map that was drawn is stored; without a camera or pass the light stays due.
    if (!m_camera || !m_pointShadowPass)
        return;
    IDirect3DDevice9* device = m_d3d->getDevice();
    IDirect3DBaseTexture9* shared =
        m_pointShadowPass->getCubeTarget() ? m_pointShadowPass->getCubeTarget()->getBaseTexture() : nullptr;
    if (render) {
        // The shadow pass must not draw with additive blending. The block is applied here and
        // captured again afterwards, so the light state survives.
        endLightBlending();
        device->BeginScene();
        m_d3d->flipCullMode();
        const D3DXVECTOR3 eye = m_camera->getEyePosition();
        // The depth range runs from 0.1 up to the light radius, so casters beyond the radius are
        // not drawn into the map.
        m_pointShadowPass->setZRange(0.1, light->getRadius());
        m_pointShadowPass->setParams(RenderPassParams(nullptr, &eye, false, true));
        m_pointShadowPass->setPosition(light->getWorldPosition(), true);
        m_pointShadowPass->render(m_camera);
        m_d3d->flipCullMode();
        device->EndScene();
        beginLightBlending();
        ++m_shadowRenders;
    }
    // The map size goes to the effect with the map so the shader can work in texels.
    effect->SetInt("g_ShadowMapSize", static_cast<INT>(edge));
    IDirect3DBaseTexture9* bound = render ? shared : light->getStoredPointMap();
    effect->SetTexture("shadowMapCube", bound);
    // Only non-dynamic shadows are stored, copied from the shared cube target, which the next
    // point light overwrites.
    if (type != SHADOW_DYNAMIC && render && m_pointShadowPass->getCubeTarget())
        light->storePointShadowMap(m_owner->getTargetPool(), m_pointShadowPass->getCubeTarget()->getCubeTexture());
}

void DeferredRenderer::createShadowMapSpot(DeferredLight* light, ID3DXEffect* effect)
{
    // Draws or reuses a spot light's planar shadow map, then binds it with the light's
    // view-projection.
    const DeferredShadowType type = light->getCurrentShadowType();
    if (light->getType() != LIGHT_SPOT || type == SHADOW_NONE)
        return;
    ScopedPerfEvent event(L"createShadowMapSpot");
    const unsigned edge = light->getCurrentShadowMapSize();
    const bool render = type == SHADOW_DYNAMIC || light->needsShadowUpdate();
    if (render && !preparePlanarShadowMap(edge))
        return;
    // The spot camera is built even when no render happens, because the stored map must be sampled
    // with the same view-projection.
    LookAtCamera spotCamera(L"");
    const D3DXVECTOR3 eye = light->getWorldPosition();
    spotCamera.setEyePosition(eye);
    spotCamera.setLookAt(eye + light->getWorldDirection());
    spotCamera.setNearFar(0.1, light->getRadius());
    spotCamera.setAspect(1.0f);
    // The full field of view is twice `getTheta`. A theta of 0.5 radians gives 1.0 radian. The
    // aspect of 1 matches the square edge-by-edge map.
    spotCamera.setFovAspect(2.0 * light->getTheta(), -1.0);
    if (!m_camera || !m_spotShadowPass)
        return;
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (render) {
        endLightBlending();
        {
            PassTargetScope target;
            // The scope binds the square shadow target and its depth at edge by edge. If that
            // fails, nothing is drawn, though the counter still counts a render.
            if (target.begin(device, surfaceOf(m_planarShadow), surfaceOf(m_planarDepth), edge, edge)) {
                device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);
                m_d3d->flipCullMode();
                const D3DXVECTOR3 cameraEye = m_camera->getEyePosition();
                m_spotShadowPass->setParams(RenderPassParams(nullptr, &cameraEye, false, true));
                m_spotShadowPass->render(&spotCamera);
                m_d3d->flipCullMode();
            }
        }
        beginLightBlending();
        ++m_shadowRenders;
    }
    // View times projection, in D3DX row-vector order, takes world positions into the light's clip
    // space.
    const D3DXMATRIX viewProjection = spotCamera.getViewMatrix() * spotCamera.getProjectionMatrix();
    effect->SetInt("g_ShadowMapSize", static_cast<INT>(edge));
    effect->SetMatrix("matLightViewProj", &viewProjection);
    effect->SetTexture("shadowMapPlanar", render ? textureOf(m_planarShadow) : light->getStoredSpotMap());
    // The planar target is shared by every spot light, so a non-dynamic map is copied to the light
    // before the next spot light draws over it.
    if (type != SHADOW_DYNAMIC && render)
        light->storeSpotShadowMap(m_owner->getTargetPool(), surfaceOf(m_planarShadow));
}

void DeferredRenderer::createShadowMapDir(DeferredLight* light, ID3DXEffect* effect)
{
    // Draws or reuses a directional light's split shadow maps and binds up to four of them with
    // their split distances and matrices.
    const DeferredShadowType type = light->getCurrentShadowType();
    if (light->getType() != LIGHT_DIR || type == SHADOW_NONE)
        return;
    ScopedPerfEvent event(L"createShadowMapDir");
    const unsigned edge = light->getCurrentShadowMapSize();
    const bool render = type == SHADOW_DYNAMIC || light->needsShadowUpdate();
    if (render && !prepareSplitShadowMaps(light, edge))
        return;
    if (!m_camera || !m_directionalShadowPass)
        return;
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Kept between frames so that a frame allocates nothing here.
    std::vector<IDirect3DTexture9*>& maps = m_splitMaps;
    std::vector<IDirect3DSurface9*>& surfaces = m_splitSurfaces;
    std::vector<D3DXMATRIX>& matrices = m_splitMatrices;
    std::vector<float>& distances = m_splitDistances;
    maps.clear();
    surfaces.clear();
    matrices.clear();
    distances.clear();
    // The current split targets are listed first. On the render path they are the targets drawn,
    // and the surfaces passed on to be stored.
    for (const RenderTargetHandle& target : m_splitShadows) {
        maps.push_back(textureOf(target));
        surfaces.push_back(surfaceOf(target));
    }
    if (render) {
        endLightBlending();
        device->BeginScene();
        RenderPassPSSMShadowMap& pass = *m_directionalShadowPass;
        pass.setSplits(static_cast<int>(light->getPSSMLevels()));
        pass.setTargetName(surfaces);
        pass.setShadowMapSize(edge);
        pass.setLambda(light->getPSSMLambda());
        pass.setLightDirection(light->getWorldDirection());
        // Maps kept for later frames are looked up from views other than this one.
        pass.setSliceCastersOnly(type == SHADOW_DYNAMIC);
        pass.render(m_camera);
        // Matrices and distances are read before `EndScene`, directly from the pass that just
        // rendered.
        matrices.assign(pass.getSplitMatrices().begin(), pass.getSplitMatrices().end());
        pass.getSplitDistances(distances);
        device->EndScene();
        beginLightBlending();
        ++m_shadowRenders;
    } else {
        // On the reuse path, the maps, matrices and distances all come from the light's stored
        // copies, which replace the targets listed above.
        maps = light->getStaticSplitMaps();
        matrices = light->getStaticSplitMatrices();
        distances = light->getStaticSplitPositions();
    }
    // Only the first four maps are bound, named `shadowMapDir_1` to `_4`. Sampler stages 0 to 3
    // get clamp addressing and point filtering, one stage per split index.
    for (std::size_t i = 0; i < maps.size() && i < 4; ++i) {
        char name[128];
        std::snprintf(name, sizeof(name), "shadowMapDir_%d", static_cast<int>(i + 1));
        effect->SetTexture(name, maps[i]);
        const DWORD stage = static_cast<DWORD>(i);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(stage, D3DSAMP_MIPFILTER, D3DTEXF_POINT);
    }
    // Five distance slots, one more than the four maps. Unused slots stay 0.
    float positions[5] = {};
    for (std::size_t i = 0; i < distances.size() && i < 5; ++i)
        positions[i] = distances[i];
    // Splits past the last real map get identity matrices. With 3 levels, `splitMatrices[3]` stays
    // identity and `splitCount` is 3.
    D3DXMATRIX splitMatrices[4];
    for (auto& matrix : splitMatrices)
        D3DXMatrixIdentity(&matrix);
    for (std::size_t i = 0; i < matrices.size() && i < 4; ++i)
        splitMatrices[i] = matrices[i];
    effect->SetInt("g_ShadowMapSize", static_cast<INT>(edge));
    effect->SetInt("splitCount", static_cast<INT>(std::min<std::size_t>(maps.size(), 4)));
    effect->SetFloatArray("splitpositions", positions, 5);
    effect->SetMatrixArray("viewToLightProj", splitMatrices, 4);
    effect->SetMatrix("invertProj", &m_camera->getProjectionInverseMatrix());
    // Only maps rendered this frame for a non-dynamic light are stored, with the matrices and
    // distances that go with them.
    if (type != SHADOW_DYNAMIC && render)
        light->storeSplitShadowMaps(m_owner->getTargetPool(), surfaces, matrices, distances);
}

bool DeferredRenderer::preparePlanarShadowMap(unsigned edge)
{
    // The cached targets are kept when both exist and were made at this edge size.
    if (m_planarShadowSize == static_cast<int>(edge) && PassTargets::made(m_planarShadow, m_planarDepth))
        return true;
    m_planarShadow.reset();
    m_planarDepth.reset();
    // Everything is reset before reacquiring, so a failure never leaves a map from an old size
    // paired with a new size.
    m_planarShadowSize = -1;
    // An edge of 0 means no map is wanted. It returns false, so the caller draws and binds
    // nothing.
    if (edge == 0 || !m_owner)
        return false;
    m_planarShadow =
        m_owner->getTargetPool().acquireScratch(RenderTargetKey{kShadowTargetName, edge, edge, D3DFMT_R32F});
    m_planarDepth = PassTargets::depth(m_owner, edge, edge);
    if (!PassTargets::made(m_planarShadow, m_planarDepth)) {
        PassTargets::logFailed(L"Ulvo::DeferredRenderer::preparePlanarShadowMap", 2010,
                               L"d3d->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, "
                               L"D3DPOOL_DEFAULT, &m_planarShadowTexture, NULL)");
        m_planarShadow.reset();
        m_planarDepth.reset();
        return false;
    }
    // The size is recorded only after both targets exist. The counter counts each time new shadow
    // targets are made.
    m_planarShadowSize = static_cast<int>(edge);
    ++m_shadowTargetsMade;
    return true;
}

bool DeferredRenderer::prepareCubeShadowMap(unsigned edge)
{
    if (!m_pointShadowPass)
        return true; // nothing is drawn; the caller sees the missing pass
    // A cube target made at the same edge is reused. A different edge makes the pass rebuild its
    // cube target.
    if (m_cubeShadowSize == static_cast<int>(edge) && m_pointShadowPass->getCubeTarget() &&
        m_pointShadowPass->getCubeTarget()->isCreated())
        return true;
    // The cached size is invalidated first, so a failed rebuild forces a retry on the next call.
    m_cubeShadowSize = -1;
    if (edge == 0)
        return false;
    m_pointShadowPass->setCubeMap(kCubeShadowName, edge, D3DFMT_R32F);
    if (!m_pointShadowPass->getCubeTarget() || !m_pointShadowPass->getCubeTarget()->isCreated())
        return false;
    m_cubeShadowSize = static_cast<int>(edge);
    ++m_shadowTargetsMade;
    return true;
}

bool DeferredRenderer::prepareSplitShadowMaps(DeferredLight* light, unsigned edge)
{
    // The light's split levels are capped at 4, matching the four texture names and matrix slots
    // that `createShadowMapDir` binds.
    const uint32_t levels = light->limitPSSMLevels(4);
    // The targets are reused only when both the edge and the level count match. Going from 3 to 4
    // levels at the same edge acquires all four again.
    if (m_splitShadowSize == static_cast<int>(edge) && m_splitShadows.size() == levels)
        return true;
    m_splitShadows.clear();
    m_splitShadowSize = -1;
    if (edge == 0 || !m_owner)
        return false;
    for (uint32_t i = 0; i < levels; ++i) {
        RenderTargetHandle map =
            m_owner->getTargetPool().acquireScratch(RenderTargetKey{kShadowTargetName, edge, edge, D3DFMT_R32F});
        if (!map->isCreated()) {
            PassTargets::logFailed(L"Ulvo::DeferredRenderer::prepareSplitShadowMaps", 2080,
                                   L"d3d->CreateTexture(size, size, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, "
                                   L"D3DPOOL_DEFAULT, &texture, NULL)");
            // One failed target drops all those acquired so far, so `m_splitShadows` is either
            // complete or empty.
            m_splitShadows.clear();
            return false;
        }
        m_splitShadows.push_back(std::move(map));
    }
    m_splitShadowSize = static_cast<int>(edge);
    ++m_shadowTargetsMade;
    return true;
}

} // namespace Ulvo
