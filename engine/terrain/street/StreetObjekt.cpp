/*
 * Turns a STREET_DATA node into a drawable road and writes it back on save. The constructor keeps
 * copies of the node and of its spline, and reads the segment count, the draw-last switch and the
 * profile. Build pass 0 reads the path through terrain and spline lookups, bounds the widths and
 * builds the CPU mesh; pass 1 creates the geometry. render loads the effect's matrices once, then
 * sets each profile edge's material and draws that edge as one indexed triangle strip. The
 * camera-dependent bounding box starts at the eye point and grows by each chunk box inside the
 * frustum.
 */
#include "terrain/street/StreetObjekt.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/helpers/Release.h"
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "graphics/effects/Effect.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureCube.h"
#include "render/cameras/Camera.h"
#include "scene/HeightMap.h"
#include "scene/ObjektManager.h"
#include "scene/objects/ObjektDrawing.h"

namespace Ulvo {

namespace {

// Lets a segment without that texture pass null to the effect instead of being dereferenced.
IDirect3DBaseTexture9* deviceTexture(Texture2D* texture)
{
    return texture ? texture->getBaseTexture() : nullptr;
}

} // namespace

StreetObjekt::StreetObjekt(XMLNode* node, ObjektManager* owner) : BaseObjekt(node, owner)
{
    refuseNonFiniteTransform();
    // The bundle's "Render" effect at once, so the first frame is lit like every later one.
    BaseObjekt::selectRenderEffect(0, 0);
    // Paired with stopFollowingDevice in the destructor.
    followDevice();
    XMLNode* data = node ? node->getNode(L"STREET_DATA") : nullptr;
    if (!data)
        return;
    // The copy is what save writes back, so the saved road holds the same STREET_DATA it was built
    // from.
    m_streetData = std::make_unique<XMLNode>(*data);
    data->readInt(L"ANZ_SEGMENTE", m_segmentCount);
    // A count of 0 or -3, for example, is logged and replaced by 1.
    if (m_segmentCount < 1) {
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt ", getName(), L": ANZ_SEGMENTE ", m_segmentCount,
                         L" cannot divide the road, 1 is taken\n");
        m_segmentCount = 1;
    }
    data->readBool(L"DRAW_LAST_SEGMENT", m_drawLastSegment);
    if (XMLNode* profil = data->getNode(L"STREET_PROFIL"))
        loadSegments(*profil);
    if (XMLNode* spline = data->getNode(L"STREET_SPLINE"))
        m_splineNode = std::make_unique<XMLNode>(*spline);
}

StreetObjekt::~StreetObjekt()
{
    stopFollowingDevice();
    releaseDeviceObjects();
}

bool StreetObjekt::save(XMLNode* node)
{
    // A failed base save returns false before TYPE or STREET_DATA is added.
    if (!BaseObjekt::save(node))
        return false;
    ObjektDrawing::setType(*node, L"STREET");
    // A road built without STREET_DATA saves only the base entries and its type.
    if (m_streetData)
        ObjektDrawing::addPart(*node, *m_streetData);
    return true;
}

HeightMap* StreetObjekt::findTerrain(const std::wstring& name) const
{
    if (!m_owner || name.empty())
        return nullptr;
    // dynamic_cast yields null both when no object has that name and when the object found is not
    // a HeightMap.
    return dynamic_cast<HeightMap*>(m_owner->find(name));
}

void StreetObjekt::build(int pass)
{
    switch (pass) {
    case 0:
        // Without a spline node the path is not reloaded. The lambda looks the terrain up by name
        // on each call instead of holding a pointer to it.
        if (m_splineNode)
            m_path.loadStreet(
                *m_splineNode, [this](const std::wstring& name) { return findTerrain(name); }, m_splines);
        // Runs before buildMesh so that the mesh and the carving only ever see the bounded widths.
        boundWidths();
        buildMesh();
        break;
    case 1:
        createGeometry();
        break;
    default:
        // A scene whose other objects need more passes would otherwise carve the trench again.
        break;
    }
}

void StreetObjekt::updateForCamera(Camera* camera, const D3DXVECTOR3* eye)
{
    BaseObjekt::updateForCamera(camera, eye);
    // Set after the base step, so whatever the base decided is overridden.
    m_visible = true;
}

const AABB& StreetObjekt::getBoundingBox(Camera* camera)
{
    const D3DXVECTOR3 eye = camera ? camera->getEyePosition() : D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    // Without a camera the box is the single point at the origin.
    m_cameraBox = AABB(eye, eye);
    if (!camera)
        return m_cameraBox;
    for (const MeshChunk& chunk : m_chunks)
        if (camera->isAABBInFrustum(chunk.box) != 0)
            m_cameraBox.merge(chunk.box);
    return m_cameraBox;
}

void StreetObjekt::render(Camera* camera)
{
    IDirect3DDevice9* device = m_d3d ? m_d3d->getDevice() : nullptr;
    if (!camera || !device || !m_effect || !m_effect->getEffect())
        return;
    // Before pass 1, after a failed creation or for an empty road there is nothing to draw.
    if (!m_vertexBuffer || !m_indexBuffer || !m_vertexDeclaration || m_profile.empty())
        return;
    // Each profile edge owns 2*S indices. For example, P = 4 and m_vertexCount = 80 give S = 10,
    // so edge 2 starts at index 40 and draws 18 triangles.
    const std::size_t P = m_profile.size();
    const std::size_t S = m_vertexCount / (2 * P);
    // With S = 0, 2*S - 2 would wrap around as UINT, and S = 1 gives no triangle.
    if (S < 2)
        return;
    ID3DXEffect* effect = m_effect->getEffect();

    D3DXMATRIX world, worldView, worldViewProjection, inverse;
    D3DXMatrixTransformation(&world, nullptr, nullptr, &m_scale, nullptr, &m_rotation, &m_position);
    D3DXMatrixMultiply(&worldView, &world, &camera->getViewMatrix());
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &camera->getProjectionMatrix());
    // For a world matrix that cannot be inverted (a zero scale, for example), identity stands in
    // for the inverse.
    if (!D3DXMatrixInverse(&inverse, nullptr, &world))
        D3DXMatrixIdentity(&inverse);
    effect->SetMatrix("g_World", &world);
    effect->SetMatrix("g_WorldView", &worldView);
    effect->SetMatrix("g_ViewInv", &camera->getViewInverseMatrix());
    effect->SetMatrix("g_View", &camera->getViewMatrix());
    effect->SetValue("g_MaskColor", &m_maskColor, sizeof(float) * 4);
    effect->SetValue("g_fardist", m_farDist, sizeof(m_farDist));
    effect->SetBool("g_FarFade", TRUE);
    effect->SetValue("g_CameraPosWorld", &m_lastEye, sizeof(float) * 3);
    effect->SetMatrixTranspose("g_WorldTransposeInv", &inverse);
    effect->SetMatrix("g_WorldViewProjection", &worldViewProjection);

    // Other objects compare against the shared record and bind their own buffers again.
    RenderObjekt::setDrawStateMarker(this);
    device->SetVertexDeclaration(m_vertexDeclaration);
    device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(StreetVertex));
    device->SetIndices(m_indexBuffer);

    // With P = 4 and the last segment off, only 3 strips are drawn and the last point's edge is
    // skipped.
    const std::size_t edges = m_drawLastSegment ? P : P - 1;
    for (std::size_t p = 0; p < edges; ++p) {
        const Segment& seg = m_profile[p];
        // The object's alpha scales only the material's alpha, not its colour.
        const float colour[4] = {seg.color[0], seg.color[1], seg.color[2], seg.color[3] * m_alpha};
        effect->SetValue("g_materialcolor", colour, sizeof(colour));
        effect->SetTexture("g_Textur", deviceTexture(seg.diffuseTexture));
        effect->SetBool("g_useDiffTextur", seg.diffuseTexture != nullptr);
        effect->SetFloat("g_SpecExpon", seg.specularPower);
        effect->SetFloat("g_Ks", seg.specularAmount);
        effect->SetFloat("g_Shadow", seg.shadowFactor);
        if (seg.bumpTexture) {
            effect->SetTexture("g_BumpTextur", deviceTexture(seg.bumpTexture));
            effect->SetFloat("g_Bump", seg.bumpAmount);
            effect->SetValue("g_Parallax", seg.parallaxAmount, sizeof(seg.parallaxAmount));
            effect->SetInt("g_nMinSamples", seg.parallaxSamples[0]);
            effect->SetInt("g_nMaxSamples", seg.parallaxSamples[1]);
            effect->SetInt("g_nLODThreshold", seg.parallaxLod);
        } else {
            const float none[2] = {0.0f, 0.0f};
            effect->SetFloat("g_Bump", 0.0f);
            effect->SetValue("g_Parallax", none, sizeof(none));
        }
        if (seg.skyTexture)
            effect->SetTexture("g_CubeMap", seg.skyTexture->getBaseTexture());
        if (seg.reflectionTexture) {
            effect->SetTexture("g_RefTextur", deviceTexture(seg.reflectionTexture));
            effect->SetFloat("g_Kr", seg.reflectionAmount);
        } else {
            effect->SetFloat("g_Kr", 0.0f);
        }
        effect->SetBool("g_useRefTextur", seg.reflectionTexture != nullptr);
        // Sends the parameters changed in this loop to the device before the draw.
        effect->CommitChanges();
        // Every vertex stays addressable through base 0 and the full vertex count; only the start
        // index and the triangle count differ per edge.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, m_vertexCount, static_cast<UINT>(p * 2 * S),
                                     static_cast<UINT>(2 * S - 2));
    }
}

} // namespace Ulvo
