/*
 * Renders sun shadows with parallel-split shadow maps in two ways that share the split math, the
 * settings reader and the light-camera aiming below. RenderPassShadow draws the whole effect
 * inside the frame. For each split, far to near, it renders caster depth into one R32F map through
 * an inner caster pass, then redraws the receivers clipped to that split. RenderPassPSSMShadowMap
 * only fills surfaces its user supplies and records per-split light matrices and split distances.
 * In both, the caster pass culls through a pointer to m_reach, and the device's scene is ended
 * around every off-screen render and begun again after it.
 */
#include "render/passes/RenderPassShadow.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "graphics/effects/Effect.h"
#include "render/ScopedPerfEvent.h"
#include "render/manager/RenderManager.h"
#include "render/scenegraph/SceneGraph.h"

#include <algorithm>
#include <cmath>

namespace Ulvo {

namespace {

constexpr D3DCOLOR kEventColour = 0xFF00FF00;

// Eye at the camera's position plus the light offset, looking at the camera's position.
void aimLightCamera(LookAtCamera& light, const Camera& camera, const D3DXVECTOR3& offset, float fov)
{
    // A square map, so the light frustum has aspect 1.
    light.setAspect(1.0f);
    light.setFov(fov);
    const D3DXVECTOR3 target = camera.getPosition();
    light.setLookAt(target);
    // The offset sets where the light looks from; e.g. an offset of (0, 10000, 0) puts the eye
    // 10000 units straight above the camera, looking down at it.
    light.setEyePosition(target + offset);
    light.setUpVector(Camera::lightUpVector(target + offset, target));
}

// The light camera's own frustum and the split's reach.
PassCulling casterCulling(const ShadowReach& reach)
{
    PassCulling culling{true, false, {}};
    // A pointer is stored, so refitting the same ShadowReach before each split changes what the
    // caster pass culls without another setCulling call; the ShadowReach must outlive the pass
    // that holds it.
    culling.reach = &reach;
    return culling;
}

} // namespace

void computeSplitDistances(int splits, float lambda, float zNear, float zFar, std::vector<float>& out, float reach)
{
    out.clear();
    // A count below 1 leaves out empty, and the callers' split loops then run zero times.
    if (splits < 1)
        return;
    // Clamped here so a lambda read from settings outside 0..1 still gives a mix of the two
    // spacings.
    lambda = std::clamp(lambda, 0.0f, 1.0f);
    // The splits are shared out over zNear to min(zFar, reach), never below zNear. Example: 2
    // splits, lambda 0.5, zNear 1, zFar 1000, reach 100 give shared 100. out[1] mixes the
    // logarithmic 1·100^0.5 = 10 with the even 1 + 99·0.5 = 50.5 into 30.25, so out is {1, 30.25,
    // 1000}.
    const float shared = std::max(zNear, std::min(zFar, reach));
    out.resize(static_cast<std::size_t>(splits) + 1);
    for (int i = 0; i < splits; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(splits);
        // The logarithmic spacing needs a positive near plane; with zNear of 0 or below this term
        // stays at zNear, and only the even spacing spreads the splits.
        const float logarithmic = zNear > 0.0f ? zNear * std::pow(shared / zNear, t) : zNear;
        out[static_cast<std::size_t>(i)] = lambda * logarithmic + (1.0f - lambda) * (zNear + (shared - zNear) * t);
    }
    // Pinning both ends makes the splits cover exactly the camera's range; the loop never writes
    // the last entry, so only this line sets it.
    out.front() = zNear;
    out.back() = zFar;
}

void PSSMSettings::read(XMLNode* pssm, const std::wstring& passName)
{
    if (!pssm)
        return;
    pssm->readFloat(L"LIGHTDIST", lightDistance);
    pssm->readFloat(L"ZMIN_OFFSET", nearOffset);
    pssm->readFloat(L"LIGHT_FOV", lightFov);
    pssm->readInt(L"SPLITS", splits);
    pssm->readFloat(L"LAMBDA", lambda);
    // SPLITS below 1 becomes 2, and above kMaxSplits becomes kMaxSplits, with a warning naming the
    // pass; e.g. SPLITS 12 draws 8.
    if (splits < 1 || splits > kMaxSplits) {
        const int drawn = splits < 1 ? 2 : kMaxSplits;
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L" Ulvo::PSSMSettings::read: RENDERPASS \"" + passName + L"\" has SPLITS " +
                             std::to_wstring(splits) + L"; it draws " + std::to_wstring(drawn) + L" splits\n");
        splits = drawn;
    }
    const PSSMSettings defaults;
    // Replaces a value that is not finite or lies outside low..high with its default from a
    // freshly built PSSMSettings, logging both numbers.
    const auto bound = [&passName](const wchar_t* key, float& value, float fallback, float low, float high) {
        if (std::isfinite(value) && value >= low && value <= high)
            return;
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L" Ulvo::PSSMSettings::read: RENDERPASS \"" + passName + L"\" has " + key + L" " +
                             std::to_wstring(value) + L"; it takes " + std::to_wstring(fallback) + L"\n");
        value = fallback;
    };
    // A bound near the top of the float range, so for the distances and lambda the check mainly
    // rejects NaN and infinity; lambda is clamped to 0..1 only when the splits are computed.
    constexpr float kFar = 3.4e38f;
    bound(L"LIGHTDIST", lightDistance, defaults.lightDistance, -kFar, kFar);
    bound(L"ZMIN_OFFSET", nearOffset, defaults.nearOffset, -kFar, kFar);
    // LIGHT_FOV is in degrees; e.g. 0.5 or 180 fall back to 45.
    bound(L"LIGHT_FOV", lightFov, defaults.lightFov, 1.0f, 179.0f);
    bound(L"LAMBDA", lambda, defaults.lambda, -kFar, kFar);
}

// ------------------------------------------------------------------ the shadow pass

RenderPassShadow::RenderPassShadow(XMLNode* node, RenderManager* renderManager)
    : RenderPass(node, renderManager), m_lightCamera(L""), m_casters(L"", T_DEPTH, 0, renderManager)
{
    // Identity until the first shadowed split computes it, so an effect bound before any render
    // gets a defined matrix.
    D3DXMatrixIdentity(&m_viewToLightProj);
    m_technique = T_SHADOW;
    // The inner depth pass draws objects registered under this pass's name or CAST; the receivers
    // use RECEIVE.
    m_casters.setPassNames({getName(), L"CAST"});
    m_casters.setCulling(casterCulling(m_reach));
    m_passNames = {getName(), L"RECEIVE"};
    // Quality 0 means no map, and the pass then draws its receivers without shadows.
    m_quality = 0;
    if (node) {
        std::wstring word;
        if (node->readString(L"SHADOW_QUALITY", word))
            m_quality = PassTargets::qualityFromWord(word);
        m_pssm.read(node->getNode(L"PSSM"), getName());
    }
    // Effect changes of this pass rebind the map and matrix; the manager's shadow-quality setting
    // can change the map size while running.
    effectChanged.connect(this, &RenderPassShadow::onEffectChanged);
    if (renderManager)
        renderManager->getSettings().changed.connect(this, &RenderPassShadow::onSettingChanged);
}

RenderPassShadow::~RenderPassShadow()
{
    releaseRenderToTexture();
}

void RenderPassShadow::setSceneGraph(SceneGraph* sceneGraph)
{
    m_sceneGraph = sceneGraph;
    // The caster pass queries the same scene graph; createRenderToTexture does nothing until the
    // pass has been switched on.
    m_casters.setSceneGraph(sceneGraph);
    createRenderToTexture();
}

void RenderPassShadow::onActivate(const bool& active)
{
    if (active) {
        // The caster pass's activation count follows this pass's, so it is active only while this
        // one is.
        m_casters.addRef();
        createRenderToTexture();
    } else {
        m_casters.release();
        releaseRenderToTexture();
    }
}

uint64_t RenderPassShadow::targetBytes() const
{
    // The manager's shadow quality can raise every shadow pass to the largest map.
    const uint64_t side = PassTargets::shadowMapSize(3);
    // A colour target plus depth of side × side.
    return PassTargets::targetWithDepthBytes(side, side);
}

void RenderPassShadow::createRenderToTexture()
{
    // Already made, or switched off with no activations: nothing to do.
    if (m_created || m_activations == 0)
        return;
    if (m_quality == 0) {
        // Quality none counts as created with no targets; render then takes its unshadowed path.
        m_created = true;
        return;
    }
    m_size = PassTargets::shadowMapSize(m_quality);
    m_shadowTexture = PassTargets::colour(m_renderManager, getName() + L".Shadow", m_size, m_size, D3DFMT_R32F);
    if (!PassTargets::made(m_shadowTexture) && PassTargets::deviceCanMake())
        PassTargets::logFailed(L"Ulvo::RenderPassShadow::createRenderToTexture", 1725,
                               L"d3d.getDevice()->CreateTexture(ShadowSize,ShadowSize,0,D3DUSAGE_AUTOGENMIPMAP "
                               L"|D3DUSAGE_RENDERTARGET,D3DFMT_R32F,D3DPOOL_DEFAULT,&m_shadowTexture,NULL)");
    m_depth = PassTargets::depth(m_renderManager, m_size, m_size);
    // The depth failure is logged only when the colour map was made, so one failed creation is not
    // logged twice.
    if (PassTargets::made(m_shadowTexture) && !PassTargets::made(m_depth) && PassTargets::deviceCanMake())
        PassTargets::logFailed(L"Ulvo::RenderPassShadow::createRenderToTexture", 1728,
                               L"D3DXCreateRenderToSurface(d3d,ShadowSize,ShadowSize, D3DFMT_R32F "
                               L",true,D3DFMT_D24X8,&m_render2surface)");
    // Without a device the pool makes the targets when it comes.
    m_created =
        m_shadowTexture && m_depth && (PassTargets::made(m_shadowTexture, m_depth) || !PassTargets::deviceCanMake());
    if (!m_created) {
        // On failure everything is released and the pass retries one quality lower through
        // setQuality, which calls back here. This repeats until creation succeeds or stepDown
        // returns the same quality.
        const unsigned lower = PassTargets::stepDown(m_quality);
        releaseRenderToTexture();
        if (lower != m_quality)
            setQuality(lower);
    }
}

void RenderPassShadow::releaseRenderToTexture()
{
    m_created = false;
    m_shadowTexture.reset();
    m_depth.reset();
}

void RenderPassShadow::setQuality(unsigned quality)
{
    // The same quality keeps the current targets; a new one releases them before new ones are made
    // at the new size.
    if (quality == m_quality)
        return;
    m_quality = quality;
    releaseRenderToTexture();
    createRenderToTexture();
}

void RenderPassShadow::onSettingChanged(RenderSetting kind, uint32_t, uint32_t value)
{
    // Values above 3 are ignored, so only the four quality levels reach setQuality.
    if (kind == RenderSetting::ShadowQuality && value <= 3)
        setQuality(value);
}

void RenderPassShadow::onEffectChanged(RenderPass& pass, Effect* effect, Effect* previous)
{
    // The signal carries changes of any pass; only this pass's effects are bound here.
    if (&pass != this)
        return;
    // An effect left holding the map (not only the pass's last one) would keep it alive through a
    // device reset and after the pass is gone.
    if (previous && previous != effect && previous->getEffect())
        previous->getEffect()->SetTexture("g_ShadowTexture", nullptr);
    if (!effect || !effect->getEffect())
        return;
    ID3DXEffect* fx = effect->getEffect();
    // The matrix and map bound here are those current when the effect changes; m_shadowTexture is
    // null at quality none, which binds no texture.
    fx->SetMatrix("g_ViewToLightProj", &m_viewToLightProj);
    fx->SetTexture("g_ShadowTexture", m_shadowTexture ? m_shadowTexture->getBaseTexture() : nullptr);
}

void RenderPassShadow::render(Camera* camera)
{
    ScopedPerfEvent event(L"RenderPassShadow::render", kEventColour);
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (m_activations == 0 || !m_sceneGraph || !device || !camera)
        return;
    // Without a usable map the receivers are drawn once with the diffuse technique, and the shadow
    // technique is restored for later frames.
    if (!m_created || m_quality == 0 || !PassTargets::made(m_shadowTexture, m_depth)) {
        m_technique = T_DIFFUSE;
        setParams(RenderPassParams(nullptr, nullptr, true, true));
        RenderPass::render(camera);
        m_technique = T_SHADOW;
        return;
    }
    m_receivers.clear();
    {
        ScopedPerfEvent query(L"m_scenegraph->getRenderList", kEventColour);
        // Receivers are the objects under the pass's name or RECEIVE that the full camera sees.
        m_sceneGraph->GetRenderList(camera, m_receivers, &m_passNames, true);
    }
    // With no receiver in view, no split map is rendered at all.
    if (m_receivers.empty())
        return;

    double savedNear = 0.0, savedFar = 0.0;
    // The camera's range is narrowed for each split below and restored from these values at the
    // end.
    camera->getNearFar(savedNear, savedFar);
    aimLightCamera(m_lightCamera, *camera, m_sceneGraph->getSunLightSystem().getLightDirection() * m_pssm.lightDistance,
                   m_pssm.lightFov);
    computeSplitDistances(m_pssm.splits, m_pssm.lambda, static_cast<float>(savedNear), static_cast<float>(savedFar),
                          m_splits);

    ScopedPerfEvent splits(L"RenderPassShadow::Splits", kEventColour);
    // Splits run far to near over m_splits.size() − 1 slices. With {1, 30.25, 1000}, i = 1 covers
    // 30.25..1001 and then i = 0 covers 1..31.25; the +1 makes neighbouring slices overlap by one
    // unit.
    for (int i = static_cast<int>(m_splits.size()) - 2; i >= 0; --i) {
        const float from = m_splits[static_cast<std::size_t>(i)];
        const float to = m_splits[static_cast<std::size_t>(i) + 1] + 1.0f;
        camera->setNearFar(from, to);
        // The split's clip planes remove every receiver outside its slice of the view: only
        // those inside it are drawn, and a split without any needs no map.
        m_splitReceivers.clear();
        for (RenderObjekt* object : m_receivers)
            if (canReach(*object, *camera, PassCulling{true, false, {}}))
                m_splitReceivers.push_back(object);
        if (m_splitReceivers.empty())
            continue;
        // These receivers become the object list that the compose render at the end of this
        // iteration draws.
        setObjectList(m_splitReceivers, true, true);
        // The map is rendered into another surface outside the frame's scene; BeginScene follows
        // once it is done.
        device->EndScene();
        // The light camera takes the split's range with its near moved by ZMIN_OFFSET, and
        // updateShadowCamera then fits it to the split-limited camera.
        m_lightCamera.setNearFar(from + m_pssm.nearOffset, to);
        m_lightCamera.updateShadowCamera(*camera);
        // Refitting m_reach here changes what the caster pass culls, through the pointer it has
        // held since the constructor.
        m_reach.fit(*camera, m_lightCamera, m_size);
        {
            ScopedPerfEvent map(L"RenderPassShadow::Shadowmap", kEventColour);
            PassTargetScope target;
            if (target.begin(device, m_shadowTexture->getSurface(), m_depth->getSurface(), m_size, m_size)) {
                target.clearWhite();
                // Casters are drawn with the cull mode flipped, and it is flipped back after, so
                // the frame's cull mode is unchanged.
                m_d3d->flipCullMode();
                const D3DXVECTOR3 lightEye = m_lightCamera.getEyePosition();
                m_casters.setParams(RenderPassParams(nullptr, &lightEye, false, true));
                m_casters.render(&m_lightCamera);
                m_d3d->flipCullMode();
            }
        }
        device->BeginScene();
        // View inverse × light view × light projection takes a point from the camera's view space
        // into the light's clip space; onEffectChanged passes this member to the effect as
        // g_ViewToLightProj.
        m_viewToLightProj =
            camera->getViewInverseMatrix() * m_lightCamera.getViewMatrix() * m_lightCamera.getProjectionMatrix();

        // The split's own near and far planes keep each split to its slice of the view.
        const D3DXPLANE nearPlane = camera->getFrustumPlane(4);
        const D3DXPLANE farPlane = camera->getFrustumPlane(5);
        // The planes were taken while the camera still had the split's range. Restoring the full
        // range gives the compose render the frame's own projection, while the clip planes alone
        // confine it to the slice.
        camera->setNearFar(savedNear, savedFar);
        // The planes are carried into clip space with the full camera's inverse view-projection,
        // which is the projection the compose render uses.
        const D3DXPLANE clipNear = PassTargets::clipPlane(nearPlane, camera->getViewProjectionInverseMatrix());
        const D3DXPLANE clipFar = PassTargets::clipPlane(farPlane, camera->getViewProjectionInverseMatrix());
        device->SetClipPlane(0, clipNear);
        device->SetClipPlane(1, clipFar);
        device->SetRenderState(D3DRS_CLIPPING, TRUE);
        // Bitmask 3 enables user clip planes 0 and 1.
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 3);
        {
            ScopedPerfEvent compose(L"RenderPassShadow::Compose", kEventColour);
            RenderPass::render(camera);
        }
        // Clipping is switched off again so later passes draw unclipped.
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        device->SetRenderState(D3DRS_CLIPPING, FALSE);
    }
    // The camera leaves with the range it came with.
    camera->setNearFar(savedNear, savedFar);
}

// ------------------------------------------------------------------ the split shadow map

RenderPassPSSMShadowMap::RenderPassPSSMShadowMap(XMLNode* node, RenderManager* renderManager)
    : RenderPass(node, renderManager), m_lightCamera(L""), m_casters(L"", T_DEPTH, 0, renderManager)
{
    m_technique = T_SHADOW;
    m_casters.setPassNames({getName(), L"CAST"});
    // Casters are culled the same way as in the shadow pass, through m_reach.
    m_casters.setCulling(casterCulling(m_reach));
    if (node) {
        XMLNode* pssm = node->getNode(L"PSSM");
        m_pssm.read(pssm, getName());
        // TOGGLE_CULL is read only from an existing PSSM child; otherwise m_toggleCull stays true.
        if (pssm)
            pssm->readBool(L"TOGGLE_CULL", m_toggleCull);
    }
}

RenderPassPSSMShadowMap::~RenderPassPSSMShadowMap() = default;

void RenderPassPSSMShadowMap::setSceneGraph(SceneGraph* sceneGraph)
{
    m_sceneGraph = sceneGraph;
    // No target is made here; the depth buffer depends on activation and on the size the user
    // sets.
    m_casters.setSceneGraph(sceneGraph);
}

void RenderPassPSSMShadowMap::onActivate(const bool& active)
{
    if (active) {
        m_casters.addRef();
        createRenderToTexture();
    } else {
        m_casters.release();
        // Only the depth buffer is owned; the split surfaces belong to the user and are left
        // alone.
        m_created = false;
        m_depth.reset();
    }
}

void RenderPassPSSMShadowMap::setShadowMapSize(const unsigned& size)
{
    if (size == m_size)
        return;
    m_size = size;
    m_created = false;
    m_depth.reset();
    // Remade at once only while switched on; otherwise on the next activation.
    createRenderToTexture();
}

void RenderPassPSSMShadowMap::createRenderToTexture()
{
    // Nothing to do while switched off, or when a depth buffer already exists.
    if ((m_created && m_depth) || m_activations == 0)
        return;
    m_created = false;
    m_depth = PassTargets::depth(m_renderManager, m_size, m_size);
    // Accepted when made on the device, or when the handle exists before any device.
    if (PassTargets::made(m_depth) || (m_depth && !PassTargets::deviceCanMake())) {
        m_created = true;
        return;
    }
    // On failure no depth buffer is kept and m_created stays false, so render draws nothing;
    // unlike the shadow pass there is no smaller size to fall back to.
    m_depth.reset();
    PassTargets::logFailed(L"Ulvo::RenderPassPSSMShadowMap::createRenderToTexture", 2014,
                           L"D3DXCreateRenderToSurface(d3d,m_lastSize,m_lastSize, D3DFMT_R32F "
                           L",true,D3DFMT_D24X8,&m_render2surface)");
}

void RenderPassPSSMShadowMap::getSplitDistances(std::vector<float>& out) const
{
    // The caller's vector is not cleared, so values can be gathered into one vector over several
    // calls.
    out.insert(out.end(), m_splits.begin(), m_splits.end());
}

void RenderPassPSSMShadowMap::render(Camera* camera)
{
    ScopedPerfEvent event(L"RenderPassPSSMShadowMap::render", kEventColour);
    IDirect3DDevice9* device = m_d3d->getDevice();
    // A made depth buffer is needed as well as m_created, since a handle accepted before any
    // device may not be made yet.
    if (m_activations == 0 || !m_sceneGraph || !m_created || !device || !camera || !PassTargets::made(m_depth))
        return;
    // The split count is capped by the surfaces handed in; e.g. SPLITS 4 with two surfaces renders
    // two splits.
    const int splitCount = std::min(m_pssm.splits, static_cast<int>(m_targets.size()));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Reset to identity on every render, so a split whose surface cannot be bound reports identity
    // for this frame.
    m_splitMatrices.assign(static_cast<std::size_t>(std::max(0, splitCount)), identity);
    m_receivers.clear();
    {
        ScopedPerfEvent query(L"m_scenegraph->getRenderList", kEventColour);
        m_sceneGraph->GetRenderList(camera, m_receivers, &m_passNames, true);
    }
    // With no receiver in view the matrices are identities, and m_splits keeps the previous
    // render's distances.
    if (m_receivers.empty())
        return;
    setObjectList(m_receivers, true, true);
    // Stored clamped, so a setLambda value outside 0..1 also reads back clamped through
    // getSettings.
    m_pssm.lambda = std::clamp(m_pssm.lambda, 0.0f, 1.0f);

    double savedNear = 0.0, savedFar = 0.0;
    camera->getNearFar(savedNear, savedFar);
    // The direction points away from the light, so the eye goes the other way. The default (0, −1,
    // 0) with LIGHTDIST 10000 puts it 10000 units above the camera.
    aimLightCamera(m_lightCamera, *camera, -m_lightDirection * m_pssm.lightDistance, m_pssm.lightFov);
    computeSplitDistances(splitCount, m_pssm.lambda, static_cast<float>(savedNear), static_cast<float>(savedFar),
                          m_splits);

    ScopedPerfEvent splits(L"RenderPassShadow::Splits", kEventColour);
    // One EndScene before all splits and one BeginScene after them, since every split renders
    // off-screen.
    device->EndScene();
    if (m_toggleCull)
        m_d3d->flipCullMode();
    for (int i = splitCount - 1; i >= 0; --i) {
        const float from = m_splits[static_cast<std::size_t>(i)];
        const float to = m_splits[static_cast<std::size_t>(i) + 1] + 1.0f;
        camera->setNearFar(from, to);
        m_lightCamera.setNearFar(from + m_pssm.nearOffset, to);
        m_lightCamera.updateShadowCamera(*camera);
        // With slice casters only, m_reach is fitted to the split as in the shadow pass; otherwise
        // it is opened, so the caster pass keeps everything the light camera sees.
        if (m_sliceCastersOnly)
            m_reach.fit(*camera, m_lightCamera, m_size);
        else
            m_reach.open();
        ScopedPerfEvent map(L"RenderPassShadow::Shadowmap", kEventColour);
        PassTargetScope target;
        // A surface that cannot be bound skips its split, leaving that split's matrix at identity.
        if (!target.begin(device, m_targets[static_cast<std::size_t>(i)], m_depth->getSurface(), m_size, m_size))
            continue;
        target.clearWhite();
        const D3DXVECTOR3 lightEye = m_lightCamera.getEyePosition();
        m_casters.setParams(RenderPassParams(nullptr, &lightEye, false, true));
        m_casters.render(&m_lightCamera);
        target.end();
        // Light view × projection starts from world space, not view space as in the shadow pass;
        // it is stored only after the map is drawn.
        m_splitMatrices[static_cast<std::size_t>(i)] =
            m_lightCamera.getViewMatrix() * m_lightCamera.getProjectionMatrix();
    }
    if (m_toggleCull)
        m_d3d->flipCullMode();
    // The camera's own range is restored before the frame's scene begins again.
    camera->setNearFar(savedNear, savedFar);
    device->BeginScene();
}

} // namespace Ulvo
