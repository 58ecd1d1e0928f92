/*
 * Builds the editor gizmo from a COORDS_DATA node, making each named part through the object
 * factory and paying for it from the owner's scene budget, then forwards placement, camera, alpha
 * and effect calls to the parts and draws them over the scene. Each part's charge is first held
 * under its slot in m_parts and is passed to this object only once the part is made and its real
 * size is settled. The parts are owned here: clones are deep, and the destructor releases each.
 */
#include "scene/objects/coords/CoordsObjekt.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/xml/XMLNode.h"
#include "render/cameras/Camera.h"
#include "scene/ObjektKinds.h"
#include "scene/ObjektManager.h"
#include "scene/objects/ObjektDrawing.h"

namespace Ulvo {

const wchar_t* const CoordsObjekt::kPartNodes[PART_COUNT] = {
    L"WORLD_X", L"WORLD_Y", L"WORLD_Z", L"LOKAL_X", L"LOKAL_Y", L"LOKAL_Z", L"MOVE", L"ROTATE", L"SCALE", L"VELOCITY"};

CoordsObjekt::CoordsObjekt(XMLNode* node, ObjektManager* owner) : BaseObjekt(node, owner)
{
    refuseNonFiniteTransform();
    // Without a node or a COORDS_DATA child the gizmo has no parts at all.
    XMLNode* data = node ? node->getNode(L"COORDS_DATA") : nullptr;
    if (!data)
        return;
    // Each part is an object of the scene as any other, however deep it is nested: the COORDS
    // object pays for it, so it gives its share back when it goes.
    for (int part = 0; part < PART_COUNT; ++part) {
        XMLNode* description = data->getNode(kPartNodes[part]);
        if (!description)
            continue;
        // The budget records each part under a name such as "Gizmo.MOVE" for an object named
        // Gizmo.
        const std::wstring name = getName() + L"." + kPartNodes[part];
        // With no owner there is no budget, so parts are made without any charge.
        if (!owner) {
            m_parts[part] = createObjektByType(description, owner);
            continue;
        }
        // Paid for the part's slot while it is made (what its kind makes in bulk too), then held
        // by this object; a part refused gives back all of it.
        // What is refused is counted with all it leaves out: its nested parts and the later parts.
        SceneBudget& budget = owner->getSceneBudget();
        const void* slot = &m_parts[part];
        // A refused charge stops all later parts too; the count left out is every object from this
        // part on, less the one this refusal stands for. For example, with plain MOVE and ROTATE
        // parts remaining, 2 - 1 = 1 more is left out.
        if (!budget.charge({1, kReservedBytes}, name, slot)) {
            budget.leaveOut(partObjectsFrom(*data, part) - 1);
            break;
        }
        // If the refusal count grows while the part is made, a nested charge failed, and the part
        // itself is counted as left out too; a part that fails for any other reason adds nothing.
        const uint32_t refusedBefore = budget.refused();
        BaseObjekt* made = createObjektByType(description, owner);
        if (!made) {
            budget.release(slot);
            if (budget.refused() != refusedBefore)
                budget.leaveOut(1);
            continue;
        }
        budget.transfer(static_cast<const NamedObject*>(made), slot);
        // Replaces the reserved estimate with the bytes the part really holds; on refusal the
        // part's own objects and all later parts are counted as left out.
        if (!budget.settle(kReservedBytes, made->heldBytes(), name, slot)) {
            budget.leaveOut(made->copyCost().objects + partObjectsFrom(*data, part + 1));
            budget.release(slot);
            made->Release();
            break;
        }
        // Passing the charge on to this object means it is given back when the gizmo goes.
        budget.transfer(slot, static_cast<const NamedObject*>(this));
        m_parts[part] = made;
    }
}

uint64_t CoordsObjekt::objectsIn(const XMLNode& description)
{
    // Only a COORDS description nests, so a COORDS with two plain parts counts 1 + 2 = 3.
    const XMLNode* data =
        description.getAttributeValue(L"TYPE") == L"COORDS" ? description.getNode(L"COORDS_DATA") : nullptr;
    return 1 + (data ? partObjectsFrom(*data, 0) : 0);
}

uint64_t CoordsObjekt::partObjectsFrom(const XMLNode& data, int first)
{
    uint64_t objects = 0;
    for (int part = first; part < PART_COUNT; ++part) {
        if (const XMLNode* description = data.getNode(kPartNodes[part]))
            objects += objectsIn(*description);
    }
    return objects;
}

SceneBudget::Cost CoordsObjekt::copyCost() const
{
    // A copy clones every part.
    SceneBudget::Cost cost = BaseObjekt::copyCost();
    // Summing every part's cost keeps the composite's cost in step with what the copy constructor
    // clones.
    for (const BaseObjekt* part : m_parts) {
        if (!part)
            continue;
        const SceneBudget::Cost own = part->copyCost();
        cost.objects += own.objects;
        cost.bytes += own.bytes;
    }
    return cost;
}

CoordsObjekt::CoordsObjekt(const CoordsObjekt& other) : BaseObjekt(other)
{
    for (int part = 0; part < PART_COUNT; ++part)
        m_parts[part] = other.m_parts[part] ? other.m_parts[part]->clone() : nullptr;
}

CoordsObjekt::~CoordsObjekt()
{
    // Slots are nulled after release so no stale pointer remains.
    for (BaseObjekt*& part : m_parts) {
        if (part)
            part->Release();
        part = nullptr;
    }
}

bool CoordsObjekt::save(XMLNode* node)
{
    if (!BaseObjekt::save(node))
        return false;
    ObjektDrawing::setType(*node, L"COORDS");
    auto* data = new XMLNode(L"COORDS_DATA");
    for (int part = 0; part < PART_COUNT; ++part) {
        // Empty slots write no node, so loading the saved data leaves them empty again.
        if (!m_parts[part])
            continue;
        auto* description = new XMLNode(kPartNodes[part]);
        m_parts[part]->save(description);
        data->addNode(description);
    }
    node->addNode(data);
    return true;
}

void CoordsObjekt::computeWorldBox()
{
    m_worldBox = AABB(m_position, m_position);
    // Only the six axis parts widen the box, starting from a point box at the position; the tool
    // handles do not count.
    for (int part = WORLD_X; part <= LOKAL_Z; ++part) {
        if (m_parts[part])
            m_worldBox.merge(m_parts[part]->getBoundingBox());
    }
}

void CoordsObjekt::computeBoundingSphere()
{
    m_boundingSphere = BoundingSphere(m_position, 0.0f);
    for (int part = WORLD_X; part <= LOKAL_Z; ++part) {
        if (!m_parts[part])
            continue;
        // Each part's sphere is recomputed before it is merged, so the composite never reads a
        // stale one.
        m_parts[part]->computeBoundingSphere();
        m_boundingSphere.addPoint(m_parts[part]->getBoundingSphere());
    }
}

bool CoordsObjekt::setPosition(const D3DXVECTOR3& position)
{
    for (BaseObjekt* part : m_parts) {
        if (part)
            part->setPosition(position);
    }
    return BaseObjekt::setPosition(position);
}

void CoordsObjekt::updateForCamera(Camera* camera, const D3DXVECTOR3* eye)
{
    for (BaseObjekt* part : m_parts) {
        if (part)
            part->updateForCamera(camera, eye);
    }
}

void CoordsObjekt::setAlpha(float alpha)
{
    for (BaseObjekt* part : m_parts) {
        if (part)
            part->setAlpha(alpha);
    }
}

void CoordsObjekt::selectRenderEffect(int mode, unsigned quality)
{
    BaseObjekt::selectRenderEffect(mode, quality);
    for (BaseObjekt* part : m_parts) {
        if (part)
            part->selectRenderEffect(mode, quality);
    }
    // The mode is kept because render draws only in certain modes.
    m_renderMode = mode;
}

void CoordsObjekt::render(Camera* camera)
{
    if (m_renderMode != 6 && m_renderMode != 4 && m_renderMode != 9)
        return;
    IDirect3DDevice9* device = m_d3d->getDevice();
    if (!device)
        return;
    auto draw = [&](Part part) {
        if (m_parts[part])
            m_parts[part]->render(camera);
    };
    // With the depth test off, the gizmo draws over the scene; local axes go first, then world
    // axes unless axis mode 3 is set, then at most one tool handle.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    draw(LOKAL_X);
    draw(LOKAL_Y);
    draw(LOKAL_Z);
    if (m_axisMode != 3) {
        draw(WORLD_X);
        draw(WORLD_Y);
        draw(WORLD_Z);
    }
    if (m_editMode == 1)
        draw(MOVE);
    else if (m_editMode == 3)
        draw(ROTATE);
    else if (m_editMode == 4)
        draw(VELOCITY);
    else if (m_editMode == 2)
        draw(SCALE);
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
}

} // namespace Ulvo
