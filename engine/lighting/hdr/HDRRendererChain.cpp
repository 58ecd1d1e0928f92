// The HDR renderer's frame: the hooks after each stage and the nine passes of the chain
// (down-scale, luminance measurement, eye adaptation, bright pass, star source, bloom source,
// star streaks, bloom, tone mapping), all drawn with the techniques of the one HDR effect.
#include "devices/d3d/D3DInterface.h"
#include "graphics/effects/Effect.h"
#include "graphics/effects/EffectPasses.h"
#include "lighting/hdr/HDRRenderer.h"
#include "render/ScopedMeasure.h"
#include "render/ScopedPerfEvent.h"
#include "render/forward/ForwardRenderer.h"
#include "render/manager/DeferredStage.h"
#include "render/manager/PostEffectStage.h"
#include "render/manager/RenderManager.h"

#include <d3dx9effect.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace Ulvo {

namespace {

// Field order must match the vertex format below, because the quad is drawn from this array with
// sizeof(QuadVertex) as the stride.
struct QuadVertex {
    float x, y, z, rhw;
    float u, v;
};
// XYZRHW positions are already in screen pixels, so the quad needs no world, view or projection
// transform.
constexpr DWORD kQuadFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;

// Texture rectangle left, top, right, bottom that maps the whole source onto the whole target.
constexpr float kWholeQuad[4] = {0.0f, 0.0f, 1.0f, 1.0f};

// Min and mag use the same filter, and both axes clamp, so taps pushed past an edge by the sample
// offsets repeat the border texel instead of wrapping to the far side.
void setSampler(IDirect3DDevice9* device, DWORD stage, D3DTEXTUREFILTERTYPE filter)
{
    device->SetSamplerState(stage, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(stage, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// The scissor test ends with the pass that switched it on, however the pass ends.
class ScissorFor {
public:
    // The rectangle is set before the test is switched on, so the test never runs with a stale
    // rectangle.
    ScissorFor(IDirect3DDevice9* device, const RECT& rect) : m_device(device)
    {
        m_device->SetScissorRect(&rect);
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    // The test is switched off on every way out of the pass, including the early false returns
    // after a failed drawPasses.
    ~ScissorFor() { m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE); }
    ScissorFor(const ScissorFor&) = delete;
    ScissorFor& operator=(const ScissorFor&) = delete;

private:
    IDirect3DDevice9* m_device;
};

// The shortest time the adaptation law is given at once (a little under 1/60 s, so that frames
// of 1/60 s each are a step of their own).
constexpr float kAdaptationStep = 0.999f / 60.0f;

// Moves each edge one texel inward; for example {0, 0, 64, 48} becomes {1, 1, 63, 47}. The passes
// that use it map the inset source onto the inset target and scissor to that target, so the outer
// ring of target texels is never written.
RECT shrunk(const RECT& rect)
{
    return RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

} // namespace

// ------------------------------------------------------------------ hooks

void HDRRenderer::beginFrame(ForwardRenderer&)
{
    // Forgets the previous frame's scene, so a hook whose stage gives no result falls back to null
    // rather than last frame's image.
    m_sceneTexture = nullptr;
    m_sceneSurface = nullptr;
}

// The stage's result is fetched whether or not the chain runs, because it is the fallback image.
// With mode HDR_FORWARD | HDR_DEFERRED, postForward skips the chain (its unlessAlso bit is set)
// and postDeferred runs it, so the chain runs only after the latest of the selected stages.
template <class Stage>
void HDRRenderer::hook(Stage& stage, uint32_t runWhen, uint32_t unlessAlso, const wchar_t* section)
{
    ScopedMeasure measure(section);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    const bool ok = stage.getResult(texture, surface);
    if ((m_mode & runWhen) && !(m_mode & unlessAlso)) {
        // A stage that gave no result leaves the scene null; makeHDR then skips all nine passes
        // and copies nothing.
        m_sceneTexture = ok ? texture : nullptr;
        m_sceneSurface = ok ? surface : nullptr;
        makeHDR();
        // The return of makeHDR is not needed here: a failed chain has already copied the scene
        // into the result target, so the result is passed on in either case.
        if (getResultSurface() && targetsUsable()) {
            m_lastResultTexture = getResultTexture();
            m_lastResultSurface = getResultSurface();
            return;
        }
        // Without targets there is no tone-mapped image: the stage's own goes on.
    }
    // When the stage failed, the scene kept from an earlier hook this frame is passed on, or null
    // after beginFrame.
    m_lastResultTexture = ok ? texture : m_sceneTexture;
    m_lastResultSurface = ok ? surface : m_sceneSurface;
}

void HDRRenderer::postForward(ForwardRenderer& forward)
{
    hook(forward, HDR_FORWARD, HDR_DEFERRED, L"HDRRenderer.postForward");
}

void HDRRenderer::postDeferred(DeferredStage& deferred)
{
    hook(deferred, HDR_DEFERRED, HDR_POSTEFFECTS, L"HDRRenderer.postDeferred");
}

void HDRRenderer::postPostEffects(PostEffectStage& postEffects)
{
    hook(postEffects, HDR_POSTEFFECTS, 0, L"HDRRenderer.postPostEffects");
}

// True only when both the texture and the surface are set.
bool HDRRenderer::getLastResult(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface)
{
    texture = m_lastResultTexture;
    surface = m_lastResultSurface;
    return texture && surface;
}

// ------------------------------------------------------------------ the chain

bool HDRRenderer::makeHDR()
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Without a result target or a device nothing is drawn, and the scene is not even copied.
    if (!getResultSurface() || !device)
        return false;
    // After a reset the pool's new targets hold no content, so the start targets are cleared
    // before the usability check and before any pass reads them.
    if (m_needsClear)
        clearStartTargets();
    if (!targetsUsable())
        return false;
    ScopedMeasure measure(L"HDRRenderer.makeHDR");
    ScopedPerfEvent event(L"makeHDR");
    // One BeginScene spans all nine passes; both ways out below end the scene.
    device->BeginScene();
    ID3DXEffect* fx = m_effect ? m_effect->getEffect() : nullptr;
    // The && chain runs the passes in order and stops at the first that fails. Each pass reads
    // what the earlier ones wrote: ScaledScene, then the luminance targets, the adapted luminance,
    // BrightPass, StarSource, BloomSource, the star and bloom targets, and finally the result.
    if (fx && m_sceneTexture && m_sceneSurface && scaleHDRScene() && measureLuminace() && calculateNewLuminance() &&
        brightPass() && starSource() && bloomSource() && star() && bloom() && finalizeHDR()) {
        device->EndScene();
        return true;
    }
    if (m_sceneSurface)
        device->StretchRect(m_sceneSurface, nullptr, getResultSurface(), nullptr, D3DTEXF_NONE);
    // Leaves the result as render target 0, so drawing after a failed chain lands in the result.
    device->SetRenderTarget(0, getResultSurface());
    device->EndScene();
    return false;
}

void HDRRenderer::drawFullScreenQuad(float left, float top, float right, float bottom)
{
    ScopedPerfEvent event(L"DrawFullScreenQuad");
    IDirect3DDevice9* device = m_d3d->getDevice();
    IDirect3DSurface9* target = nullptr;
    D3DSURFACE_DESC desc{};
    // The quad takes its size from whatever is render target 0 now, so each pass must set its
    // target before it draws.
    if (FAILED(device->GetRenderTarget(0, &target)) || !target)
        return;
    target->GetDesc(&desc);
    target->Release();
    // In Direct3D 9 pixel centres lie on whole coordinates, so the half-pixel shift lines texel
    // centres up with pixel centres; a 64-wide target gets x from -0.5 to 63.5.
    const float width = static_cast<float>(desc.Width) - 0.5f;
    const float height = static_cast<float>(desc.Height) - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1.0f, left, top},
                                {width, -0.5f, 0.5f, 1.0f, right, top},
                                {-0.5f, height, 0.5f, 1.0f, left, bottom},
                                {width, height, 0.5f, 1.0f, right, bottom}};
    // Depth testing is switched off only for this draw and switched back on afterwards.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetFVF(kQuadFVF);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

bool HDRRenderer::drawPasses(const float coords[4])
{
    // Every pass of the current technique draws the same quad with the same texture rectangle.
    return runEffectPasses(m_effect->getEffect(), [&] { drawFullScreenQuad(coords); });
}

bool HDRRenderer::scaleHDRScene()
{
    ScopedPerfEvent event(L"scaleHDRScene");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    unsigned width = 0, height = 0;
    m_owner.getRenderTargetSize(width, height);
    // The crop is centred in the render target. With a 1280-wide target and a cropped width of
    // 1276, left is 2 and the source spans x 2 to 1278.
    const LONG left = static_cast<LONG>((width - m_croppedWidth) / 2);
    const LONG top = static_cast<LONG>((height - m_croppedHeight) / 2);
    const RECT source{left, top, left + static_cast<LONG>(m_croppedWidth), top + static_cast<LONG>(m_croppedHeight)};
    float coords[4];
    // Only the source rectangle is given, so the cropped part of the scene fills the whole of
    // ScaledScene.
    getTextureCoords(m_sceneTexture, &source, getTexture(ScaledScene), nullptr, coords);
    D3DXVECTOR2 offsets[16] = {};
    // The offsets are measured in texels of the full render-target size, from -1.5 to +1.5, so the
    // sixteen taps hit the centres of a 4x4 block of scene texels.
    getSampleOffsetsDownScale4x4(width, height, offsets);
    fx->SetTechnique("DownScale4x4");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    device->SetRenderTarget(0, getSurface(ScaledScene));
    device->SetTexture(0, m_sceneTexture);
    // Point sampling is used because the offsets already land on texel centres.
    setSampler(device, 0, D3DTEXF_POINT);
    return drawPasses(coords);
}

bool HDRRenderer::measureLuminace()
{
    ScopedPerfEvent event(L"measureLuminace");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    D3DXVECTOR2 offsets[16] = {};
    // Taps at -1, 0 and +1 steps of 1/192 on each axis; only nine of the sixteen offsets are
    // filled and the rest stay zero.
    const float tU = 1.0f / (3.0f * 64.0f), tV = 1.0f / (3.0f * 64.0f);
    int index = 0;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            offsets[index++] = D3DXVECTOR2(static_cast<float>(x) * tU, static_cast<float>(y) * tV);
    fx->SetTechnique("SampleAvgLum");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    device->SetRenderTarget(0, getSurface(Luminance3));
    device->SetTexture(0, getTexture(ScaledScene));
    setSampler(device, 0, D3DTEXF_LINEAR);
    setSampler(device, 1, D3DTEXF_LINEAR);
    if (!drawPasses(kWholeQuad))
        return false;
    // 64 to 16 to 4 texels, then the one average, back from the logarithm.
    const std::pair<Target, Target> steps[] = {
        {Luminance3, Luminance2}, {Luminance2, Luminance1}, {Luminance1, Luminance0}};
    // Each step sizes its 4x4 offsets from the texels of its own source, so each target averages
    // sixteen texels of the one before.
    for (const auto& [source, dest] : steps) {
        D3DSURFACE_DESC desc{};
        getTexture(source)->GetLevelDesc(0, &desc);
        getSampleOffsetsDownScale4x4(desc.Width, desc.Height, offsets);
        // Only the last step, into the one-texel Luminance0, uses the Exp variant.
        fx->SetTechnique(dest == Luminance0 ? "ResampleAvgLumExp" : "ResampleAvgLum");
        fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
        device->SetRenderTarget(0, getSurface(dest));
        device->SetTexture(0, getTexture(source));
        setSampler(device, 0, D3DTEXF_POINT);
        if (!drawPasses(kWholeQuad))
            return false;
    }
    return true;
}

bool HDRRenderer::calculateNewLuminance()
{
    ScopedPerfEvent event(L"calculateNewLuminance");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    // Swapping the two handles turns last chain's adapted luminance into the input and frees the
    // other target for the new value, so no texture is read and written in the same pass.
    std::swap(m_targets[AdaptedLumCur], m_targets[AdaptedLumLast]);
    fx->SetTechnique("CalculateAdaptedLum");
    // The time gathers here, where every chain passes (the forward stage may be off), once per
    // frame however many stages the chain follows. The law is handed the gathered time once it
    // reaches 1/60 s and nothing on the runs in between, so the eye adapts at the same speed at any
    // frame rate: shorter steps would be rounded away by the half floats of the targets.
    // While the game's time stands (a pause, or a time factor of 0) the eye goes on with the real
    // time: a chain made then starts from black and would otherwise leave the picture white until
    // the game runs again.
    const uint32_t frame = m_owner.getFrameCounter();
    // The first chain ever gathers time (m_timeGathered is false); a second chain in the same
    // frame adds nothing.
    if (m_frameTime && (!m_timeGathered || frame != m_gatheredFrame)) {
        double step = *m_frameTime;
        // A zero or negative game time is replaced by the real time when a real source is set;
        // otherwise it is added as it is.
        if (step <= 0.0 && m_realFrameTime)
            step = *m_realFrameTime;
        m_adaptationTime += static_cast<float>(step);
    }
    m_gatheredFrame = frame;
    m_timeGathered = true;
    // kAdaptationStep is 0.999 / 60, about 0.01665 s. At 120 fps the first frame gathers 0.00833
    // and hands the shader 0; the next gathers 0.01667, which is handed over whole, and the sum
    // restarts at 0.
    if (m_adaptationTime >= kAdaptationStep) {
        fx->SetFloat("g_fElapsedTime", m_adaptationTime);
        m_adaptationTime = 0.0f;
    } else {
        fx->SetFloat("g_fElapsedTime", 0.0f);
    }
    // The new adapted value is written from the previous one (stage 0) and this chain's average
    // (stage 1).
    device->SetRenderTarget(0, getSurface(AdaptedLumCur));
    device->SetTexture(0, getTexture(AdaptedLumLast));
    device->SetTexture(1, getTexture(Luminance0));
    setSampler(device, 0, D3DTEXF_POINT);
    setSampler(device, 1, D3DTEXF_POINT);
    drawPasses(kWholeQuad);
    return true;
}

bool HDRRenderer::brightPass()
{
    ScopedPerfEvent event(L"brightPass");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    // The threshold, the offset and the middle gray are set before the technique is chosen;
    // SetFloat does not depend on the technique.
    fx->SetFloat("g_fBrightThreshold", m_brightThreshold);
    fx->SetFloat("g_fBrightOffset", m_brightOffset);
    fx->SetFloat("g_fMiddleGray", m_middleGray);
    RECT source{}, dest{};
    getTextureRect(getTexture(ScaledScene), &source);
    getTextureRect(getTexture(BrightPass), &dest);
    // Both rectangles are inset, so the source's border ring maps onto the target's border ring,
    // which the scissor keeps unwritten.
    source = shrunk(source);
    dest = shrunk(dest);
    float coords[4];
    getTextureCoords(getTexture(ScaledScene), &source, getTexture(BrightPass), &dest, coords);
    fx->SetTechnique("BrightPassFilter");
    device->SetRenderTarget(0, getSurface(BrightPass));
    device->SetTexture(0, getTexture(ScaledScene));
    // The bright pass reads the luminance adapted this chain, so calculateNewLuminance must run
    // first.
    device->SetTexture(1, getTexture(AdaptedLumCur));
    ScissorFor scissor(device, dest);
    setSampler(device, 0, D3DTEXF_POINT);
    setSampler(device, 1, D3DTEXF_POINT);
    return drawPasses(coords);
}

bool HDRRenderer::starSource()
{
    ScopedPerfEvent event(L"starSource");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    RECT dest{};
    getTextureRect(getTexture(StarSource), &dest);
    dest = shrunk(dest);
    float coords[4];
    // No source rectangle: all of BrightPass is blurred into the inset part of StarSource.
    getTextureCoords(getTexture(BrightPass), nullptr, getTexture(StarSource), &dest, coords);
    D3DSURFACE_DESC desc{};
    // A failed size query ends the chain here, before anything is drawn.
    if (FAILED(getTexture(BrightPass)->GetLevelDesc(0, &desc)))
        return false;
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    // The offsets are in BrightPass texels, because that is the texture this pass samples.
    getSampleOffsetsGaussBlur5x5(desc.Width, desc.Height, offsets, weights, 1.0f);
    fx->SetTechnique("GaussBlur5x5");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    device->SetRenderTarget(0, getSurface(StarSource));
    device->SetTexture(0, getTexture(BrightPass));
    setSampler(device, 0, D3DTEXF_POINT);
    ScissorFor scissor(device, dest);
    return drawPasses(coords);
}

bool HDRRenderer::bloomSource()
{
    ScopedPerfEvent event(L"bloomSource");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    RECT source{}, dest{};
    getTextureRect(getTexture(StarSource), &source);
    getTextureRect(getTexture(BloomSource), &dest);
    source = shrunk(source);
    dest = shrunk(dest);
    float coords[4];
    getTextureCoords(getTexture(StarSource), &source, getTexture(BloomSource), &dest, coords);
    D3DSURFACE_DESC desc{};
    // The 2x2 offsets are sized from BrightPass texels, while the pass samples StarSource.
    if (FAILED(getTexture(BrightPass)->GetLevelDesc(0, &desc)))
        return false;
    D3DXVECTOR2 offsets[16] = {};
    getSampleOffsetsDownScale2x2(desc.Width, desc.Height, offsets);
    fx->SetTechnique("DownScale2x2");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    device->SetRenderTarget(0, getSurface(BloomSource));
    device->SetTexture(0, getTexture(StarSource));
    setSampler(device, 0, D3DTEXF_POINT);
    ScissorFor scissor(device, dest);
    return drawPasses(coords);
}

bool HDRRenderer::star()
{
    ScopedPerfEvent event(L"star");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    // Star0 is cleared first, so a glare without stars leaves it cleared when the early return
    // below is taken.
    clearTexture(getTexture(Star0));
    const GlareDefinition& glare = m_activeGlare;
    const StarDefinition& starDef = glare.starDefinition;
    if (glare.glareLuminance <= 0.0f || glare.starLuminance <= 0.0f || starDef.getLineCount() <= 0)
        return true;
    const float tanFoV = static_cast<float>(std::atan(0.39269909262657166));
    const D3DXCOLOR white(0.63f, 0.63f, 0.63f, 0.0f);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    D3DSURFACE_DESC desc{};
    if (FAILED(getSurface(StarSource)->GetDesc(&desc)))
        return false;
    const float srcW = static_cast<float>(desc.Width), srcH = static_cast<float>(desc.Height);

    // Three rows of eight colours, from the aberration colours towards white pass by pass.
    D3DXCOLOR colours[3][8];
    // Rows move toward white as p grows: row 0 is a third of the way, row 2 is fully white.
    // chromaticAberration then blends between white (0) and that row (1).
    const auto& aberration = StarDefinition::chromaticAberrationColors();
    for (int p = 0; p < 3; ++p) {
        const float ratio = static_cast<float>(p + 1) / 3.0f;
        for (int s = 0; s < 8; ++s) {
            D3DXCOLOR c = aberration[static_cast<std::size_t>(s)];
            c = c + (white - c) * ratio;
            colours[p][s] = white + (c - white) * glare.chromaticAberration;
        }
    }
    const float radOffset = glare.starInclination + starDef.getInclination();
    // The scale is inversely proportional to the source's width plus height; it is the exponent
    // step of the attenuation and grows eightfold each pass, like the step.
    const float baseScale = ((tanFoV + 0.1f) * 280.0f / (srcW + srcH)) * 1.2f;
    const int lineCount = std::min(starDef.getLineCount(), 8);
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    for (int d = 0; d < lineCount; ++d) {
        const StarLine& line = starDef.getLine(d);
        const float rad = line.inclination + radOffset;
        // One sample length along the line's angle in texture units, sin for u and cos for v, so
        // an angle of 0 streaks along v only.
        D3DXVECTOR2 step(std::sin(rad) / srcW * line.sampleLength, std::cos(rad) / srcH * line.sampleLength);
        float scale = baseScale;
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        IDirect3DTexture9* source = getTexture(StarSource);
        // work alternates between Star1 and Star2. With three passes on line d the draws are
        // StarSource to Star1, Star1 to Star2, then Star2 to Star4 + d; with one pass, StarSource
        // goes straight to Star4 + d.
        std::size_t work = 1;
        const int passes = std::min(line.passes, 3);
        for (int p = 0; p < passes; ++p) {
            const std::size_t dest = p == passes - 1 ? Star0 + 4 + static_cast<std::size_t>(d) : Star0 + work;
            for (int i = 0; i < 8; ++i) {
                // Tap 0 always weighs 1, since any attenuation to the power 0 is 1.
                const float lum = std::pow(line.attenuation, scale * static_cast<float>(i));
                // The first pass uses the whitest row and the last pass uses the most coloured
                // one. The factor (p + 1) * 0.5 gives 0.5, 1 and 1.5 for passes 1 to 3.
                const D3DXCOLOR weight = colours[passes - 1 - p][i] * (lum * static_cast<float>(p + 1) * 0.5f);
                weights[i] = D3DXVECTOR4(weight.r, weight.g, weight.b, weight.a);
                offsets[i] = D3DXVECTOR2(step.x * static_cast<float>(i), step.y * static_cast<float>(i));
                // Taps reaching 0.9 or more of the texture on either axis are dropped with zero
                // weight rather than being clamped onto the edge.
                if (std::fabs(offsets[i].x) >= 0.9f || std::fabs(offsets[i].y) >= 0.9f) {
                    offsets[i] = D3DXVECTOR2(0.0f, 0.0f);
                    weights[i] = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
                }
            }
            fx->SetTechnique("Star");
            fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
            // Only the eight star weights are sent; the offsets keep their sixteen entries, the
            // last eight zero.
            fx->SetVectorArray("g_avSampleWeights", weights, 8);
            device->SetRenderTarget(0, m_targets[dest]->getSurface());
            device->SetTexture(0, source);
            setSampler(device, 0, D3DTEXF_LINEAR);
            if (!drawPasses(kWholeQuad))
                return false;
            // The next pass samples the streaked image with taps eight times further apart, so
            // three passes cover 7, 56 and 448 steps.
            step *= 8.0f;
            scale *= 8.0f;
            source = m_targets[Star0 + work]->getTexture();
            work = work == 2 ? 1 : work + 1;
        }
    }
    // The finished lines, averaged into star 0.
    for (int i = 0; i < lineCount; ++i) {
        device->SetTexture(static_cast<DWORD>(i), getTexture(static_cast<Target>(Star0 + 4 + i)));
        setSampler(device, static_cast<DWORD>(i), D3DTEXF_LINEAR);
        // Equal shares: with four lines each one weighs 0.25.
        const float share = 1.0f / static_cast<float>(lineCount);
        weights[i] = D3DXVECTOR4(share, share, share, share);
    }
    char technique[32];
    // The technique is named by the line count, for example "MergeTextures_4", so the effect is
    // asked for one technique per count from 1 to 8.
    std::snprintf(technique, sizeof(technique), "MergeTextures_%d", lineCount);
    fx->SetTechnique(technique);
    fx->SetVectorArray("g_avSampleWeights", weights, static_cast<UINT>(lineCount));
    device->SetRenderTarget(0, getSurface(Star0));
    const bool drawn = drawPasses(kWholeQuad);
    // The line textures are unbound so that none stays bound as a texture when it is next a render
    // target.
    for (int i = 0; i < lineCount; ++i)
        device->SetTexture(static_cast<DWORD>(i), nullptr);
    return drawn;
}

bool HDRRenderer::bloom()
{
    ScopedPerfEvent event(L"bloom");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    // Bloom0 is cleared first, so a glare without bloom leaves it cleared when the early return is
    // taken.
    clearTexture(getTexture(Bloom0));
    if (m_activeGlare.glareLuminance <= 0.0f || m_activeGlare.bloomLuminance <= 0.0f)
        return true;
    D3DXVECTOR2 offsets[16] = {};
    D3DXVECTOR4 weights[16] = {};
    float lineOffsets[15] = {};
    RECT source{}, dest{};
    getTextureRect(getTexture(BloomSource), &source);
    getTextureRect(getTexture(Bloom2), &dest);
    source = shrunk(source);
    dest = shrunk(dest);
    float coords[4];
    getTextureCoords(getTexture(BloomSource), &source, getTexture(Bloom2), &dest, coords);
    D3DSURFACE_DESC desc{};
    if (FAILED(getTexture(BloomSource)->GetLevelDesc(0, &desc)))
        return false;
    // First pass: a 5x5 Gauss blur of BloomSource into the inset part of Bloom2.
    getSampleOffsetsGaussBlur5x5(desc.Width, desc.Height, offsets, weights, 1.0f);
    fx->SetTechnique("GaussBlur5x5");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    device->SetRenderTarget(0, getSurface(Bloom2));
    device->SetTexture(0, getTexture(BloomSource));
    setSampler(device, 0, D3DTEXF_POINT);
    {
        ScissorFor scissor(device, dest);
        if (!drawPasses(coords))
            return false;
    }

    if (FAILED(getTexture(Bloom2)->GetLevelDesc(0, &desc)))
        return false;
    // Second pass: a horizontal blur along Bloom2's width, deviation 3 and multiplier 2.
    getSampleOffsetsBloom(desc.Width, lineOffsets, weights, 3.0f, 2.0f);
    // The fifteen line offsets go on x; the sixteenth tap sits at the centre.
    for (int i = 0; i < 16; ++i)
        offsets[i] = D3DXVECTOR2(i < 15 ? lineOffsets[i] : 0.0f, 0.0f);
    fx->SetTechnique("Bloom");
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    device->SetRenderTarget(0, getSurface(Bloom1));
    device->SetTexture(0, getTexture(Bloom2));
    setSampler(device, 0, D3DTEXF_POINT);
    {
        ScissorFor scissor(device, dest);
        drawPasses(coords);
    }

    if (FAILED(getTexture(Bloom1)->GetLevelDesc(0, &desc)))
        return false;
    // Third pass: the same kernel along the height, on y, with the Bloom technique still set from
    // the second pass.
    getSampleOffsetsBloom(desc.Height, lineOffsets, weights, 3.0f, 2.0f);
    for (int i = 0; i < 16; ++i)
        offsets[i] = D3DXVECTOR2(0.0f, i < 15 ? lineOffsets[i] : 0.0f);
    getTextureRect(getTexture(Bloom1), &source);
    source = shrunk(source);
    // No target rectangle and no scissor: the inset of Bloom1 fills the whole of Bloom0.
    getTextureCoords(getTexture(Bloom1), &source, getTexture(Bloom0), nullptr, coords);
    fx->SetValue("g_avSampleOffsets", offsets, sizeof(offsets));
    fx->SetValue("g_avSampleWeights", weights, sizeof(weights));
    device->SetRenderTarget(0, getSurface(Bloom0));
    device->SetTexture(0, getTexture(Bloom1));
    setSampler(device, 0, D3DTEXF_POINT);
    return drawPasses(coords);
}

bool HDRRenderer::finalizeHDR()
{
    ScopedPerfEvent event(L"finalizeHDR");
    IDirect3DDevice9* device = m_d3d->getDevice();
    ID3DXEffect* fx = m_effect->getEffect();
    fx->SetTechnique("FinalScenePass");
    fx->SetFloat("g_fMiddleGray", m_middleGray);
    fx->SetFloat("g_fBloomScale", m_bloomScale);
    fx->SetFloat("g_fStarScale", m_starScale);
    fx->SetFloat("g_fMinLuminance", m_minLuminance);
    fx->SetFloat("g_fMaxLuminance", m_maxLuminance);
    fx->SetInt("g_iToneMapType", m_toneMapping);
    fx->SetBool("g_bEnableBlueShift", m_blueShift ? TRUE : FALSE);
    // The tone-mapped image goes into the result target, at the size of the render target.
    device->SetRenderTarget(0, getResultSurface());
    device->SetTexture(0, m_sceneTexture);
    device->SetTexture(1, getTexture(Bloom0));
    device->SetTexture(2, getTexture(Star0));
    device->SetTexture(3, getTexture(AdaptedLumCur));
    setSampler(device, 0, D3DTEXF_POINT);
    // Bloom and star are sampled linearly; the scene and the one-texel adapted luminance use point
    // sampling.
    setSampler(device, 1, D3DTEXF_LINEAR);
    setSampler(device, 2, D3DTEXF_LINEAR);
    setSampler(device, 3, D3DTEXF_POINT);
    drawPasses(kWholeQuad);
    // All four stages are unbound so the targets can be written by the next chain.
    for (DWORD stage = 0; stage < 4; ++stage)
        device->SetTexture(stage, nullptr);
    return true;
}

// ------------------------------------------------------------------ sampling helpers

HRESULT HDRRenderer::getTextureRect(IDirect3DTexture9* texture, RECT* rect)
{
    // Null arguments give E_INVALIDARG; otherwise the rectangle covers all of level 0, from the
    // origin.
    if (!texture || !rect)
        return E_INVALIDARG;
    D3DSURFACE_DESC desc{};
    const HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr))
        return hr;
    *rect = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    return S_OK;
}

HRESULT HDRRenderer::getTextureCoords(IDirect3DTexture9* source, const RECT* sourceRect, IDirect3DTexture9* dest,
                                      const RECT* destRect, float coords[4])
{
    if (!source || !dest || !coords)
        return E_INVALIDARG;
    coords[0] = 0.0f;
    coords[1] = 0.0f;
    coords[2] = 1.0f;
    coords[3] = 1.0f;
    D3DSURFACE_DESC desc{};
    // A source 64 wide with the rectangle 1 to 63 moves u from 0 to 1/64 = 0.015625 and from 1 to
    // 63/64 = 0.984375.
    if (sourceRect) {
        const HRESULT hr = source->GetLevelDesc(0, &desc);
        if (FAILED(hr))
            return hr;
        const float tU = 1.0f / static_cast<float>(desc.Width), tV = 1.0f / static_cast<float>(desc.Height);
        coords[0] += static_cast<float>(sourceRect->left) * tU;
        coords[1] += static_cast<float>(sourceRect->top) * tV;
        coords[2] -= static_cast<float>(static_cast<LONG>(desc.Width) - sourceRect->right) * tU;
        coords[3] -= static_cast<float>(static_cast<LONG>(desc.Height) - sourceRect->bottom) * tV;
    }
    // A target rectangle widens the range instead: a 32-wide target inset by one texel turns
    // 0.015625 into -0.015625 and 0.984375 into 1.015625, so the whole-target quad carries the
    // inset source across the inset target.
    if (destRect) {
        const HRESULT hr = dest->GetLevelDesc(0, &desc);
        if (FAILED(hr))
            return hr;
        const float tU = 1.0f / static_cast<float>(desc.Width), tV = 1.0f / static_cast<float>(desc.Height);
        coords[0] -= static_cast<float>(destRect->left) * tU;
        coords[1] -= static_cast<float>(destRect->top) * tV;
        coords[2] += static_cast<float>(static_cast<LONG>(desc.Width) - destRect->right) * tU;
        coords[3] += static_cast<float>(static_cast<LONG>(desc.Height) - destRect->bottom) * tV;
    }
    return S_OK;
}

// Row by row, at -1.5, -0.5, +0.5 and +1.5 texels; with width 256 the first offset is (-1.5/256,
// -1.5/256).
void HDRRenderer::getSampleOffsetsDownScale4x4(UINT width, UINT height, D3DXVECTOR2 offsets[16])
{
    const float tU = 1.0f / static_cast<float>(width), tV = 1.0f / static_cast<float>(height);
    int index = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            offsets[index++] = D3DXVECTOR2((static_cast<float>(x) - 1.5f) * tU, (static_cast<float>(y) - 1.5f) * tV);
}

// Only the first four entries are written, at ±0.5 texel; the rest keep what the caller put there.
void HDRRenderer::getSampleOffsetsDownScale2x2(UINT width, UINT height, D3DXVECTOR2 offsets[16])
{
    const float tU = 1.0f / static_cast<float>(width), tV = 1.0f / static_cast<float>(height);
    int index = 0;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            offsets[index++] = D3DXVECTOR2((static_cast<float>(x) - 0.5f) * tU, (static_cast<float>(y) - 0.5f) * tV);
}

float HDRRenderer::gaussianDistribution(float x, float y, float rho)
{
    const double twoPi = 6.2831854820251465;
    // The factor is 1 / sqrt(2π ρ²); with ρ = 1 at (0, 0) the value is about 0.3989.
    float g = static_cast<float>(1.0 / std::sqrt(twoPi * rho * rho));
    g *= std::exp(-(x * x + y * y) / (2.0f * rho * rho));
    return g;
}

void HDRRenderer::getSampleOffsetsGaussBlur5x5(UINT width, UINT height, D3DXVECTOR2 offsets[16],
                                               D3DXVECTOR4 weights[16], float multiplier)
{
    const float tU = 1.0f / static_cast<float>(width), tV = 1.0f / static_cast<float>(height);
    float total = 0.0f;
    int index = 0;
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y) {
            // The taps form a diamond with |x| + |y| ≤ 2, 1 + 3 + 5 + 3 + 1 = 13 of them; entries
            // 13 to 15 keep what the caller put there.
            if (std::abs(x) + std::abs(y) > 2)
                continue;
            offsets[index] = D3DXVECTOR2(static_cast<float>(x) * tU, static_cast<float>(y) * tV);
            const float g = gaussianDistribution(static_cast<float>(x), static_cast<float>(y), 1.0f);
            weights[index] = D3DXVECTOR4(g, g, g, g);
            total += g;
            ++index;
        }
    }
    // The weights are divided by their sum, so together they add up to the multiplier.
    for (int i = 0; i < index; ++i)
        weights[i] = weights[i] / total * multiplier;
}

void HDRRenderer::getSampleOffsetsBloom(UINT size, float offsets[15], D3DXVECTOR4 weights[16], float deviation,
                                        float multiplier)
{
    const float texel = 1.0f / static_cast<float>(size);
    // With deviation 3 and multiplier 2 the centre weight is 2 / sqrt(2π · 9), about 0.266, and
    // tap 1 is about 0.252.
    float g = multiplier * gaussianDistribution(0.0f, 0.0f, deviation);
    offsets[0] = 0.0f;
    weights[0] = D3DXVECTOR4(g, g, g, 1.0f);
    for (int i = 1; i < 8; ++i) {
        g = multiplier * gaussianDistribution(static_cast<float>(i), 0.0f, deviation);
        offsets[i] = static_cast<float>(i) * texel;
        weights[i] = D3DXVECTOR4(g, g, g, 1.0f);
    }
    // Taps 8 to 14 mirror taps 1 to 7 on the negative side; weights[15] keeps what the caller put
    // there.
    for (int i = 8; i < 15; ++i) {
        offsets[i] = -offsets[i - 7];
        weights[i] = weights[i - 7];
    }
}

} // namespace Ulvo
