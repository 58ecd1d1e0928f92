/*
 * Builds the deferred, HDR and post-effect renderers for one render manager, points the HDR
 * renderer at the two frame-time sources, and hands all three to the manager.
 */
#include "lighting/LightingRenderers.h"

#include "lighting/deferred/DeferredRenderer.h"
#include "lighting/hdr/HDRRenderer.h"
#include "lighting/posteffects/PostEffectRenderer.h"
#include "render/manager/RenderManager.h"

namespace Ulvo {

DeferredRenderer* attachLightingRenderers(RenderManager& renderManager, const double* gameFrameTime,
                                          const double* realFrameTime)
{
    auto* deferred = new DeferredRenderer(renderManager);
    auto* hdr = new HDRRenderer(renderManager);
    hdr->setFrameTimeSource(gameFrameTime);
    hdr->setRealFrameTimeSource(realFrameTime);
    auto* postEffects = new PostEffectRenderer(renderManager, deferred);
    renderManager.setRenderers(deferred, hdr, postEffects);
    // Returns null when the manager does not report this deferred renderer as its own after the
    // hand-over.
    return renderManager.getDeferredRenderer() == deferred ? deferred : nullptr;
}

} // namespace Ulvo
