/*
 * Builds the render passes and post effects from a configuration XML tree and holds them in owned,
 * reference-counted lists. It also wires the deferred, HDR and post-effect stages together through
 * signals, so a mode change in one reaches the others and the forward renderer. load reads the
 * passes first, then the post effects, the stage configurations, the active lists and the string
 * mappings, so each name listed later resolves against objects made earlier. A parameter mapping
 * routes one string to any number of effect parameters. Teardown releases passes and effects
 * before resetting the stages they belong to.
 */
#include "render/manager/RenderManager.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "render/manager/DeferredStage.h"
#include "render/manager/HDRStage.h"
#include "render/manager/PostEffectStage.h"
#include "render/manager/RenderPostEffect.h"
#include "render/passes/RenderPass.h"
#include "render/passes/RenderPassZBuffer.h"

#include <algorithm>

namespace Ulvo {

namespace {

// WATER_QUALITY and SHADOW_QUALITY: the exact keywords, any other text low.
MyQuality qualityFromKeyword(const std::wstring& word)
{
    // The comparisons are exact and case-sensitive, so "high" or "High" falls through to
    // QUALITY_LOW.
    if (word == L"HIGH")
        return QUALITY_HIGH;
    if (word == L"MEDIUM")
        return QUALITY_MEDIUM;
    if (word == L"NONE")
        return QUALITY_NONE;
    return QUALITY_LOW;
}

// Every free value of the root's first child of that name.
std::vector<std::wstring> listedNames(XMLNode* root, const wchar_t* child)
{
    std::vector<std::wstring> names;
    // A missing child gives an empty list, so the caller's loop does nothing.
    if (XMLNode* node = root->getNode(child)) {
        for (const XMLProperty* value : node->getProperties())
            names.push_back(value->getValue());
    }
    return names;
}

// The floats of a blank-separated list; empty unless it holds at least `needed` items.
std::vector<float> floatList(XMLNode* node, const wchar_t* name, std::size_t needed)
{
    std::vector<float> values;
    XMLAttribute* attribute = node->getAttribute(name);
    if (!attribute)
        return values;
    for (const std::wstring& item : XMLValueList::split(attribute->getValue(), L' '))
        values.push_back(XMLProperty(item).getFloat());
    // For example, "1 2 3" with needed 4 yields an empty vector, so no vector is applied. Items
    // beyond `needed` are kept, but callers read only the first four or sixteen.
    if (values.size() < needed)
        values.clear();
    return values;
}

} // namespace

// Connecting to backBufferSizeChanged lets onScreenSizeChanged re-announce the target size while
// it follows the screen. followDevice hooks the device link, so a lost device clears the cached
// frame texture and surface.
RenderManager::RenderManager() : m_d3d(D3DInterface::getInstance()), m_forward(*this), m_deviceLink(*this)
{
    registerCommands(kCommands);
    registerRenderPassKinds(m_passKinds);
    m_d3d->backBufferSizeChanged.connect(this, &RenderManager::onScreenSizeChanged);
    m_deviceLink.followDevice();
}

RenderManager::~RenderManager()
{
    // List 0 is the forward list and list 1 the deferred list (see load). Both are emptied before
    // the passes are released, so neither keeps a released pass.
    m_forward.clearPasses(0);
    m_forward.clearPasses(1);
    for (RenderPass* pass : m_passes)
        pass->Release();
    m_passes.clear();
    // Each effect deactivates itself with its renderer, which is still there.
    if (m_postEffects)
        m_postEffects->getActiveEffects().clear();
    for (RenderPostEffect* effect : m_postEffectList)
        effect->Release();
    m_postEffectList.clear();
    m_overlays.clear();
    m_mappings.clear();
    // Gives back the reference getZBufferPass took when it built the pass.
    releaseAndNull(m_zBufferPass);
    // The stages are reset only after the passes and effects that work with them are gone.
    m_postEffects.reset();
    m_hdr.reset();
    m_deferred.reset();
}

void RenderManager::setRenderers(DeferredStage* deferred, HDRStage* hdr, PostEffectStage* postEffects)
{
    // Any non-null stage counts as set, so a first call with three nulls leaves the way open. A
    // refused call still deletes what it was handed, so ownership always passes.
    if (m_deferred || m_hdr || m_postEffects) {
        mainLogger().log(100, LOG_TYPE_ERROR, L"Ulvo::RenderManager::setRenderers: the renderers are set already\n");
        delete deferred;
        delete hdr;
        delete postEffects;
        return;
    }
    m_deferred.reset(deferred);
    m_hdr.reset(hdr);
    m_postEffects.reset(postEffects);
    // Only the stages handed down get a slot; a null stage is simply not connected.
    if (m_hdr)
        m_hdr->modeChanged.connect(this, &RenderManager::onHDRModeChanged);
    if (m_deferred)
        m_deferred->enabledChanged.connect(this, &RenderManager::onDeferredRenderingChanged);
}

// ------------------------------------------------------------------ configuration

void RenderManager::load(XMLNode* root, PassTargetPayer* payer)
{
    if (!root)
        return;
    // Passes come first so that ACTIVE_RENDERPASSES and ACTIVE_OVERLAYPASSES below can find them
    // by name.
    loadPasses(root, payer);
    for (unsigned i = 0, n = root->getNodeCount(L"POSTEFFECT"); i < n; ++i) {
        XMLNode* node = root->getNode(L"POSTEFFECT", static_cast<int>(i));
        // Without a post-effect stage no effect is made, so later post-effect names find nothing
        // and the activate and deactivate calls ignore the null.
        RenderPostEffect* effect = m_postEffects ? m_postEffects->createPostEffect(*node) : nullptr;
        if (effect)
            m_postEffectList.push_back(effect);
    }
    if (XMLNode* node = root->getNode(L"DEFERRED_RENDERING"); node && m_deferred)
        m_deferred->loadConfig(*node);
    if (XMLNode* node = root->getNode(L"HDR_RENDERING"); node && m_hdr)
        m_hdr->loadConfig(*node);
    if (XMLNode* node = root->getNode(L"FORWARD_RENDERING"))
        m_forward.loadConfig(*node);
    if (XMLNode* node = root->getNode(L"POSTEFFECT_RENDERING"); node && m_postEffects)
        m_postEffects->loadConfig(*node);
    // Names here join both lists; the _DEFERRED and _FORWARD variants join only list 1 or list 0.
    for (const std::wstring& name : listedNames(root, L"ACTIVE_RENDERPASSES")) {
        m_forward.addPass(name, 0);
        m_forward.addPass(name, 1);
    }
    for (const std::wstring& name : listedNames(root, L"ACTIVE_RENDERPASSES_DEFERRED"))
        m_forward.addPass(name, 1);
    for (const std::wstring& name : listedNames(root, L"ACTIVE_RENDERPASSES_FORWARD"))
        m_forward.addPass(name, 0);
    // An unknown name gives null, which addOverlayPass ignores.
    for (const std::wstring& name : listedNames(root, L"ACTIVE_OVERLAYPASSES"))
        addOverlayPass(getRenderPass(name));
    for (const std::wstring& name : listedNames(root, L"ACTIVE_POSTEFFECTS"))
        activatePostEffect(getPostEffect(name));
    // Runs after activation, so a name listed in both ends up inactive.
    for (const std::wstring& name : listedNames(root, L"INACTIVE_POSTEFFECTS"))
        deactivatePostEffect(getPostEffect(name));
    if (XMLNode* node = root->getNode(L"POSTEFFECTS_STRING_MAPPINGS"))
        loadStringMappings(node);
    std::wstring word;
    if (root->readString(L"WATER_QUALITY", word))
        setWaterQuality(qualityFromKeyword(word));
    if (root->readString(L"SHADOW_QUALITY", word))
        setShadowQuality(qualityFromKeyword(word));
    // skip starts at the current level and is applied only when the attribute is present. Passing
    // the same level again re-applies the priority but emits no signal.
    uint32_t skip = m_skipLevel;
    if (root->readInt(L"SKIP_POSTEFFECTS", skip))
        setSkipPostEffects(skip);
}

void RenderManager::loadPasses(XMLNode* root, PassTargetPayer* payer)
{
    for (unsigned i = 0, n = root->getNodeCount(L"RENDERPASS"); i < n; ++i) {
        RenderPass* pass = createRenderPassFromXml(root->getNode(L"RENDERPASS", static_cast<int>(i)), this);
        if (!pass)
            continue;
        // The budget check runs before the pass gets the graph or replaces anything, so a refused
        // pass leaves the existing pass of its name untouched.
        if (payer && !paidFor(*pass, *payer)) {
            mainLogger().log(
                50, LOG_TYPE_ERROR,
                L"Ulvo::RenderManager::load: RENDERPASS \"" + pass->getName() + L"\" would hold " +
                    std::to_wstring(pass->targetBytes() >> 20) +
                    L" MB of render targets, more than the loaded scenes may still hold; it is left out\n");
            pass->Release();
            continue;
        }
        // A configuration read after the graph was set (the game's, after the engine's start)
        // draws that graph too.
        pass->setSceneGraph(m_sceneGraph);
        // Walks backwards so that erasing index k shifts no entry still to be visited. Every older
        // pass of the name goes, not only the first, which also lets a later RENDERPASS in the
        // same file replace an earlier one.
        for (std::size_t k = m_passes.size(); k-- > 0;) {
            RenderPass* old = m_passes[k];
            if (old->getName() != pass->getName())
                continue;
            // From both lists: the inactive one would keep the released pass for the next switch.
            m_forward.removePass(old, 0);
            m_forward.removePass(old, 1);
            m_passes.erase(m_passes.begin() + static_cast<std::ptrdiff_t>(k));
            old->Release();
        }
        m_passes.push_back(pass);
    }
}

// Without the give-back, a replacement would be charged while the pass it replaces was still
// counted. The method is const but changes the payer through its reference, and the result of
// re-paying is not checked.
bool RenderManager::paidFor(const RenderPass& pass, PassTargetPayer& payer) const
{
    // The passes it replaces give their share back first, and take it again when it is refused.
    for (RenderPass* old : m_passes)
        if (old->getName() == pass.getName())
            payer.giveBack(*old);
    if (payer.pay(pass, pass.targetBytes()))
        return true;
    for (RenderPass* old : m_passes)
        if (old->getName() == pass.getName())
            payer.pay(*old, old->targetBytes());
    return false;
}

void RenderManager::loadStringMappings(XMLNode* mappings)
{
    for (unsigned i = 0, n = mappings->getNodeCount(L"STRING_MAPPING"); i < n; ++i) {
        XMLNode* entry = mappings->getNode(L"STRING_MAPPING", static_cast<int>(i));
        std::wstring effectName, mapping, parameter;
        // All three attributes are required, and reading stops at the first one missing.
        if (!entry->readString(L"POSTEFFECT_NAME", effectName) || !entry->readString(L"STRING", mapping) ||
            !entry->readString(L"PARAM_TO_CHANGE", parameter)) {
            mainLogger().log(50, LOG_TYPE_WARNING,
                             L"Ulvo::RenderManager::load: a STRING_MAPPING lacks POSTEFFECT_NAME, STRING or "
                             L"PARAM_TO_CHANGE and is skipped\n");
            continue;
        }
        // getPostEffect also searches inside combinations, so a mapping can target a child effect.
        RenderPostEffect* effect = getPostEffect(effectName);
        if (!effect) {
            mainLogger().log(50, LOG_TYPE_WARNING,
                             L"Ulvo::RenderManager::load: STRING_MAPPING \"" + mapping +
                                 L"\" names the post effect \"" + effectName +
                                 L"\", which does not exist, and is skipped\n");
            continue;
        }
        // The key is created only after the effect was found, so every key this loop adds has at
        // least one target.
        std::vector<ParameterMappingTarget>& targets = m_mappings[mapping];
        const bool listed = std::any_of(targets.begin(), targets.end(), [&](const ParameterMappingTarget& t) {
            return t.effect == effect && t.parameter == parameter;
        });
        // A repeated (effect, parameter) pair is not added twice, but the entry's initial values
        // below are still applied.
        if (!listed)
            targets.push_back(ParameterMappingTarget{effect, parameter});
        // Initial values go through the whole mapping, so they reach every target listed under
        // that string so far, not only this entry's.
        applyInitialValues(entry, mapping);
    }
    // INITIALIZE entries run after every STRING_MAPPING; a string that is not a key makes the
    // setters return false and changes nothing.
    for (unsigned i = 0, n = mappings->getNodeCount(L"INITIALIZE"); i < n; ++i) {
        XMLNode* entry = mappings->getNode(L"INITIALIZE", static_cast<int>(i));
        std::wstring mapping;
        if (entry->readString(L"STRING", mapping))
            applyInitialValues(entry, mapping);
    }
}

void RenderManager::applyInitialValues(XMLNode* entry, const std::wstring& mapping)
{
    // The three initial values are independent and optional, and are applied in the order float,
    // vector, matrix.
    float value = 0.0f;
    if (entry->readFloat(L"INITIAL_VALUE", value))
        setPostEffectParamFloat(mapping, value);
    const std::vector<float> vector = floatList(entry, L"INITIAL_VECTOR", 4);
    if (!vector.empty())
        setPostEffectParamVector(mapping, D3DXVECTOR4(vector[0], vector[1], vector[2], vector[3]));
    const std::vector<float> matrix = floatList(entry, L"INITIAL_MATRIX", 16);
    if (!matrix.empty())
        setPostEffectParamMatrix(mapping, D3DXMATRIX(matrix.data()));
}

void RenderManager::setSceneGraph(SceneGraph* sceneGraph)
{
    // Stored first so that passes loaded and the z-buffer pass built later get the same graph.
    m_sceneGraph = sceneGraph;
    for (RenderPass* pass : m_passes)
        pass->setSceneGraph(sceneGraph);
    if (m_zBufferPass)
        m_zBufferPass->setSceneGraph(sceneGraph);
    for (RenderPostEffect* effect : getActivePostEffects())
        effect->initHandles();
    m_forward.setSceneGraph(sceneGraph);
    if (m_hdr)
        m_hdr->resetAdaptationTime();
    if (m_deferred)
        m_deferred->setSceneGraph(sceneGraph);
    // Re-sends the current HDR mode (0 without an HDR stage) to the deferred, post-effect and
    // forward renderers so they agree after the graph change.
    onHDRModeChanged(m_hdr ? m_hdr->getMode() : 0);
}

// ------------------------------------------------------------------ passes

RenderPass* RenderManager::getRenderPass(const std::wstring& name) const
{
    return findNamedObject(m_passes, name);
}

void RenderManager::addOverlayPass(RenderPass* pass)
{
    // Null and already-listed passes are ignored, so the list holds each pass once, with one
    // reference.
    if (!pass || std::find(m_overlays.begin(), m_overlays.end(), pass) != m_overlays.end())
        return;
    m_overlays.push_back(pass);
    pass->addRef();
}

void RenderManager::removeOverlayPass(RenderPass* pass)
{
    auto found = std::find(m_overlays.begin(), m_overlays.end(), pass);
    if (found == m_overlays.end())
        return;
    m_overlays.erase(found);
    // Gives back the reference taken in addOverlayPass. Passes are matched by pointer, not by
    // name.
    pass->release();
}

// ------------------------------------------------------------------ post effects

RenderPostEffect* RenderManager::getPostEffect(const std::wstring& name) const
{
    // Effects are searched in definition order; the first match wins, including one found inside a
    // combination.
    for (RenderPostEffect* effect : m_postEffectList) {
        if (RenderPostEffect* found = effect->findByName(name))
            return found;
    }
    return nullptr;
}

const std::vector<RenderPostEffect*>& RenderManager::getActivePostEffects() const
{
    // The static empty vector gives a reference that stays valid, so callers can loop without
    // checking for a stage.
    static const std::vector<RenderPostEffect*> none;
    return m_postEffects ? m_postEffects->getActiveEffects() : none;
}

bool RenderManager::isDeferredEnabled() const
{
    return m_deferred && m_deferred->isEnabled();
}

bool RenderManager::lightsForwardImage() const
{
    // Any non-zero HDR mode counts as on.
    return isDeferredEnabled() || (m_hdr && m_hdr->getMode() != 0);
}

void RenderManager::sortActivePostEffects()
{
    // Requires a post-effect stage; every caller in this file checks for one first. std::sort is
    // not stable, so effects of equal priority may change order.
    std::vector<RenderPostEffect*>& active = m_postEffects->getActiveEffects();
    std::sort(active.begin(), active.end(),
              [](RenderPostEffect* a, RenderPostEffect* b) { return a->getPriority() < b->getPriority(); });
}

void RenderManager::activatePostEffect(RenderPostEffect* effect)
{
    if (!effect || !m_postEffects)
        return;
    std::vector<RenderPostEffect*>& active = m_postEffects->getActiveEffects();
    if (std::find(active.begin(), active.end(), effect) != active.end())
        return;
    // Handles are prepared before activate. A true result re-initialises every pass of the stage
    // before the effect joins the list.
    effect->initHandles();
    if (effect->activate())
        m_postEffects->initAllPasses();
    active.push_back(effect);
    effect->setDeferredTechnique(isDeferredEnabled());
    sortActivePostEffects();
    // Re-applies the skip level so the new effect gets its current priority. The level is
    // unchanged, so no signal is emitted.
    setSkipPostEffects(m_skipLevel);
}

void RenderManager::deactivatePostEffect(RenderPostEffect* effect)
{
    if (!effect || !m_postEffects)
        return;
    // deactivate is called even when the effect was not in the active list.
    effect->deactivate();
    std::vector<RenderPostEffect*>& active = m_postEffects->getActiveEffects();
    active.erase(std::remove(active.begin(), active.end(), effect), active.end());
    sortActivePostEffects();
    effect->setDeferredTechnique(isDeferredEnabled());
}

void RenderManager::deactivatePostEffectByName(const std::wstring& name)
{
    deactivatePostEffect(getPostEffect(name));
}

bool RenderManager::setPostEffectParamFloat(const std::wstring& mapping, float value)
{
    const auto found = m_mappings.find(mapping);
    if (found == m_mappings.end())
        return false;
    bool all = true;
    for (const ParameterMappingTarget& target : found->second)
        all = target.effect->setParamFloat(target.parameter, value) && all;
    return all;
}

bool RenderManager::setPostEffectParamVector(const std::wstring& mapping, const D3DXVECTOR4& value)
{
    const auto found = m_mappings.find(mapping);
    if (found == m_mappings.end())
        return false;
    bool all = true;
    for (const ParameterMappingTarget& target : found->second)
        all = target.effect->setParamVector(target.parameter, value) && all;
    return all;
}

bool RenderManager::setPostEffectParamMatrix(const std::wstring& mapping, const D3DXMATRIX& value)
{
    const auto found = m_mappings.find(mapping);
    if (found == m_mappings.end())
        return false;
    bool all = true;
    for (const ParameterMappingTarget& target : found->second)
        all = target.effect->setParamMatrix(target.parameter, value) && all;
    return all;
}

bool RenderManager::getPostEffectParamFloat(const std::wstring& mapping, float& value) const
{
    const auto found = m_mappings.find(mapping);
    if (found == m_mappings.end())
        return false;
    for (const ParameterMappingTarget& target : found->second)
        value = target.effect->getParamFloat(target.parameter);
    return true;
}

bool RenderManager::getPostEffectParamVector(const std::wstring& mapping, D3DXVECTOR4& value) const
{
    const auto found = m_mappings.find(mapping);
    if (found == m_mappings.end())
        return false;
    for (const ParameterMappingTarget& target : found->second)
        value = target.effect->getParamVector(target.parameter);
    return true;
}

std::vector<MappedParameterInfo> RenderManager::getMappedParameters() const
{
    std::vector<MappedParameterInfo> out;
    std::vector<PostEffectStringMapping> records;
    for (const auto& [mapping, targets] : m_mappings) {
        for (const ParameterMappingTarget& target : targets) {
            records.clear();
            // records is reused and cleared for each target. A target whose effect has no record
            // matching its parameter adds nothing; one with several matches adds several entries.
            target.effect->getStringMappings(records);
            for (const PostEffectStringMapping& record : records) {
                if (record.mapping == target.parameter)
                    out.push_back(MappedParameterInfo{mapping, record.kind});
            }
        }
    }
    return out;
}

void RenderManager::setSkipPostEffects(uint32_t level)
{
    // changed is taken before storing. The priority is re-applied on every call, but the signal
    // fires only on a real change.
    const bool changed = level != m_skipLevel;
    m_skipLevel = level;
    for (RenderPostEffect* effect : getActivePostEffects())
        effect->setCurrentPriority(level);
    if (changed)
        skipPostEffectsChanged.emit(level);
}

void RenderManager::setPostEffectsEnabled(bool enabled)
{
    if (m_postEffects)
        m_postEffects->setEnabled(enabled);
}

void RenderManager::setForwardRenderingEnabled(bool enabled)
{
    m_forward.setEnabled(enabled);
}

// ------------------------------------------------------------------ quality, size, modes

void RenderManager::setShadowQuality(MyQuality quality)
{
    // The deferred renderer and the shadow pass kinds follow the settings.
    m_settings.set(RenderSetting::ShadowQuality, quality);
}

void RenderManager::setWaterQuality(MyQuality quality)
{
    // The water and reflection pass kinds follow the settings once they exist.
    m_settings.set(RenderSetting::WaterQuality, quality);
}

RenderPassZBuffer* RenderManager::getZBufferPass()
{
    if (!m_zBufferPass) {
        auto* pass = new RenderPassZBuffer(L"ZBUFFER", this);
        pass->setSceneGraph(m_sceneGraph);
        pass->addRef();
        m_zBufferPass = pass;
    }
    // m_zBufferPass is only ever assigned a RenderPassZBuffer, built above.
    return static_cast<RenderPassZBuffer*>(m_zBufferPass);
}

void RenderManager::getRenderTargetSize(unsigned& width, unsigned& height) const
{
    // 0xFFFFFFFF marks an axis that follows the device, and each axis is decided on its own, so
    // one can be fixed while the other follows.
    width = m_targetWidth == 0xFFFFFFFFu ? m_d3d->getWidth() : m_targetWidth;
    height = m_targetHeight == 0xFFFFFFFFu ? m_d3d->getHeight() : m_targetHeight;
}

void RenderManager::setRenderTargetSize(uint32_t width, uint32_t height)
{
    unsigned oldWidth = 0, oldHeight = 0, newWidth = 0, newHeight = 0;
    // Effective sizes are compared. On a 1920x1080 screen, moving from the default to (1920,
    // 0xFFFFFFFF) keeps 1920x1080, so no signal is sent.
    getRenderTargetSize(oldWidth, oldHeight);
    m_targetWidth = width;
    m_targetHeight = height;
    getRenderTargetSize(newWidth, newHeight);
    if (oldWidth != newWidth || oldHeight != newHeight)
        renderTargetSizeChanged.emit(*this);
}

bool RenderManager::setHDRMode(uint32_t bits)
{
    if (!m_hdr)
        return false;
    // The setting is recorded before setMode and stays recorded even when setMode fails.
    m_settings.set(RenderSetting::HDRActivation, bits);
    return m_hdr->setMode(bits);
}

// ------------------------------------------------------------------ slots

void RenderManager::onHDRModeChanged(const uint32_t& bits)
{
    if (m_deferred)
        m_deferred->setHDRMode(bits);
    if (m_postEffects)
        m_postEffects->setHDRMode(bits);
    m_forward.setHDRMode(bits);
}

void RenderManager::onDeferredRenderingChanged(const bool& deferred)
{
    if (m_postEffects)
        m_postEffects->setDeferredMode(deferred);
    // true selects pass list 1 (deferred), false list 0 (forward).
    m_forward.selectPassList(deferred);
    for (RenderPostEffect* effect : m_postEffectList)
        effect->setDeferredTechnique(deferred);
    // Active effects can be children of combinations that are absent from m_postEffectList, so
    // they are updated separately.
    for (RenderPostEffect* effect : getActivePostEffects())
        effect->setDeferredTechnique(deferred);
}

void RenderManager::onScreenSizeChanged(const unsigned long&, const unsigned long&)
{
    // A target fixed on both axes ignores screen changes; if either axis follows the screen, the
    // size is re-announced.
    if (m_targetWidth != 0xFFFFFFFFu && m_targetHeight != 0xFFFFFFFFu)
        return;
    renderTargetSizeChanged.emit(*this);
}

void RenderManager::onDeviceLost()
{
    // The cached frame texture and surface are forgotten so that nothing uses them once the device
    // is lost.
    m_frameTexture = nullptr;
    m_frameSurface = nullptr;
}

} // namespace Ulvo
