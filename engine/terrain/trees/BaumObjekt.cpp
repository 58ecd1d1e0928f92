/*
 * Scatters a forest of textured tree types over a named terrain and draws it in grid cells. Build
 * pass 0 reads the TREE_DATA copy made by the constructor. It turns type frequencies into
 * cumulative bounds, places trees in a grid or at random under an optional density field and the
 * scene budget, then draws each tree's type, rotation, size and wind. The trees are sorted into
 * cells and a buffer is created. Placement draws from the shared generator, seeded from SEED or
 * from its current state; that seed is kept so that save writes it back and a reload draws the
 * same forest. update only advances the time.
 */
#include "terrain/trees/BaumObjekt.h"

#include "devices/d3d/D3DInterface.h"
#include "foundation/logging/Logger.h"
#include "scene/HeightMap.h"
#include "scene/ObjektManager.h"
#include "scene/objects/ObjektDrawing.h"
#include "scene/objects/SceneClock.h"
#include "terrain/fields/Parameter.h"

#include <crt.h>
#include <crt_state.h>

#include <cmath>
#include <memory>

namespace Ulvo {

namespace {

// A draw of the shared generator in [0, 1].
double draw()
{
    // Divides by 32767, so a raw draw of 32767 gives exactly 1.
    return static_cast<double>(crt_rand()) / 32767.0;
}

// Rejected random candidates after which a field that accepts (almost) nowhere ends placement
// while fewer than a quarter of the trees stand.
constexpr uint32_t kRejectionLimit = 100000;
// A draw of the type that falls past the last cumulative bound (rounding) is repeated; this
// many misses in a row give the last type.
constexpr int kTypeDraws = 1000;

// The first tree replaces whatever the box held. Each tree adds its position plus and minus its
// size, so position (10,0,5) with size (2,8,2) spans (8,-8,3) to (12,8,7).
void addTreeBox(AABB& box, bool& empty, const BaumInstanz& tree)
{
    const D3DXVECTOR3 position(tree.position.x, tree.position.y, tree.position.z);
    const D3DXVECTOR3 size(tree.size.x, tree.size.y, tree.size.z);
    if (empty) {
        box = AABB(position, position);
        empty = false;
    }
    box.addPoint(position - size);
    box.addPoint(position + size);
}

} // namespace

BaumObjekt::BaumObjekt(XMLNode* node, ObjektManager* owner) : BaseObjekt(node, owner)
{
    // Starts as the base object's box until trees are sorted into cells.
    m_visibleBox = m_worldBox;
    // An effect from the start, so the first frame's light values have somewhere to go.
    BaseObjekt::selectRenderEffect(0, 0);
    if (node) {
        if (XMLNode* treeData = node->getNode(L"TREE_DATA")) {
            // Kept so that build and save can read the forest's description later.
            m_treeData = *treeData;
            m_hasTreeData = true;
        }
    }
    followDevice();
}

BaumObjekt::~BaumObjekt()
{
    releaseBuffers();
}

bool BaumObjekt::save(XMLNode* node)
{
    if (!BaseObjekt::save(node))
        return false;
    ObjektDrawing::setType(*node, L"TREE");
    if (m_hasTreeData) {
        // Works on a copy, so writing SEED leaves m_treeData unchanged.
        auto* data = new XMLNode(m_treeData);
        // The state the placement started from, as bits: the forest loads back tree for tree.
        if (m_placementSeeded) {
            // An existing SEED attribute is overwritten; otherwise one is added.
            const int seed = static_cast<int>(m_placementSeed);
            if (XMLAttribute* attribute = data->getAttribute(L"SEED"))
                attribute->setValue(seed);
            else
                data->addAttribute(new XMLAttribute(L"SEED", seed));
        }
        node->addNode(data);
    }
    return true;
}

void BaumObjekt::build(int pass)
{
    // Only pass 0 builds anything; m_built is set after the buffer has been created.
    if (pass >= 1)
        return;
    loadTrees(m_hasTreeData ? &m_treeData : nullptr);
    createBuffer();
    m_built = true;
}

void BaumObjekt::update(Camera*, uint32_t)
{
    m_time += static_cast<float>(SceneClock::getFrameTime());
}

void BaumObjekt::clearTrees()
{
    m_positions.clear();
    m_scales.clear();
    m_wind.clear();
    m_visibleCount = 0;
    m_cells.clear();
    m_types.clear();
    m_cellVisible.clear();
    m_visibleCells.clear();
}

void BaumObjekt::loadTrees(XMLNode* treeData)
{
    clearTrees();
    if (!treeData)
        return;
    float receive = 1.0f;
    // Only a given value changes m_shadow: SHADOW_RECEIVE 1 gives 0, and 0.25 gives 0.75.
    if (treeData->readFloat(L"SHADOW_RECEIVE", receive))
        m_shadow = 1.0f - receive;
    treeData->readBool(L"ONLY_PHYSX_TRUNK", m_onlyPhysxTrunk);
    std::vector<std::wstring> fading;
    if (treeData->readWords(L"FADING", fading) && !fading.empty()) {
        // The first word sets both blending and scale fading; a second word overrides scale fading
        // alone, so "TRUE FALSE" gives blending without scale fading.
        m_blend = m_scaleFading = XMLProperty(fading[0]).getBool();
        if (fading.size() > 1)
            m_scaleFading = XMLProperty(fading[1]).getBool();
    }

    TextureManager* textures = m_d3d ? m_d3d->getTextureManager() : nullptr;
    const unsigned typeNodes = treeData->getNodeCount(L"BAUM_TYP");
    float total = 0.0f;
    for (unsigned i = 0; i < typeNodes; ++i) {
        BaumTyp type(treeData->getNode(L"BAUM_TYP", static_cast<int>(i)), textures);
        // Types without a texture are dropped, and index is the position in m_types, so the
        // indices stay contiguous from 0.
        if (!type.texture)
            continue;
        type.index = static_cast<int>(m_types.size());
        total += type.frequency;
        m_types.push_back(type);
    }
    float cumulative = 0.0f;
    // Turns frequencies into cumulative bounds: frequencies 1 and 3 (total 4) become 0.25 and 1.0.
    // A total of 0 makes the bounds not finite, which placeTrees checks for.
    for (BaumTyp& type : m_types) {
        type.frequency = type.frequency / total + cumulative;
        cumulative = type.frequency;
    }

    std::wstring terrainName;
    // Without a terrain name, or without a terrain of that name, the types are loaded but no tree
    // is placed.
    if (!treeData->readString(L"TERRAINNAME", terrainName))
        return;
    auto* terrain = m_owner ? dynamic_cast<HeightMap*>(m_owner->find(terrainName)) : nullptr;
    if (!terrain)
        return;
    placeTrees(treeData, *terrain);
}

void BaumObjekt::placeTrees(XMLNode* treeData, HeightMap& terrain)
{
    // A saved forest names the generator's state its trees were drawn from.
    unsigned seed = crt_rand_state();
    // Without SEED the generator is not reseeded; its current state is recorded as the seed
    // instead.
    if (treeData->readInt(L"SEED", seed))
        crt_srand(seed);
    m_placementSeed = seed;
    m_placementSeeded = true;
    int requested = 0;
    treeData->readInt(L"MAXANZAHL", requested);
    int slices = static_cast<int>(m_anzSlices);
    treeData->readInt(L"SLICES", slices);
    // Out-of-range values are clamped: 0 becomes 1, and anything above MAX_SLICES becomes
    // MAX_SLICES.
    if (slices < 1 || slices > static_cast<int>(MAX_SLICES)) {
        mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(), L": SLICES ", slices,
                         L" ausserhalb 1..16, begrenzt");
        slices = slices < 1 ? 1 : static_cast<int>(MAX_SLICES);
    }
    m_anzSlices = static_cast<uint32_t>(slices);
    bool random = false;
    treeData->readBool(L"RANDOM", random);
    std::unique_ptr<Parameter> density;
    if (XMLNode* field = treeData->getNode(L"PARAMETER"))
        density.reset(createParameter(field));

    // A negative count would be read as billions of trees.
    if (requested < 0) {
        mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(), L": MAXANZAHL ", requested,
                         L" negativ, keine Baeume");
        return;
    }
    uint32_t wanted = static_cast<uint32_t>(requested);
    if (wanted > MAX_TREES) {
        mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(), L": MAXANZAHL ", wanted, L" auf ",
                         MAX_TREES, L" begrenzt");
        wanted = MAX_TREES;
    }
    // Each tree is placed, then kept sorted into its cell and as its position, scale and wind, and
    // every frame draws its slices; a forest keeps as many as the loaded scenes have room for, a
    // scene with no room left for them gets none.
    const SceneBudget::Cost perTree{0, 2 * sizeof(BaumInstanz) + 3 * sizeof(D3DXVECTOR4), m_anzSlices};
    if (m_owner) {
        SceneBudget& budget = m_owner->getSceneBudget();
        // A room of 0 does not cut here; the charge below then decides whether any trees are
        // placed.
        const uint64_t room = budget.fitting(perTree);
        if (room > 0 && room < wanted) {
            mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(), L": MAXANZAHL ", wanted, L" auf ",
                             room, L" begrenzt: mehr Baeume zeichnet ein Bild der geladenen Szenen nicht");
            budget.leaveOutTrees(wanted - room);
            wanted = static_cast<uint32_t>(room);
        }
        // When the charge fails, every wanted tree is counted as left out and none is placed.
        if (!budget.charge({0, wanted * perTree.bytes, wanted * perTree.drawn}, getName(), this)) {
            budget.leaveOutTrees(wanted);
            return;
        }
    }
    // Without a type no tree could ever be given one.
    if (m_types.empty() || !std::isfinite(m_types.back().frequency) || !(m_types.back().frequency > 0.0f)) {
        if (wanted > 0)
            mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(),
                             L": kein gueltiger BAUM_TYP (TEXTUR oder PROP), keine Baeume");
        return;
    }

    std::vector<BaumInstanz> trees;
    trees.reserve(wanted);
    // A candidate is kept only where the density field, if there is one, is above 0.5. Its w stays
    // 0 until fillInstance writes the rotation.
    auto accept = [&](float u, float v) {
        const D3DXVECTOR2 uv(u, v);
        if (density && !(density->getValue(uv) > 0.5f))
            return false;
        D3DXVECTOR3 position;
        terrain.getPositionUV(&position, uv);
        BaumInstanz tree;
        tree.position = D3DXVECTOR4(position.x, position.y, position.z, 0.0f);
        trees.push_back(tree);
        return true;
    };
    if (random) {
        uint32_t rejected = 0;
        // Even after a quarter stands, a field that hardly accepts must not keep placement going for
        // ever.
        const uint64_t attemptLimit = 100ull * wanted + kRejectionLimit;
        uint64_t attempts = 0;
        while (trees.size() < wanted) {
            const float u = static_cast<float>(draw());
            const float v = static_cast<float>(draw());
            ++attempts;
            // A termination signal ends the placement with what stands.
            if ((attempts & 1023) == 0 && SceneBudget::terminationPending())
                break;
            if (accept(u, v))
                continue;
            ++rejected;
            // 1000 wanted gives a quarter of 250; 3 wanted gives 3/4 = 0, which is raised to 1.
            const std::size_t quarter = wanted / 4 > 0 ? wanted / 4 : 1;
            if ((rejected > kRejectionLimit && trees.size() < quarter) || attempts > attemptLimit) {
                mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::BaumObjekt ", getName(), L": das Dichtefeld nimmt ",
                                 static_cast<uint64_t>(trees.size()), L" von ", wanted,
                                 L" Baeumen, die Verteilung endet");
                break;
            }
        }
    } else {
        // The grid is the floor of the square root: 1000 wanted gives 31, so at most 961
        // candidates, at u and v from 0 up to 30/31 (never 1).
        const uint32_t grid = static_cast<uint32_t>(std::sqrt(static_cast<double>(wanted)));
        for (uint32_t i = 0; i < grid && !SceneBudget::terminationPending(); ++i) {
            for (uint32_t j = 0; j < grid; ++j)
                accept(static_cast<float>(i) / static_cast<float>(grid),
                       static_cast<float>(j) / static_cast<float>(grid));
        }
    }
    density.reset();

    // Types, rotations and sizes are drawn only after all placement draws, and this order is part
    // of what a saved SEED reproduces.
    for (BaumInstanz& tree : trees)
        fillInstance(tree);
    // Sized to the placed count; sortIntoCells does not fill these.
    m_positions.resize(trees.size());
    m_scales.resize(trees.size());
    m_wind.resize(trees.size());
    sortIntoCells(trees);
}

const BaumTyp* BaumObjekt::pickTreeType()
{
    // Returns the first type whose cumulative bound reaches r: with bounds 0.25 and 1.0, r = 0.6
    // gives the second type. It returns null only when r lies above every bound.
    const float r = static_cast<float>(draw());
    for (const BaumTyp& type : m_types) {
        if (type.frequency >= r)
            return &type;
    }
    return nullptr;
}

void BaumObjekt::fillInstance(BaumInstanz& tree)
{
    const BaumTyp* type = nullptr;
    for (int tries = 0; !type && tries < kTypeDraws; ++tries)
        type = pickTreeType();
    if (!type)
        type = &m_types.back();
    const float r1 = static_cast<float>(draw());
    const float r2 = static_cast<float>(draw());
    const float r3 = static_cast<float>(draw());
    // r1 = 0 gives maxRotation and r1 = 1 gives minRotation.
    tree.position.w = type->maxRotation + r1 * (type->minRotation - type->maxRotation);
    const float t = 1.0f - r2;
    const D3DXVECTOR3 size = type->minSize + (type->maxSize - type->minSize) * t;
    // The type index rides in size.w; collectTreePlaces reads it back.
    tree.size = D3DXVECTOR4(size.x, size.y, size.z, static_cast<float>(type->index));
    const float w = 1.0f - r3;
    tree.wind = type->windMin + (type->windMax - type->windMin) * w;
}

void BaumObjekt::sortIntoCells(std::vector<BaumInstanz>& trees)
{
    // Without trees, the cells, the world box and the per-cell arrays are left as they were.
    if (trees.empty())
        return;
    AABB box;
    bool empty = true;
    for (const BaumInstanz& tree : trees)
        addTreeBox(box, empty, tree);
    m_worldBox = box;

    std::vector<uint8_t> taken(trees.size(), 0);
    const float n = static_cast<float>(CELLS_PER_SIDE);
    for (uint32_t a = 0; a < CELLS_PER_SIDE; ++a) {
        for (uint32_t b = 0; b < CELLS_PER_SIDE; ++b) {
            BaumZelle cell;
            // Cell (a, b) covers fractions a/n to (a+1)/n of the forest box in x and z and its
            // full height; with n = 4 and a = 1, x spans 0.25 to 0.5.
            cell.box = AABB(box.getPoint(D3DXVECTOR3(a / n, 0.0f, b / n)),
                            box.getPoint(D3DXVECTOR3((a + 1) / n, 1.0f, (b + 1) / n)));
            // From the last placed to the first, so a cell lists its trees in reverse order.
            for (std::size_t i = trees.size(); i-- > 0;) {
                // A tree already taken by an earlier cell is skipped, so no tree lands in two
                // cells.
                if (taken[i])
                    continue;
                const BaumInstanz& tree = trees[i];
                if (!cell.box.isInside(D3DXVECTOR3(tree.position.x, tree.position.y, tree.position.z)))
                    continue;
                taken[i] = 1;
                cell.instances.push_back(tree);
            }
            if (cell.instances.empty())
                continue;
            // Starting with cellEmpty true makes the box restart at the first tree, so the cell
            // box shrinks from the grid slice to its trees' extent.
            bool cellEmpty = true;
            for (const BaumInstanz& tree : cell.instances)
                addTreeBox(cell.box, cellEmpty, tree);
            m_cells.push_back(std::move(cell));
        }
    }
    if (!m_cells.empty()) {
        // The world box is rebuilt from the cell boxes, so it covers only trees that landed in a
        // cell.
        m_worldBox = m_cells.front().box;
        for (std::size_t i = 1; i < m_cells.size(); ++i)
            m_worldBox.merge(m_cells[i].box);
    }
    m_worldBoxDirty = false;
    // The visibility flags and type lists are sized to match the new cells and types.
    m_cellVisible.assign(m_cells.size(), 0);
    m_visibleCells.reserve(m_cells.size());
    m_typeFirst.assign(m_types.size() + 1, 0);
    m_typeNext.assign(m_types.size(), 0);
}

// Appends without clearing, ordered by type, then cell, then order within the cell; the type is
// read from size.w.
void BaumObjekt::collectTreePlaces(std::vector<TreePlace>& places) const
{
    for (std::size_t type = 0; type < m_types.size(); ++type) {
        for (const BaumZelle& cell : m_cells) {
            for (const BaumInstanz& tree : cell.instances) {
                if (static_cast<std::size_t>(tree.size.w) != type)
                    continue;
                TreePlace place;
                place.position = D3DXVECTOR3(tree.position.x, tree.position.y, tree.position.z);
                place.scale = D3DXVECTOR3(tree.size.x, tree.size.y, tree.size.z);
                place.rotation = tree.position.w;
                place.type = static_cast<int>(type);
                places.push_back(place);
            }
        }
    }
}

} // namespace Ulvo
