/*
 * Turns an arrangement node into clones of registered source objects. readSources gathers the
 * SRC_OBJECT children with running weight shares. Then each placement child (INSTANZEN, RANDOM,
 * SPLINE, PARAMETER, TREE) places copies by its own rule, drawing positions, scales and rotations
 * from one shared random sequence. Every copy passes through cloneOf, which charges the scene
 * budget before cloning and moves the charge to the copy, and through adopt, which hands it to the
 * object manager and the source's scene graph. A refused charge or failed clone ends only that
 * placement child; the copies the manager kept are returned in placement order.
 */
#include "scene/arrangements/ObjektAnordnung.h"

#include <crt.h>

#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "render/scenegraph/SceneGraph.h"
#include "scene/DirectionAngle.h"
#include "scene/HeightMap.h"
#include "scene/ObjektManager.h"
#include "scene/SplineManager.h"
#include "scene/arrangements/PlacementSources.h"
#include "scene/splines/Spline.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Ulvo {

namespace {

// Draws of one density value per copy before the copy is given up.
constexpr int kDensityAttempts = 1000;
// Steps of one exact-distance search before its last candidate is taken.
constexpr int kExactDistanceSteps = 100;
constexpr float kRadiansPerDegree = 0.017453292f;

double draw()
{
    // crt_rand's value divided by 32767. Every draw below comes from this one sequence, so adding,
    // removing or moving a draw shifts every value after it.
    return static_cast<double>(crt_rand()) / 32767.0;
}

// A value of a range, as the arrangements draw it: MAX + u (MIN - MAX).
float drawBetween(float low, float high)
{
    // u = 0 gives high and u = 1 gives low: with low 2, high 4 and u 0.25 the value is 4 + 0.25 *
    // (2 - 4) = 3.5.
    return static_cast<float>(high + draw() * (low - high));
}

// One value per axis, drawn X, then Y, then Z: named steps, because the order in which a
// constructor's arguments are evaluated is the compiler's choice.
D3DXVECTOR3 drawBetween(const D3DXVECTOR3& low, const D3DXVECTOR3& high)
{
    const float x = drawBetween(low.x, high.x);
    const float y = drawBetween(low.y, high.y);
    const float z = drawBetween(low.z, high.z);
    return D3DXVECTOR3(x, y, z);
}

D3DXVECTOR3 readXYZ(const XMLNode* node, const wchar_t* name, float fallback)
{
    // Every axis starts at the fallback and readPoint writes over what it finds.
    D3DXVECTOR3 v(fallback, fallback, fallback);
    node->readPoint(name, v);
    return v;
}

// YAW, PITCH, ROLL of the named child node.
D3DXVECTOR3 readAngles(const XMLNode* node, const wchar_t* name)
{
    // The values are degrees, converted by yawPitchRoll; an absent child node, or an absent axis
    // in it, reads as zero.
    D3DXVECTOR3 v(0.0f, 0.0f, 0.0f);
    if (const XMLNode* angles = node->getNode(name)) {
        angles->readFloat(L"YAW", v.x);
        angles->readFloat(L"PITCH", v.y);
        angles->readFloat(L"ROLL", v.z);
    }
    return v;
}

D3DXQUATERNION yawPitchRoll(const D3DXVECTOR3& degrees)
{
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, degrees.x * kRadiansPerDegree, degrees.y * kRadiansPerDegree,
                                       degrees.z * kRadiansPerDegree);
    return q;
}

// The tilt onto the terrain under the position, followed by rotation.
D3DXQUATERNION tiltOnto(HeightMap& terrain, const D3DXVECTOR3& position, const D3DXQUATERNION& rotation)
{
    D3DXVECTOR3 n(0.0f, 1.0f, 0.0f);
    terrain.getNormal(&n, position, true);
    D3DXVECTOR3 unit;
    D3DXVec3Normalize(&unit, &n);
    // The axis is up crossed with the normal, so turning by acos(unit.y) about it brings the
    // copy's up onto the normal: a normal of (0.6, 0.8, 0) gives the axis (0, 0, -0.6) and about
    // 36.9 degrees.
    const D3DXVECTOR3 axis(unit.z, 0.0f, -unit.x);
    D3DXQUATERNION tilt(0.0f, 0.0f, 0.0f, 1.0f);
    // Flat (or upside-down) ground has no tilt axis: no tilt rather than a rotation about nothing.
    // The positive angle turns the copy's up onto the normal; the negative one mirrored it uphill.
    if (D3DXVec3Length(&axis) > 1e-6f)
        D3DXQuaternionRotationAxis(&tilt, &axis, std::acos(std::clamp(unit.y, -1.0f, 1.0f)));
    D3DXQUATERNION out;
    D3DXQuaternionMultiply(&out, &tilt, &rotation);
    return out;
}

// The copies asked for, held to the bound.
int copyCount(const XMLNode* node, int fallback)
{
    // ANZAHL absent keeps the fallback (0 for RANDOM, SPLINE and PARAMETER, -1 for TREE, read
    // there as every place). Only the upper bound is held here; a negative count places nothing in
    // the loops that use it.
    int count = fallback;
    node->readInt(L"ANZAHL", count);
    if (count > kMaxArrangementCopies) {
        mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::loadArrangement: ", node->getName(), L" ANZAHL ",
                         std::to_wstring(count), L" is too many; ", std::to_wstring(kMaxArrangementCopies),
                         L" are placed\n");
        count = kMaxArrangementCopies;
    }
    return count;
}

// Scale and rotation ranges, shared by RANDOM, SPLINE and PARAMETER.
struct Ranges {
    explicit Ranges(const XMLNode* node)
        : minScale(readXYZ(node, L"MINSCALE", 1.0f))
        , maxScale(readXYZ(node, L"MAXSCALE", 1.0f))
        , minRot(readAngles(node, L"MINROT"))
        , maxRot(readAngles(node, L"MAXROT"))
    {
        // SCALE_SYMETRIC is on unless the node turns it off; then one draw scales all three axes
        // alike.
        node->readFlag(L"SCALE_SYMETRIC", symmetric);
    }

    D3DXVECTOR3 drawScale() const
    {
        // The three per-axis values are always drawn, so the symmetric case takes the fourth draw.
        // keep = 1 - u runs from MINSCALE at u = 1 to MAXSCALE at u = 0: MINSCALE 1, MAXSCALE 3
        // and u 0.25 give 2.5.
        D3DXVECTOR3 scale = drawBetween(minScale, maxScale);
        if (symmetric) {
            const float keep = static_cast<float>(1.0 - draw());
            scale = minScale + (maxScale - minScale) * keep;
        }
        return scale;
    }

    D3DXVECTOR3 minScale;
    D3DXVECTOR3 maxScale;
    D3DXVECTOR3 minRot;
    D3DXVECTOR3 maxRot;
    bool symmetric = true;
};

class Arrangement {
public:
    Arrangement(ObjektManager& manager, SplineManager* splines) : m_manager(manager), m_splines(splines) {}

    bool readSources(const XMLNode& node)
    {
        // Sources are found by NAME among registered objects; an unknown name is passed over
        // silently. PROP absent weighs 1, and a negative, NaN or infinite PROP weighs 0.
        double total = 0.0;
        for (const XMLNode* child : node.getNodes()) {
            if (!child || child->getName() != L"SRC_OBJECT")
                continue;
            BaseObjekt* object = m_manager.find(child->getAttributeValue(L"NAME"));
            if (!object)
                continue;
            double weight = 1.0;
            child->readDouble(L"PROP", weight);
            if (!(weight >= 0.0) || !std::isfinite(weight))
                weight = 0.0;
            m_sources.push_back({object, weight});
            total += weight;
        }
        double share = 0.0;
        // Weights become running shares ending near 1: PROP 1 and 3 give 0.25 and 1.0. When all
        // weights are zero each source takes 1/n, so three sources give 1/3, 2/3 and 1.
        for (Source& source : m_sources) {
            // No weight at all: every source alike.
            share += total > 0.0 ? source.weight / total : 1.0 / static_cast<double>(m_sources.size());
            source.weight = share;
        }
        return !m_sources.empty();
    }

    std::size_t chooseByWeight() const
    {
        // The first source whose share is not below r wins: shares 0.25 and 1.0 with r = 0.3 pick
        // the second. A zero-weight source repeats the share before it, so the earlier source wins
        // that bound. Should rounding leave the last share below r, the last source is taken.
        const double r = draw();
        for (std::size_t i = 0; i < m_sources.size(); ++i) {
            if (!(m_sources[i].weight < r))
                return i;
        }
        return m_sources.size() - 1;
    }

    std::size_t clampIndex(long index) const
    {
        // An index outside the sources goes to the nearest end: -2 picks the first, 9 of three
        // picks the last. It needs a non-empty list, which readSources returning true ensures.
        return static_cast<std::size_t>(std::clamp<long>(index, 0, static_cast<long>(m_sources.size()) - 1));
    }

    void placeInstances(const XMLNode& node, std::vector<BaseObjekt*>& made)
    {
        bool rotateXZ = false;
        float minY = -FLT_MAX;
        node.readFlag(L"ROTATE_XZ", rotateXZ);
        node.readFloat(L"MIN_Y", minY);
        HeightMap* terrain = findTerrain(node);
        // The INSTANZ nodes counted once and held to the bound, so a refusal at the 4th of 10
        // leaves out the 7 still wanted, that one included.
        const uint64_t instances = std::min<uint64_t>(node.getNodeCount(L"INSTANZ"), kMaxArrangementCopies);
        int count = 0;
        for (const XMLNode* instance : node.getNodes()) {
            if (!instance || instance->getName() != L"INSTANZ")
                continue;
            // Past the bound the remaining nodes are passed over with one log line.
            if (++count > kMaxArrangementCopies) {
                logTooMany(node);
                return;
            }
            std::size_t index = chooseByWeight();
            long chosen = 0;
            // OBJEKT_OVERRIDE replaces the weighted choice, but the weighted draw has already been
            // taken from the sequence.
            if (instance->readInt(L"OBJEKT_OVERRIDE", chosen))
                index = clampIndex(chosen);
            BaseObjekt* source = m_sources[index].object;
            BaseObjekt* copy = cloneOf(source, instances - static_cast<uint64_t>(count) + 1);
            if (!copy)
                return;

            // The copy's base position, replaced by POSITION. With a terrain, POSITION_PARAM puts
            // the copy at that UV of the terrain; otherwise the ground height under it is added to
            // y, so y reads as height above ground. MIN_Y then holds y up.
            D3DXVECTOR3 position = copy->getBasePosition();
            instance->readPoint(L"POSITION", position);
            const XMLNode* param = instance->getNode(L"POSITION_PARAM");
            if (terrain && param) {
                D3DXVECTOR2 uv(0.0f, 0.0f);
                param->readFloat(L"X", uv.x);
                param->readFloat(L"Y", uv.y);
                terrain->getPositionUV(&position, uv);
            } else if (terrain) {
                position.y += terrain->getHeight(position);
            }
            position.y = std::max(position.y, minY);
            copy->setPosition(position);

            D3DXVECTOR3 scale = copy->getScale();
            bool multiply = false;
            instance->readFlag(L"MULTIPLY_SCALES", multiply);
            // Each axis SCALE names replaces the copy's own scale there, or multiplies it under
            // MULTIPLY_SCALES; axes it leaves out keep the source's value.
            if (const XMLNode* scaleNode = instance->getNode(L"SCALE")) {
                const wchar_t* axes[] = {L"X", L"Y", L"Z"};
                for (int k = 0; k < 3; ++k) {
                    float value = 0.0f;
                    if (scaleNode->readFloat(axes[k], value))
                        static_cast<float*>(scale)[k] = multiply ? static_cast<float*>(scale)[k] * value : value;
                }
            }
            copy->setScale(scale);

            // ROTATION_QUAT, read after ROTATION, wins over it, and the terrain tilt wins over
            // both. The tilt builds on ROTATION's angles, which are zero when ROTATION is absent,
            // never on the quaternion.
            const D3DXVECTOR3 angles = readAngles(instance, L"ROTATION");
            if (instance->getNode(L"ROTATION"))
                copy->setRotationYawPitchRoll(angles);
            if (const XMLNode* quat = instance->getNode(L"ROTATION_QUAT")) {
                D3DXQUATERNION q(0.0f, 0.0f, 0.0f, 1.0f);
                quat->readFloat(L"X", q.x);
                quat->readFloat(L"Y", q.y);
                quat->readFloat(L"Z", q.z);
                quat->readFloat(L"W", q.w);
                D3DXQuaternionNormalize(&q, &q);
                copy->setRotation(q);
            }
            if (terrain && rotateXZ)
                copy->setRotation(tiltOnto(*terrain, position, yawPitchRoll(angles)));
            adopt(copy, source, made);
        }
    }

    void placeRandom(const XMLNode& node, std::vector<BaseObjekt*>& made)
    {
        // Each copy draws position, scale and angles before its source. MINPOS and MAXPOS both
        // default to the origin, so without them every copy lands there.
        const int count = copyCount(&node, 0);
        const D3DXVECTOR3 minPos = readXYZ(&node, L"MINPOS", 0.0f);
        const D3DXVECTOR3 maxPos = readXYZ(&node, L"MAXPOS", 0.0f);
        const Ranges ranges(&node);
        for (int i = 0; i < count; ++i) {
            const D3DXVECTOR3 position = drawBetween(minPos, maxPos);
            const D3DXVECTOR3 scale = ranges.drawScale();
            const D3DXVECTOR3 angles = drawBetween(ranges.minRot, ranges.maxRot);
            BaseObjekt* source = m_sources[chooseByWeight()].object;
            // The copies still wanted, this one included: count - i.
            BaseObjekt* copy = cloneOf(source, static_cast<uint64_t>(count - i));
            if (!copy)
                return;
            copy->setPosition(position);
            copy->setScale(scale);
            copy->setRotationYawPitchRoll(angles);
            adopt(copy, source, made);
        }
    }

    void placeAlongSpline(const XMLNode& node, std::vector<BaseObjekt*>& made);
    void placeByParameter(const XMLNode& node, std::vector<BaseObjekt*>& made);
    void placeTrees(const XMLNode& node, std::vector<BaseObjekt*>& made);

private:
    struct Source {
        BaseObjekt* object;
        double weight; // cumulative share once read
    };

    HeightMap* findTerrain(const XMLNode& node) const
    {
        std::wstring name;
        if (!node.readString(L"HEIGHTMAP", name))
            return nullptr;
        return dynamic_cast<HeightMap*>(m_manager.find(name));
    }

    static void logTooMany(const XMLNode& node)
    {
        mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::loadArrangement: ", node.getName(), L" asks for more than ",
                         std::to_wstring(kMaxArrangementCopies), L" copies; the rest are passed over\n");
    }

    // A clone of source in its instance group, named after it; null when the clone fails or the
    // scene's budget has no room for it (said once, when the scene is done). `wanted` copies are
    // still asked for, this one included: a refusal leaves them all out, each counted as this one.
    BaseObjekt* cloneOf(BaseObjekt* source, uint64_t wanted)
    {
        // Paid for the loader until the copy is there to hold it.
        SceneBudget& budget = m_manager.getSceneBudget();
        // The charge is taken under the arrangement's address before the copy exists, then moved
        // to the copy's named part, which its deletion releases; a failed clone gives it back. A
        // refusal counts this copy, and leaveOut adds the other wanted - 1, each cost.objects: 7
        // wanted at one object each leave 6 more out.
        const SceneBudget::Cost cost = source->copyCost();
        if (!budget.charge(cost, source->getName(), this)) {
            budget.leaveOut((std::max<uint64_t>(wanted, 1) - 1) * cost.objects);
            return nullptr;
        }
        BaseObjekt* copy = source->clone();
        if (copy)
            budget.transfer(this, static_cast<const NamedObject*>(copy));
        else
            budget.release(this);
        if (!copy) {
            mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::loadArrangement: \"", source->getName(),
                             L"\" could not be cloned; the arrangement stops here\n");
            return nullptr;
        }
        BaseObjekt::addInstance(source, copy);
        // The copy's own number keeps copies of one source apart by name; a name the manager
        // already holds makes adopt drop the copy.
        copy->rename(source->getName() + L"_INSTANZ_" + std::to_wstring(copy->getNumber()));
        return copy;
    }

    // Hands the copy to the manager (which disposes of it when the name is taken).
    void adopt(BaseObjekt* copy, BaseObjekt* source, std::vector<BaseObjekt*>& made)
    {
        const NamedObject* holder = copy; // taken while the copy lives: a refused name destroys it
        // A refused copy is already disposed of, so the charge is released through the pointer
        // taken above, not through copy.
        if (!m_manager.add(copy, true)) {
            m_manager.getSceneBudget().release(holder);
            return;
        }
        made.push_back(copy);
        // A source outside any graph leaves its copy out of every graph.
        if (SceneGraph* graph = source->getSceneGraph())
            graph->addObject(copy, true);
    }

    ObjektManager& m_manager;
    SplineManager* m_splines;
    std::vector<Source> m_sources;
};

void Arrangement::placeAlongSpline(const XMLNode& node, std::vector<BaseObjekt*>& made)
{
    const Spline* found = m_splines ? m_splines->getSpline(node.getAttributeValue(L"SPLINE_NAME")) : nullptr;
    if (!found)
        return;
    // A local copy of the registered spline, so CHANGE_SPLINE's edits never reach the manager's
    // spline or its other holders.
    Spline spline(*found);
    HeightMap* terrain = findTerrain(node);
    float minY = -FLT_MAX;
    node.readFloat(L"MIN_Y", minY);

    if (const XMLNode* change = node.getNode(L"CHANGE_SPLINE")) {
        float sx = 1.0f;
        float sy = 0.0f;
        change->readFloat(L"PARAM_S_X", sx);
        change->readFloat(L"PARAM_S_Y", sy);
        // A zero divisor (PARAM_S_Y's default among them) leaves its axis as it is.
        if (sx == 0.0f)
            sx = 1.0f;
        if (sy == 0.0f)
            sy = 1.0f;
        for (SplinePoint& point : spline.getPointStore()) {
            // PARAM_S_X and PARAM_S_Y divide the knots' x and z. With a terrain the results are
            // read as a UV and the knot is set onto the terrain there: divisors 100 and 100 turn a
            // knot at x 50, z 25 into UV (0.5, 0.25).
            point.position.x /= sx;
            point.position.z /= sy;
            if (terrain)
                terrain->getPositionUV(&point.position, D3DXVECTOR2(point.position.x, point.position.z));
            point.position.y = std::max(point.position.y, minY);
        }
        spline.build();
    }

    const int count = copyCount(&node, 0);
    const float length = spline.getLength();
    // A spline of no length has no places (and distances modulo 0 have no value).
    if (count <= 0 || !(length > 0.0f) || !std::isfinite(length))
        return;
    double minDist = 0.0;
    double maxDist = 2147483648.0;
    double startPos = 0.0;
    double startParam = 0.0;
    double yawOffset = 0.0;
    bool rotateY = false;
    bool rotateXZ = false;
    bool onTerrain = false;
    bool exact = true;
    node.readDouble(L"MIN_DIST", minDist);
    node.readDouble(L"MAX_DIST", maxDist);
    node.readDouble(L"START_POS", startPos);
    node.readDouble(L"START_PARAM", startParam);
    node.readDouble(L"ROTATION_Y_OFFSET", yawOffset);
    node.readFlag(L"ROTATE_Y", rotateY);
    node.readFlag(L"ROTATE_XZ", rotateXZ);
    node.readFlag(L"PLACE_ON_HEIGHTMAP", onTerrain);
    node.readFlag(L"USE_EXACT_DISTANCE", exact);
    const Ranges ranges(&node);
    D3DXVECTOR3 minShift(0.0f, 0.0f, 0.0f); // DIR, NORM, BINORM
    D3DXVECTOR3 maxShift(0.0f, 0.0f, 0.0f);
    for (auto [name, shift] : {std::pair{L"MIN_VERSCHIEBUNG", &minShift}, std::pair{L"MAX_VERSCHIEBUNG", &maxShift}}) {
        if (const XMLNode* shiftNode = node.getNode(name)) {
            shiftNode->readFloat(L"DIR", shift->x);
            shiftNode->readFloat(L"NORM", shift->y);
            shiftNode->readFloat(L"BINORM", shift->z);
        }
    }

    // length / count, held to at most MAX_DIST and then at least MIN_DIST, which wins when they
    // cross: a length of 100 with 8 copies gives 12.5, MAX_DIST 10 makes it 10, MIN_DIST 20 makes
    // it 20.
    const double spacing = std::max(std::min(static_cast<double>(length) / count, maxDist), minDist);
    // START_POS adds to the distance at START_PARAM; placeAt wraps s + start by the length, so a
    // start past the end comes round to the beginning.
    const double start = startPos + spline.getDistanceAtParam(static_cast<float>(startParam));

    struct Place {
        D3DXVECTOR3 position;
        D3DXVECTOR3 direction;
    };
    auto placeAt = [&](double s, float alongDir, float alongNorm, float alongBinorm) {
        const double d = std::fmod(s + start, static_cast<double>(length));
        SplinePoint point = spline.getPointAt(spline.getParamAtDistance(static_cast<float>(d)));
        // Unit axes put the DIR, NORM and BINORM shifts in world units.
        D3DXVec3Normalize(&point.direction, &point.direction);
        D3DXVec3Normalize(&point.normal, &point.normal);
        D3DXVec3Normalize(&point.binormal, &point.binormal);
        return Place{point.position + point.binormal * alongBinorm + point.normal * alongNorm +
                         point.direction * alongDir,
                     point.direction};
    };

    // s is the distance walked from the start, and the walk covers one length at most. With
    // spacing 20 on a length of 100 only 5 copies fit, whatever ANZAHL asks.
    double s = 0.0;
    // The first shifts are drawn binormal, normal, direction; each later place draws them
    // direction, normal, binormal.
    const float firstBinorm = drawBetween(minShift.z, maxShift.z);
    const float firstNorm = drawBetween(minShift.y, maxShift.y);
    const float firstDir = drawBetween(minShift.x, maxShift.x);
    Place place = placeAt(s, firstDir, firstNorm, firstBinorm);
    int placed = 0;
    while (placed < count && s < length) {
        ++placed;
        BaseObjekt* source = m_sources[chooseByWeight()].object;
        BaseObjekt* copy = cloneOf(source, static_cast<uint64_t>(count - placed + 1));
        if (!copy)
            return;
        D3DXVECTOR3 position = place.position;
        if (onTerrain && terrain)
            position.y = terrain->getHeight(position) + drawBetween(minShift.y, maxShift.y);
        position.y = std::max(position.y, minY);
        copy->setPosition(position);
        copy->setScale(ranges.drawScale());

        // Under the tilt only yaw is drawn, unless ROTATE_Y, because pitch and roll come from the
        // ground, and the tilt wins over ROTATE_Y. Without the tilt, ROTATE_Y turns the copy to
        // the spline's direction plus ROTATION_Y_OFFSET.
        const bool tilt = terrain && rotateXZ;
        D3DXVECTOR3 angles(0.0f, 0.0f, 0.0f);
        if (!rotateY)
            angles.x = drawBetween(ranges.minRot.x, ranges.maxRot.x);
        if (!tilt) {
            angles.y = drawBetween(ranges.minRot.y, ranges.maxRot.y);
            angles.z = drawBetween(ranges.minRot.z, ranges.maxRot.z);
        }
        const D3DXQUATERNION r = yawPitchRoll(angles);
        D3DXQUATERNION rotation = r;
        if (tilt) {
            rotation = tiltOnto(*terrain, position, r);
        } else if (rotateY) {
            const float turn = -(directionAngle(place.direction.x, place.direction.z) + static_cast<float>(yawOffset));
            const D3DXQUATERNION t = yawPitchRoll(D3DXVECTOR3(turn, 0.0f, 0.0f));
            D3DXQuaternionMultiply(&rotation, &t, &r);
        }
        copy->setRotation(rotation);
        adopt(copy, source, made);

        const float alongDir = drawBetween(minShift.x, maxShift.x);
        const float alongNorm = drawBetween(minShift.y, maxShift.y);
        const float alongBinorm = drawBetween(minShift.z, maxShift.z);
        // Without USE_EXACT_DISTANCE the next place lies spacing further along the curve; on a
        // bend its straight gap is shorter.
        if (!exact) {
            s += spacing;
            place = placeAt(s, alongDir, alongNorm, alongBinorm);
            continue;
        }
        // Steps of a fiftieth of the spacing (0.2 for a spacing of 10) until the straight gap from
        // this copy reaches the spacing. After 100 steps, twice the spacing along the curve, the
        // last place is kept as it is.
        for (int step = 0; step < kExactDistanceSteps; ++step) {
            s += spacing / 50.0;
            place = placeAt(s, alongDir, alongNorm, alongBinorm);
            const D3DXVECTOR3 gap = place.position - position;
            if (D3DXVec3Length(&gap) >= spacing)
                break;
        }
    }
}

void Arrangement::placeByParameter(const XMLNode& node, std::vector<BaseObjekt*>& made)
{
    // The field comes from the maker registered with PlacementDensities; without a maker or a
    // field nothing is placed.
    const PlacementDensityMaker maker = PlacementDensities::getMaker();
    const std::unique_ptr<PlacementDensity> density =
        maker ? maker(node.getNode(L"PARAMETER")) : std::unique_ptr<PlacementDensity>();
    if (!density) {
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L"Ulvo::loadArrangement: PARAMETER without a density field; no objects placed\n");
        return;
    }
    HeightMap* terrain = findTerrain(node);
    bool rotateXZ = false;
    float minY = -FLT_MAX;
    node.readFlag(L"ROTATE_XZ", rotateXZ);
    node.readFloat(L"MIN_Y", minY);
    const Ranges ranges(&node);
    const int count = copyCount(&node, 0);
    int skipped = 0;
    // A termination signal ends the search too when the field hardly accepts a place.
    for (int i = 0; i < count && !SceneBudget::terminationPending(); ++i) {
        D3DXVECTOR2 uv(0.0f, 0.0f);
        bool found = false;
        // Up to kDensityAttempts UV pairs of 1 - u are tried, and the first whose density is at
        // least 0.5 is taken; a copy finding none is skipped and the next searches afresh.
        for (int attempt = 0; attempt < kDensityAttempts && !found; ++attempt) {
            uv.x = static_cast<float>(1.0 - draw());
            uv.y = static_cast<float>(1.0 - draw());
            found = density->value(uv) >= 0.5f;
        }
        if (!found) {
            ++skipped;
            continue;
        }
        BaseObjekt* source = m_sources[chooseByWeight()].object;
        // The wanted count runs from this copy to the last, including copies that may still be
        // skipped.
        BaseObjekt* copy = cloneOf(source, static_cast<uint64_t>(count - i));
        if (!copy)
            return;
        // Without a terrain the UV is the position itself: copies fall in the unit square at y 0,
        // raised to MIN_Y.
        D3DXVECTOR3 position(uv.x, 0.0f, uv.y);
        if (terrain)
            terrain->getPositionUV(&position, uv);
        position.y = std::max(position.y, minY);
        copy->setPosition(position);
        copy->setScale(ranges.drawScale());
        // Yaw is always drawn; under the tilt, pitch and roll are not.
        D3DXVECTOR3 angles(drawBetween(ranges.minRot.x, ranges.maxRot.x), 0.0f, 0.0f);
        if (terrain && rotateXZ) {
            copy->setRotation(tiltOnto(*terrain, position, yawPitchRoll(angles)));
        } else {
            angles.y = drawBetween(ranges.minRot.y, ranges.maxRot.y);
            angles.z = drawBetween(ranges.minRot.z, ranges.maxRot.z);
            copy->setRotation(yawPitchRoll(angles));
        }
        adopt(copy, source, made);
    }
    if (skipped > 0)
        mainLogger().log(50, LOG_TYPE_WARNING, L"Ulvo::loadArrangement: PARAMETER found no place of density 0.5 for ",
                         std::to_wstring(skipped), L" copies in ", std::to_wstring(kDensityAttempts),
                         L" draws each; they were passed over\n");
}

void Arrangement::placeTrees(const XMLNode& node, std::vector<BaseObjekt*>& made)
{
    // BAUMOBJEKT must name a registered object that offers tree places; otherwise nothing is
    // placed.
    const auto* trees = dynamic_cast<const TreePlaceSource*>(m_manager.find(node.getAttributeValue(L"BAUMOBJEKT")));
    if (!trees)
        return;
    std::vector<TreePlace> places;
    trees->collectTreePlaces(places);
    int count = copyCount(&node, -1);
    float factor = 1.0f;
    bool randomInstance = true;
    bool randomTree = true;
    node.readFloat(L"SCALE_FAKTOR", factor);
    node.readFlag(L"RANDOM_INSTANCE", randomInstance);
    node.readFlag(L"RANDOM_TREE", randomTree);
    // ANZAHL absent (-1) or above the places available takes every place, held to the bound;
    // otherwise the count is kept, so it never exceeds the places.
    if (count == -1 || count > static_cast<int>(places.size()))
        count = std::min(static_cast<int>(places.size()), kMaxArrangementCopies);
    for (int i = 0; i < count; ++i) {
        TreePlace place;
        // RANDOM_INSTANCE takes a random place and removes it, so no place is used twice;
        // otherwise places are taken in collected order.
        if (randomInstance) {
            const std::size_t k = static_cast<std::size_t>(crt_rand()) % places.size();
            place = places[k];
            places.erase(places.begin() + static_cast<std::ptrdiff_t>(k));
        } else {
            place = places[static_cast<std::size_t>(i)];
        }
        // With RANDOM_TREE off the place's tree type picks the source of that index, clamped: type
        // 5 with three sources takes the third.
        const std::size_t index = randomTree ? chooseByWeight() : clampIndex(place.type);
        BaseObjekt* source = m_sources[index].object;
        BaseObjekt* copy = cloneOf(source, static_cast<uint64_t>(count - i));
        if (!copy)
            return;
        copy->setPosition(place.position);
        // The place's scale times SCALE_FAKTOR multiplies the copy's own scale, and the place's
        // rotation becomes the yaw alone.
        const D3DXVECTOR3& own = copy->getScale();
        copy->setScale(D3DXVECTOR3(own.x * place.scale.x * factor, own.y * place.scale.y * factor,
                                   own.z * place.scale.z * factor));
        copy->setRotationYawPitchRoll(D3DXVECTOR3(place.rotation, 0.0f, 0.0f));
        adopt(copy, source, made);
    }
}

} // namespace

std::vector<BaseObjekt*> loadArrangement(ObjektManager& manager, XMLNode* node)
{
    // The manager's spline manager, else the engine's; with neither, SPLINE children find no
    // spline and place nothing.
    SplineManager* splines = manager.getSplineManager();
    return loadArrangement(manager, node, splines ? splines : SplineManager::getEngineSplines());
}

std::vector<BaseObjekt*> loadArrangement(ObjektManager& manager, XMLNode* node, SplineManager* splines)
{
    std::vector<BaseObjekt*> made;
    if (!node)
        return made;
    Arrangement arrangement(manager, splines);
    if (!arrangement.readSources(*node)) {
        mainLogger().log(50, LOG_TYPE_WARNING,
                         L"Ulvo::loadArrangement: no SRC_OBJECT of the arrangement is registered; no objects placed\n");
        return made;
    }
    using Kind = void (Arrangement::*)(const XMLNode&, std::vector<BaseObjekt*>&);
    // Kinds run in this fixed order, each over all its children, whatever the file's order: every
    // INSTANZEN child places before any RANDOM one. All share the sources read once and fill one
    // list.
    static const std::pair<const wchar_t*, Kind> kKinds[] = {
        {L"INSTANZEN", &Arrangement::placeInstances}, {L"RANDOM", &Arrangement::placeRandom},
        {L"SPLINE", &Arrangement::placeAlongSpline},  {L"PARAMETER", &Arrangement::placeByParameter},
        {L"TREE", &Arrangement::placeTrees},
    };
    for (const auto& [name, kind] : kKinds) {
        for (const XMLNode* child : node->getNodes()) {
            if (child && child->getName() == name)
                (arrangement.*kind)(*child, made);
        }
    }
    return made;
}

} // namespace Ulvo
