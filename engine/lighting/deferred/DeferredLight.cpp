/*
 * Builds deferred lights from XML light nodes, from the factory calls or as copies, and works out
 * which shadow setting applies at the camera's distance. setDefaults fills every setting first,
 * then readNode overwrites the ones its node names and builds COMBINATION children recursively.
 * updateCameraDistance picks a quality level through the degrade distances and drops the stored
 * maps when the level's shadow type or size changes; getCurrentShadowType and needsShadowUpdate
 * decide whether the maps must be drawn again. The store methods copy the renderer's shared shadow
 * targets into scratch targets of the pool and clear the dirty flag through markStored.
 * setEffectParameters writes the light's values into a light effect.
 */
#include "lighting/deferred/DeferredLight.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/FailedCall.h"
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "render/XMLWrites.h"
#include "render/cameras/AttachPoint.h"
#include "render/passes/PassTargets.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <span>

namespace Ulvo {

namespace {

constexpr uint32_t kTimedInterval = 200; // milliseconds between two renders of a TIMED map
// Depth of nested combinations at which readNode stops building LIGHT children. The top-level
// combination reads at depth 0.
constexpr int kMaxCombinationDepth = 16;

// The device may be null; each store method checks for that before copying.
IDirect3DDevice9* device()
{
    return D3DInterface::getInstance()->getDevice();
}

// The comparison is exact and case-sensitive, so any other word, including lower case, reads as
// SHADOW_NONE.
DeferredShadowType shadowTypeFromWord(const std::wstring& word)
{
    if (word == L"DYNAMIC")
        return SHADOW_DYNAMIC;
    if (word == L"STATIC")
        return SHADOW_STATIC;
    if (word == L"TIMED")
        return SHADOW_TIMED;
    return SHADOW_NONE;
}

// One word sets all four quality levels, four (or more) set them in order; two or three words
// leave the defaults.
template <class Value, class Convert>
bool readPerLevel(const XMLNode* node, const wchar_t* key, Value (&levels)[4], Convert convert)
{
    std::vector<std::wstring> words;
    if (!node->readWords(key, words))
        return false;
    if (words.size() == 1) {
        std::fill(std::begin(levels), std::end(levels), convert(words[0]));
    } else if (words.size() >= 4) {
        for (int i = 0; i < 4; ++i)
            levels[i] = convert(words[i]);
    }
    // This is true even for two or three words, so the caller marks the light dirty although no
    // level changed.
    return true;
}

} // namespace

DeferredLight::DeferredLight(XMLNode* node) : NamedObject(node)
{
    // The defaults come before readNode so that every key the node leaves out keeps its default.
    // m_type starts as LIGHT_DIR and changes only through TYPE.
    setDefaults();
    connectSignals();
    readNode(node);
}

DeferredLight::DeferredLight(const std::wstring& name, DeferredLightType type) : NamedObject(name), m_type(type)
{
    setDefaults();
    connectSignals();
}

DeferredLight::DeferredLight(const DeferredLight& other) : NamedObject(other), DeviceResource()
{
    // setDefaults resets the attachment, the last-store position and tick, and the dirty flag.
    // copySettings then copies settings only, so the copy starts unattached, with no stored maps,
    // and dirty.
    setDefaults();
    connectSignals();
    copySettings(other);
    for (DeferredLight* child : other.m_children)
        m_children.push_back(child ? new (std::nothrow) DeferredLight(*child) : nullptr);
}

DeferredLight::~DeferredLight()
{
    // The stored maps go back before the children are released.
    releaseShadowMaps();
    releaseAndClear(m_children);
}

DeferredLight* DeferredLight::clone() const
{
    return new DeferredLight(*this);
}

DeferredLight* DeferredLight::createPointLight(const std::wstring& name, const D3DXCOLOR& color,
                                               const D3DXVECTOR3& position, float radius, float intensity)
{
    auto* light = new DeferredLight(name, LIGHT_POINT);
    // The type comes from the constructor; every setting not written here, such as theta and the
    // falloffs, keeps its setDefaults value.
    light->m_color = color;
    light->m_position = position;
    light->m_radius = radius;
    light->m_intensity = intensity;
    return light;
}

DeferredLight* DeferredLight::createDirectionalLight(const std::wstring& name, const D3DXCOLOR& color,
                                                     const D3DXVECTOR3& direction, float intensity)
{
    auto* light = new DeferredLight(name, LIGHT_DIR);
    light->m_color = color;
    light->m_direction = direction;
    light->m_intensity = intensity;
    return light;
}

DeferredLight* DeferredLight::createSpotLight(const std::wstring& name, const D3DXCOLOR& color,
                                              const D3DXVECTOR3& position, const D3DXVECTOR3& direction, float radius,
                                              float theta, float intensity)
{
    auto* light = new DeferredLight(name, LIGHT_SPOT);
    light->m_color = color;
    light->m_position = position;
    light->m_direction = direction;
    light->m_radius = radius;
    light->m_theta = theta;
    light->m_intensity = intensity;
    return light;
}

void DeferredLight::setDefaults()
{
    // m_type and m_shadowQuality are left as they are.
    m_position = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_direction = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
    m_theta = 45.0f;
    m_radius = 1.0f;
    m_intensity = 1.0f;
    m_color = D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f);
    m_ambientColor = D3DXCOLOR(0.0f, 0.0f, 0.0f, 0.0f);
    m_skyLight = false;
    m_falloffRadius = 1.0f;
    m_falloffTheta = 1.0f;
    m_attachedObject = nullptr;
    // FLT_MAX makes the first STATIC movement check in getCurrentShadowType see a huge offset, so
    // such a light counts as moved until its first store.
    m_lastShadowPosition = m_lastShadowDirection = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
    m_lastShadowTick = 0;
    std::fill(std::begin(m_shadowType), std::end(m_shadowType), SHADOW_NONE);
    // Level 0 gets size 0, so hasCurrentShadowMap is false at level 0 unless SHADOWMAPSIZE sets
    // it.
    const uint32_t sizes[4] = {0, 128, 256, 512};
    std::copy(std::begin(sizes), std::end(sizes), std::begin(m_shadowMapSize));
    m_shadowDegrade = false;
    // FLT_MAX distances, and the FLT_MAX fade bounds below, are never passed, so degrading and
    // fading have no effect until the node gives real values.
    std::fill(std::begin(m_degradeDistance), std::end(m_degradeDistance), FLT_MAX);
    m_intensityFading = false;
    m_fadeStart = m_fadeEnd = FLT_MAX;
    m_cameraDistance = 0.0f;
    m_canUseSoftShadows = true;
    m_shadowDensity = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
    m_dirty = true;
    m_pssmLevels = 1;
    m_pssmLambda = 0.85f;
    m_specularMultiplier = D3DXVECTOR2(1.0f, 1.0f);
}

void DeferredLight::connectSignals()
{
    followDevice();
}

void DeferredLight::copySettings(const DeferredLight& o)
{
    // The name, attachment, stored maps, last-store state, dirty flag and children are not copied
    // here; the copy constructor handles the children.
    m_type = o.m_type;
    m_shadowQuality = o.m_shadowQuality;
    m_position = o.m_position;
    m_direction = o.m_direction;
    m_theta = o.m_theta;
    m_radius = o.m_radius;
    m_intensity = o.m_intensity;
    m_color = o.m_color;
    m_ambientColor = o.m_ambientColor;
    m_skyLight = o.m_skyLight;
    m_falloffRadius = o.m_falloffRadius;
    m_falloffTheta = o.m_falloffTheta;
    std::copy(std::begin(o.m_shadowType), std::end(o.m_shadowType), std::begin(m_shadowType));
    std::copy(std::begin(o.m_shadowMapSize), std::end(o.m_shadowMapSize), std::begin(m_shadowMapSize));
    m_shadowDegrade = o.m_shadowDegrade;
    std::copy(std::begin(o.m_degradeDistance), std::end(o.m_degradeDistance), std::begin(m_degradeDistance));
    m_intensityFading = o.m_intensityFading;
    m_fadeStart = o.m_fadeStart;
    m_fadeEnd = o.m_fadeEnd;
    m_cameraDistance = o.m_cameraDistance;
    m_canUseSoftShadows = o.m_canUseSoftShadows;
    m_shadowDensity = o.m_shadowDensity;
    m_pssmLevels = o.m_pssmLevels;
    m_pssmLambda = o.m_pssmLambda;
    m_specularMultiplier = o.m_specularMultiplier;
}

void DeferredLight::readNode(XMLNode* node)
{
    // A null node leaves the light at its defaults.
    if (!node)
        return;
    if (const XMLAttribute* type = node->getAttribute(L"TYPE")) {
        const std::wstring& word = type->getValue();
        // Any TYPE word other than the three named ones makes a directional light.
        m_type = word == L"POINT"         ? LIGHT_POINT
                 : word == L"SPOT"        ? LIGHT_SPOT
                 : word == L"COMBINATION" ? LIGHT_COMBINATION
                                          : LIGHT_DIR;
    }
    if (m_type == LIGHT_COMBINATION) {
        // Combinations of combinations go a few levels deep; a file nested deeper is cut there.
        static int depth = 0;
        const unsigned count = node->getNodeCount(L"LIGHT");
        if (depth >= kMaxCombinationDepth && count > 0) {
            mainLogger().log(100, LOG_TYPE_ERROR,
                             L" Ulvo::DeferredLight::DeferredLight: \"" + getName() +
                                 L"\" combines lights nested too deep; its LIGHT nodes are ignored\n");
        } else {
            ++depth;
            for (unsigned i = 0; i < count; ++i)
                m_children.push_back(new (std::nothrow) DeferredLight(node->getNode(L"LIGHT", static_cast<int>(i))));
            --depth;
        }
    }
    // The span covers x, y and z, which lie one after another in the vector.
    node->readFloats(L"POSITION", std::span<float>(&m_position.x, 3));
    node->readFloats(L"DIRECTION", std::span<float>(&m_direction.x, 3));
    if (readPerLevel(node, L"SHADOW_TYPE", m_shadowType, shadowTypeFromWord))
        m_dirty = true;
    node->readFloats(L"SHADOW_DENSITY", std::span<float>(&m_shadowDensity.x, 3));

    std::vector<std::wstring> degrade;
    node->readWords(L"SHADOW_DEGRADE", degrade);
    if (!degrade.empty()) {
        // The first word switches degrading on; up to three more give the distances for steps one
        // to three, and missing ones keep their value. For example, "1 50 100" sets 50 and 100 and
        // leaves the third step at FLT_MAX.
        m_shadowDegrade = XMLProperty(degrade[0]).getInt() != 0;
        for (std::size_t i = 1; i < degrade.size() && i <= 3; ++i)
            m_degradeDistance[i - 1] = XMLProperty(degrade[i]).getFloat();
    }
    std::vector<std::wstring> fading;
    node->readWords(L"INTENSITY_FADING", fading);
    if (!fading.empty()) {
        // The format is the switch, then the fade start and fade end distances, as read by
        // getCurrentIntensity.
        m_intensityFading = XMLProperty(fading[0]).getInt() != 0;
        if (fading.size() > 1)
            m_fadeStart = XMLProperty(fading[1]).getFloat();
        if (fading.size() > 2)
            m_fadeEnd = XMLProperty(fading[2]).getFloat();
    }
    if (readPerLevel(node, L"SHADOWMAPSIZE", m_shadowMapSize,
                     [](const std::wstring& w) { return static_cast<uint32_t>(XMLProperty(w).getInt()); })) {
        m_dirty = true;
        // A map past the device's largest side would never be made; a negative size reads as one.
        const uint32_t largest = PassTargets::largestSide();
        for (uint32_t& size : m_shadowMapSize) {
            if (size <= largest)
                continue;
            mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::DeferredLight \"", getName(), L"\": SHADOWMAPSIZE ", size,
                             L" is larger than the device's largest texture; it takes ", largest, L"\n");
            size = largest;
        }
    }
    node->readBool(L"CAN_USE_SOFTSHADOWS", m_canUseSoftShadows);
    node->readInt(L"PSSM_LEVELS", m_pssmLevels);
    node->readFloat(L"PSSM_LAMBDA", m_pssmLambda);
    node->readColour(L"COLOR", m_color);
    node->readColour(L"AMIBENT_COLOR", m_ambientColor);
    node->readFloat(L"RADIUS", m_radius);
    node->readFloat(L"FALLOFF_RADIUS", m_falloffRadius);
    node->readFloat(L"THETA", m_theta);
    node->readFloat(L"FALLOFF_THETA", m_falloffTheta);
    node->readFloat(L"INTENSITY", m_intensity);
    node->readBool(L"SKYLIGHT", m_skyLight);
    node->readPair(L"SPECULAR_MULTIPLIER", m_specularMultiplier.x, m_specularMultiplier.y);
}

// ------------------------------------------------------------------ queries

D3DXVECTOR3 DeferredLight::getWorldPosition() const
{
    // An attached light takes the attach point's position as it is; m_position is then not used as
    // an offset.
    return m_attachedObject ? m_attachedObject->getWorldPosition() : m_position;
}

D3DXVECTOR3 DeferredLight::getWorldDirection() const
{
    if (!m_attachedObject)
        return m_direction;
    D3DXVECTOR3 turned;
    // Transforming the direction as a point and then subtracting the world position removes the
    // translation. For example, (0,1,0) under a pure translation by (5,0,0) becomes (5,1,0) −
    // (5,0,0) = (0,1,0).
    D3DXVec3TransformCoord(&turned, &m_direction, &m_attachedObject->getWorldMatrix());
    return turned - m_attachedObject->getWorldPosition();
}

float DeferredLight::getCurrentIntensity() const
{
    if (!m_intensityFading)
        return m_intensity;
    if (m_cameraDistance > m_fadeEnd)
        return 0.0f;
    if (m_cameraDistance > m_fadeStart)
        return (m_cameraDistance - m_fadeEnd) / (m_fadeStart - m_fadeEnd) * m_intensity;
    return m_intensity;
}

unsigned DeferredLight::getQualityLevel() const
{
    const unsigned base = qualityToLevel(m_shadowQuality);
    unsigned level = base;
    if (m_shadowDegrade) {
        // Each step the camera has passed lowers the level one more below base, down to 0. Later
        // steps overwrite earlier ones. With base 3, distances 50/100/200 and a camera at 120:
        // step 0 gives 2 and step 1 gives 1, so the level is 1.
        for (unsigned i = 0; i < 3; ++i) {
            if (m_cameraDistance > m_degradeDistance[i])
                level = base > i + 1 ? base - i - 1 : 0;
        }
    }
    return level;
}

DeferredShadowType DeferredLight::getCurrentShadowType()
{
    const DeferredShadowType type = m_shadowType[getQualityLevel()];
    // The unsigned subtraction of tick counts still gives the elapsed time after GetTickCount
    // wraps around.
    if (type == SHADOW_TIMED && GetTickCount() - m_lastShadowTick > kTimedInterval)
        m_dirty = true;
    // Only an attached STATIC light is checked for movement. The thresholds are squared lengths:
    // about 0.32 units of travel, or about 0.03 of direction change.
    if (type == SHADOW_STATIC && m_attachedObject) {
        const D3DXVECTOR3 moved = m_attachedObject->getWorldPosition() - m_lastShadowPosition;
        const D3DXVECTOR3 turned = getWorldDirection() - m_lastShadowDirection;
        if (D3DXVec3LengthSq(&moved) > 0.1f || D3DXVec3LengthSq(&turned) > 0.001f)
            m_dirty = true;
    }
    return type;
}

uint32_t DeferredLight::getCurrentShadowMapSize() const
{
    return m_shadowMapSize[getQualityLevel()];
}

bool DeferredLight::hasCurrentShadowMap() const
{
    const unsigned level = getQualityLevel();
    return m_shadowType[level] != SHADOW_NONE && m_shadowMapSize[level] != 0;
}

bool DeferredLight::needsShadowUpdate() const
{
    if (m_dirty)
        return true;
    // A COMBINATION needs an update only when it is dirty.
    return (m_type == LIGHT_POINT && !m_storedPoint) || (m_type == LIGHT_SPOT && !m_storedSpot) ||
           (m_type == LIGHT_DIR && m_storedSplits.empty());
}

void DeferredLight::updateCameraDistance(const D3DXVECTOR3& cameraPosition)
{
    if (!usesCameraDistance())
        return;
    // The type and size are taken before and after the new distance, because crossing a degrade
    // step can change either. getCurrentShadowType may itself set m_dirty.
    const DeferredShadowType type = getCurrentShadowType();
    const uint32_t size = getCurrentShadowMapSize();
    const D3DXVECTOR3 offset = getWorldPosition() - cameraPosition;
    m_cameraDistance = D3DXVec3Length(&offset);
    if (getCurrentShadowType() != type || getCurrentShadowMapSize() != size)
        m_dirty = true;
    // Any dirty state drops the stored maps here, including a TIMED map that has aged.
    if (m_dirty)
        releaseShadowMaps();
}

DeferredLight* DeferredLight::getChildLight(unsigned index) const
{
    if (m_type != LIGHT_COMBINATION || index >= m_children.size())
        return nullptr;
    return m_children[index];
}

// ------------------------------------------------------------------ stored shadow maps

void DeferredLight::markStored()
{
    // The position and direction feed the STATIC movement check, and the tick feeds the TIMED
    // interval.
    m_dirty = false;
    m_lastShadowPosition = getWorldPosition();
    m_lastShadowDirection = getWorldDirection();
    m_lastShadowTick = GetTickCount();
}

RenderTargetHandle DeferredLight::storedTarget(RenderTargetPool& pool, RenderTargetKind kind) const
{
    const UINT size = getCurrentShadowMapSize();
    // Every stored map is a square R32F target of the current level's size under one key name, so
    // lights with equal sizes draw on the same spare targets.
    return pool.acquireScratch(RenderTargetKey{L"StoredShadowMap", size, size, D3DFMT_R32F, kind});
}

HRESULT DeferredLight::storeSpotShadowMap(RenderTargetPool& pool, IDirect3DSurface9* shared)
{
    // The old map goes first; m_storedSpot is set only after the copy step, and until then
    // needsShadowUpdate reports the spot light as needing an update.
    m_storedSpot.reset();
    IDirect3DDevice9* d = device();
    if (!d || !shared)
        return D3DERR_INVALIDCALL;
    RenderTargetHandle map = storedTarget(pool, RenderTargetKind::Texture);
    if (!map->isCreated()) {
        logFailedCall(mainLogger(), L"Ulvo::DeferredLight::storeSpotShadowMap", __LINE__,
                      L"pool.acquireScratch(R32F shadow map)");
        return D3DERR_INVALIDCALL;
    }
    ULVO_CHECK_RESULT(L"Ulvo::DeferredLight::storeSpotShadowMap",
                      d->StretchRect(shared, nullptr, map->getSurface(), nullptr, D3DTEXF_NONE));
    m_storedSpot = std::move(map);
    markStored();
    return D3D_OK;
}

HRESULT DeferredLight::storePointShadowMap(RenderTargetPool& pool, IDirect3DCubeTexture9* shared)
{
    m_storedPoint.reset();
    IDirect3DDevice9* d = device();
    if (!d || !shared)
        return D3DERR_INVALIDCALL;
    RenderTargetHandle map = storedTarget(pool, RenderTargetKind::Cube);
    if (!map->isCreated()) {
        logFailedCall(mainLogger(), L"Ulvo::DeferredLight::storePointShadowMap", __LINE__,
                      L"pool.acquireScratch(R32F shadow cube)");
        return D3DERR_INVALIDCALL;
    }
    // Each face copies from level 0 of the shared cube. A face that cannot be got or copied does
    // not stop the loop; the map is stored and marked after all six tries.
    for (int face = 0; face < 6; ++face) {
        IDirect3DSurface9* from = nullptr;
        if (SUCCEEDED(shared->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &from)))
            d->StretchRect(from, nullptr, map->getSurface(static_cast<unsigned>(face)), nullptr, D3DTEXF_NONE);
        releaseAndNull(from);
    }
    m_storedPoint = std::move(map);
    markStored();
    return D3D_OK;
}

HRESULT DeferredLight::storeSplitShadowMaps(RenderTargetPool& pool, const std::vector<IDirect3DSurface9*>& shared,
                                            const std::vector<D3DXMATRIX>& matrices,
                                            const std::vector<float>& positions)
{
    // The old splits, but not the old matrices and positions, are dropped first.
    releaseSplitMaps();
    IDirect3DDevice9* d = device();
    if (!d)
        return D3DERR_INVALIDCALL;
    for (IDirect3DSurface9* from : shared) {
        RenderTargetHandle map = storedTarget(pool, RenderTargetKind::Texture);
        // Each map joins m_storedSplits before its copy. A stop part-way leaves the maps made so
        // far, keeps the previous matrices and positions, and leaves the light unmarked.
        if (!map->isCreated()) {
            logFailedCall(mainLogger(), L"Ulvo::DeferredLight::storeSplitShadowMaps", __LINE__,
                          L"pool.acquireScratch(R32F shadow map)");
            return D3DERR_INVALIDCALL;
        }
        m_storedSplits.push_back(map);
        ULVO_CHECK_RESULT(L"Ulvo::DeferredLight::storeSplitShadowMaps",
                          d->StretchRect(from, nullptr, map->getSurface(), nullptr, D3DTEXF_NONE));
    }
    // With an empty list of shared surfaces, only the matrices and positions are stored.
    // m_storedSplits stays empty, so needsShadowUpdate still reports a directional light as
    // needing an update.
    m_storedSplitMatrices = matrices;
    m_storedSplitPositions = positions;
    markStored();
    return D3D_OK;
}

std::vector<IDirect3DTexture9*> DeferredLight::getStaticSplitMaps() const
{
    std::vector<IDirect3DTexture9*> maps;
    // The textures come in the same order as the shared surfaces that were stored.
    for (const RenderTargetHandle& map : m_storedSplits)
        maps.push_back(map->getTexture());
    return maps;
}

void DeferredLight::releaseSplitMaps()
{
    m_storedSplits.clear();
}

void DeferredLight::releaseShadowMaps()
{
    m_storedSpot.reset();
    m_storedPoint.reset();
    releaseSplitMaps();
    // Setting dirty ensures the next render stores new maps even for STATIC lights that did not
    // move.
    m_dirty = true;
}

void DeferredLight::setShadowQuality(MyQuality quality)
{
    // Children are always updated first, even when this light's own quality is unchanged. Each
    // child releases its own maps only when its quality changes.
    for (DeferredLight* child : m_children) {
        if (child)
            child->setShadowQuality(quality);
    }
    if (quality == m_shadowQuality)
        return;
    m_shadowQuality = quality;
    releaseShadowMaps();
}

void DeferredLight::onLostDevice()
{
    releaseShadowMaps();
}

// ------------------------------------------------------------------ attachment and effects

void DeferredLight::setAttachedObject(AttachPoint* point)
{
    // The old connection is cut before the new one is made, so the light listens to at most one
    // attach point.
    if (m_attachedObject)
        m_attachedObject->onDeleted.disconnect(this);
    m_attachedObject = point;
    if (m_attachedObject)
        m_attachedObject->onDeleted.connect(this, &DeferredLight::onObjectDeleted);
    // Each child connects to the same point on its own, so a deleted point clears every child's
    // pointer through its own signal.
    for (DeferredLight* child : m_children) {
        if (child)
            child->setAttachedObject(point);
    }
}

void DeferredLight::onObjectDeleted(NamedObject* object)
{
    // Only the pointer is cleared; there is nothing to disconnect from an object being deleted.
    if (object && object == static_cast<NamedObject*>(m_attachedObject))
        m_attachedObject = nullptr;
}

void DeferredLight::setEffectParameters(ID3DXEffect* effect, bool hdr)
{
    if (!effect)
        return;
    const bool positioned = m_type == LIGHT_POINT || m_type == LIGHT_SPOT;
    const bool directed = m_type == LIGHT_SPOT || m_type == LIGHT_DIR;
    const D3DXVECTOR3 position = getWorldPosition();
    const D3DXVECTOR3 direction = getWorldDirection();
    if (positioned) {
        D3DXMATRIX scaling, translation, world;
        D3DXMatrixScaling(&scaling, m_radius, m_radius, m_radius);
        D3DXMatrixTranslation(&translation, position.x, position.y, position.z);
        // With the row-vector order of D3DX, the unit light volume is scaled by the radius first
        // and then moved to the light's position.
        world = scaling * translation;
        effect->SetMatrix("World", &world);
        effect->SetValue("lightPosition", &position, 12);
        effect->SetFloat("lightRadius", m_radius);
        effect->SetFloat("lightFalloffRadius", m_falloffRadius);
    }
    const float intensity = getCurrentIntensity();
    // Outside HDR, the intensity is clamped to 0..1.
    effect->SetFloat("lightIntensity", hdr ? intensity : std::clamp(intensity, 0.0f, 1.0f));
    effect->SetValue("lightColor", &m_color, 16);
    effect->SetValue("lightAmbientColor", &m_ambientColor, 16);
    if (directed)
        effect->SetValue("lightDirection", &direction, 12);
    if (m_type == LIGHT_SPOT) {
        // THETA is in degrees; the effect gets the cosine of that angle, while the falloff value
        // is passed unchanged.
        effect->SetFloat("lightTheta", std::cos(m_theta * kDegreesToRadians));
        effect->SetFloat("lightFalloffTheta", m_falloffTheta);
    }
    // Parameter names are passed exactly as written and must match the effect's. The byte counts
    // 12, 16 and 8 match float3, float4 and float2. A COMBINATION sets only the intensity,
    // colours, density and specular values.
    effect->SetValue("shadowDenisty", &m_shadowDensity, 12);
    effect->SetValue("lightSpecularMulti", &m_specularMultiplier, 8);
    if (m_type == LIGHT_DIR)
        effect->SetBool("isSkyLight", m_skyLight);
}

} // namespace Ulvo
