// The road's description: the STREET_DATA node read by the constructor (settings and profile),
// and the path (STREET_SPLINE) read in build pass 0, once the terrain and the splines exist.
#include "foundation/logging/Logger.h"
#include "foundation/xml/XMLNode.h"
#include "graphics/textures/TextureManager.h"
#include "devices/d3d/D3DInterface.h"
#include "scene/HeightMap.h"
#include "scene/SplineManager.h"
#include "scene/splines/Spline.h"
#include "terrain/street/StreetObjekt.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <sstream>

namespace Ulvo {

namespace {

// Returns null when there is no D3D interface, so each texture read below yields null textures
// rather than failing.
TextureManager* textures()
{
    D3DInterface* d3d = D3DInterface::getInstance();
    return d3d ? d3d->getTextureManager() : nullptr;
}

// Leaves texture as it was when the key is absent; when the key is present but there is no texture
// manager, it sets the texture to null.
void readTexture2D(const XMLNode& node, const wchar_t* key, Texture2D*& texture)
{
    std::wstring name;
    if (!node.readString(key, name))
        return;
    TextureManager* manager = textures();
    texture = manager ? manager->getTexture2D(name) : nullptr;
}

bool isFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The words of the node's free values, in file order; a value may hold several words.
std::vector<std::wstring> freeWords(const XMLNode& node)
{
    std::vector<std::wstring> words;
    for (const XMLProperty* property : node.getProperties()) {
        // Each value is split on whitespace, so a value "LOOP CATMULL" gives two words.
        std::wistringstream in(property->getValue());
        std::wstring word;
        while (in >> word)
            words.push_back(word);
    }
    return words;
}

} // namespace

// ------------------------------------------------------------------ splines

void StreetObjekt::readSplineControls(const Spline& spline, std::vector<SplineControl>& points)
{
    // A slot whose mask has bit 1 or 4 set decides curvedXZ, and bit 2 decides curvedY; a point
    // whose slots supply neither keeps SplineControl's defaults.
    constexpr uint32_t kXZ = 1u | 4u, kY = 2u;
    for (const SplinePoint& source : spline.getPointStore()) {
        SplineControl point;
        point.position = source.position;
        // The last slot that supplies a channel decides it; a linear rule makes it straight.
        for (int slot = 0; slot < SplinePoint::SLOTS; ++slot) {
            const bool linear = source.rule[slot] == SPLINE_RULE_LINEAR || source.rule[slot] == SPLINE_RULE_LINEAR_PLUS;
            if (source.channelMask[slot] & kXZ)
                point.curvedXZ = !linear;
            if (source.channelMask[slot] & kY)
                point.curvedY = !linear;
        }
        // Appends to the caller's vector without clearing it.
        points.push_back(point);
    }
}

// False when there is no engine spline manager or it has no spline of that name; otherwise that
// spline's points are appended to points.
bool StreetObjekt::engineSplines(const std::wstring& name, std::vector<SplineControl>& points)
{
    SplineManager* manager = SplineManager::getEngineSplines();
    const Spline* spline = manager ? manager->getSpline(name) : nullptr;
    if (!spline)
        return false;
    readSplineControls(*spline, points);
    return true;
}

// ------------------------------------------------------------------ profile

void StreetObjekt::Segment::load(const XMLNode& node)
{
    node.readFloat(L"X", x);
    node.readFloat(L"Y", y);
    // A point that is not a number would spread through every vertex and carve.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: a SEGMENT's X ", x, L" or Y ", y,
                         L" is not a number; it takes 0\n");
        x = std::isfinite(x) ? x : 0.0f;
        y = std::isfinite(y) ? y : 0.0f;
    }
    readTexture2D(node, L"TEXTUR", diffuseTexture);
    readTexture2D(node, L"TEX_BUMP", bumpTexture);
    std::wstring sky;
    if (node.readString(L"TEX_SKY", sky)) {
        TextureManager* manager = textures();
        skyTexture = manager ? manager->getTextureCube(sky) : nullptr;
    }
    readTexture2D(node, L"TEX_REFLECTION", reflectionTexture);
    float receive = 0.0f;
    // The stored factor is the complement of what is received: SHADOW_RECEIVE 0.25 gives
    // shadowFactor 0.75, and an absent key leaves it alone.
    if (node.readFloat(L"SHADOW_RECEIVE", receive))
        shadowFactor = 1.0f - receive;
    node.readFloat(L"REFLECTION_AMOUNT", reflectionAmount);
    node.readFloat(L"SPECULAR_POWER", specularPower);
    node.readFloat(L"SPECULAR_AMOUNT", specularAmount);
    node.readFloat(L"BUMP_AMOUNT", bumpAmount);
    node.readFloats(L"PARALLAX_AMOUNT", parallaxAmount);
    // The ints are seeded from the current samples, so whatever the read does not set keeps its
    // value when copied back.
    int samples[2] = {parallaxSamples[0], parallaxSamples[1]};
    node.readInts(L"PARALLAX_SAMPLES", samples);
    parallaxSamples[0] = samples[0];
    parallaxSamples[1] = samples[1];
    node.readInt(L"PARALLAX_LOD", parallaxLod);
    node.readBool(L"SMOOTH_SEG", smoothSeg);
    node.readBool(L"USE_LAST_TEX_U", useLastTexU);
    node.readBool(L"SCALE_TEX_U_LENGTH", scaleTexULength);
    // Seeded from the current colour for the same reason; color changes only when the read
    // succeeds.
    D3DXCOLOR colour(color[0], color[1], color[2], color[3]);
    if (node.readColour(L"COLOR", colour)) {
        color[0] = colour.r;
        color[1] = colour.g;
        color[2] = colour.b;
        color[3] = colour.a;
    }
    node.readFloat(L"U_TILING", uTiling);
    node.readFloat(L"V_TILING", vTiling);
    // UV_TILING is read after U_TILING and V_TILING, so it wins: U_TILING 2 with UV_TILING 3 gives
    // 3 for both.
    float both = 0.0f;
    if (node.readFloat(L"UV_TILING", both))
        uTiling = vTiling = both;
    node.readBool(L"SYMETRIC", symmetric);
    node.readInt(L"SEGMENT", fixedIndex);
}

// Merges into whatever m_profile already holds: free points by x, then pinned ones at their
// SEGMENT index.
void StreetObjekt::loadSegments(const XMLNode& profil)
{
    std::vector<const XMLNode*> nodes;
    for (const XMLNode* child : profil.getNodes())
        if (child->getName() == L"SEGMENT")
            nodes.push_back(child);
    if (nodes.size() > kMaxProfilePoints) {
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt ", getName(), L": ", nodes.size(),
                         L" SEGMENT nodes, only the first ", kMaxProfilePoints, L" are read\n");
        nodes.resize(kMaxProfilePoints);
    }
    // Sorted by x (equal x keep file order); pinned points wait for their index.
    std::vector<Segment> pending;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Segment segment;
        initSegment(segment);
        // The first and last points start unsmoothed, but the load that follows can still set
        // SMOOTH_SEG on them.
        if (i == 0 || i + 1 == nodes.size())
            segment.smoothSeg = false;
        segment.load(*nodes[i]);
        // The search stops at the first x strictly greater, so a point with an equal x lands after
        // the earlier ones. With x = [-1, 0, 1] and a new 0, the result is [-1, 0, 0new, 1].
        if (segment.fixedIndex < 0) {
            auto at = m_profile.begin();
            while (at != m_profile.end() && !(at->x > segment.x))
                ++at;
            m_profile.insert(at, segment);
        } else {
            // Pinned points are kept ascending by index (equal indices in file order), so earlier
            // insertions do not shift later targets.
            auto at = pending.begin();
            while (at != pending.end() && !(at->fixedIndex > segment.fixedIndex))
                ++at;
            pending.insert(at, segment);
        }
    }
    // An index at or past the end appends. Example: profile [-1, 0, 1] with pins 1 and 5 gives
    // [-1, P1, 0, 1, P5].
    for (const Segment& segment : pending) {
        if (static_cast<std::size_t>(segment.fixedIndex) > m_profile.size())
            m_profile.push_back(segment);
        else
            m_profile.insert(m_profile.begin() + segment.fixedIndex, segment);
    }
}

// ------------------------------------------------------------------ control points

void StreetObjekt::ControlPoint::applyFlagWord(const std::wstring& word)
{
    // Words apply in order, so later ones override earlier ones: "TERRAIN NO_TERRAIN_PLACING"
    // leaves only creation set. Unknown words change nothing.
    if (word == L"CATMULL")
        flags |= FLAG_CATMULL_XZ | FLAG_CATMULL_Y;
    else if (word == L"CATMULL_XZ")
        flags |= FLAG_CATMULL_XZ;
    else if (word == L"CATMULL_Y")
        flags |= FLAG_CATMULL_Y;
    else if (word == L"TERRAIN_PLACING")
        flags |= FLAG_TERRAIN_PLACING;
    else if (word == L"TERRAIN_CREATION")
        flags |= FLAG_TERRAIN_CREATION;
    else if (word == L"TERRAIN")
        flags |= FLAG_TERRAIN_CREATION | FLAG_TERRAIN_PLACING;
    else if (word == L"CHANGE")
        flags |= FLAG_CHANGE;
    else if (word == L"DONT_CHANGE")
        flags &= ~uint32_t(FLAG_CHANGE);
    else if (word == L"NO_TERRAIN")
        flags &= ~uint32_t(FLAG_TERRAIN_CREATION | FLAG_TERRAIN_PLACING);
    else if (word == L"NO_TERRAIN_PLACING")
        flags &= ~uint32_t(FLAG_TERRAIN_PLACING);
    else if (word == L"NO_TERRAIN_CREATION")
        flags &= ~uint32_t(FLAG_TERRAIN_CREATION);
}

// IS_PARAM must be read first: its bit 1 sends X and Z into paramX and paramZ instead of the
// position, while Y always goes to the position. Flag words are added to the flags the point
// already has, so flags from a DEFAULT node persist unless a word clears them.
void StreetObjekt::ControlPoint::load(const XMLNode& node)
{
    node.readInt(L"IS_PARAM", isParam);
    node.readFloat(L"X", (isParam & 1) ? paramX : position.x);
    node.readFloat(L"Z", (isParam & 1) ? paramZ : position.z);
    node.readFloat(L"Y", position.y);
    node.readFloat(L"INTERPOL_DISTANCE", interpolDistance);
    node.readFloat(L"SCALE", scale);
    for (const std::wstring& word : freeWords(node))
        applyFlagWord(word);
}

// ------------------------------------------------------------------ bounds

float StreetObjekt::terrainReach(HeightMap& terrain)
{
    // Samples the four UV corners in world space and takes the longer xz diagonal. Corners at
    // (0,0), (100,0), (0,100) and (100,100) give about 141.4.
    D3DXVECTOR3 corner[4];
    terrain.getPositionUV(&corner[0], D3DXVECTOR2(0.0f, 0.0f));
    terrain.getPositionUV(&corner[1], D3DXVECTOR2(1.0f, 0.0f));
    terrain.getPositionUV(&corner[2], D3DXVECTOR2(0.0f, 1.0f));
    terrain.getPositionUV(&corner[3], D3DXVECTOR2(1.0f, 1.0f));
    const auto apart = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
        const double dx = double(a.x) - b.x, dz = double(a.z) - b.z;
        return std::sqrt(dx * dx + dz * dz);
    };
    const double reach = std::max(apart(corner[0], corner[3]), apart(corner[1], corner[2]));
    // 3.0e38 is just below the float maximum, so the cast stays finite; anything not finite or
    // larger than that gives 0.
    return std::isfinite(reach) && reach < 3.0e38 ? static_cast<float>(reach) : 0.0f;
}

void StreetObjekt::StreetPath::boundCarving(HeightMap* terrain)
{
    // Without a terrain the reach is 0 and is not used for capping.
    const float reach = terrain ? terrainReach(*terrain) : 0.0f;
    const float asked = changeRadius;
    // Not a number, below 0 or endless without a terrain to bound it: the default; else at most
    // across the terrain.
    if (!(changeRadius >= 0.0f) || (!terrain && !std::isfinite(changeRadius)))
        changeRadius = StreetPath().changeRadius;
    else if (terrain)
        changeRadius = std::min(changeRadius, reach);
    // A non-number that was asked for also differs from its replacement, so it is logged too.
    if (changeRadius != asked)
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: CHANGE_RADIUS ", asked, L" of a road over terrain ",
                         terrainName, terrain ? L" (reaching " + std::to_wstring(reach) + L")" : std::wstring(),
                         L"; it takes ", changeRadius, L"\n");
    const float factor = changeFalloff;
    if (!std::isfinite(changeFalloff))
        changeFalloff = StreetPath().changeFalloff;
    // Clamped after the non-number case, so 1.5 becomes 1 and -0.2 becomes 0, each with a log
    // line.
    changeFalloff = std::clamp(changeFalloff, 0.0f, 1.0f);
    if (changeFalloff != factor)
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: CHANGE_FALLOFF ", factor, L" of a road over terrain ",
                         terrainName, L" is outside 0..1; it takes ", changeFalloff, L"\n");
}

void StreetObjekt::boundWidths()
{
    // Caps each control point's scale so that the widest profile point, scaled, does not pass the
    // terrain's reach.
    HeightMap* terrain = findTerrain();
    if (!terrain || m_profile.empty())
        return;
    float widest = 0.0f;
    for (const Segment& segment : m_profile)
        widest = std::max(widest, std::hypot(segment.x, segment.y));
    // A terrain without a grid has no extent to bound by.
    const float reach = terrainReach(*terrain);
    // The negated comparisons also catch non-number widths and reaches.
    if (!(widest > 0.0f) || !(reach > 0.0f))
        return;
    // Example: reach 1000 and widest point 8 cap |scale| at 125. A scale of -200 becomes -125,
    // keeping its sign.
    const float largest = reach / widest;
    bool cut = false;
    for (ControlPoint& point : m_path.controlPoints) {
        if (std::fabs(point.scale) > largest) {
            point.scale = std::copysign(largest, point.scale);
            cut = true;
        }
    }
    if (cut)
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt ", getName(), L": a SCALE spreads the profile past ",
                         L"terrain ", m_path.terrainName, L" (reaching ", reach, L"); it takes ", largest, L"\n");
}

// ------------------------------------------------------------------ path

void StreetObjekt::StreetPath::loadStreet(const XMLNode& node, const TerrainLookup& terrains,
                                          const SplineLookup& splines)
{
    // Points, samples and path flags are reset. The terrain name and CHANGE_* values are only
    // overwritten when present, so earlier values carry over otherwise.
    controlPoints.clear();
    samples.clear();
    pathFlags = 0;
    node.readString(L"TERRAIN", terrainName);
    node.readFloat(L"CHANGE_RADIUS", changeRadius);
    node.readFloat(L"CHANGE_FALLOFF", changeFalloff);
    node.readFloat(L"DIST_INTERPOL", distInterpol);
    double paramScale[2] = {1.0, 1.0};
    node.readDouble(L"PARAM_S_X", paramScale[0]);
    node.readDouble(L"PARAM_S_Y", paramScale[1]);
    // A divisor of 0 or a non-number is replaced by 1 so the later parameter division stays
    // finite.
    for (double& divisor : paramScale) {
        if (divisor == 0.0 || !std::isfinite(divisor)) {
            mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: PARAM_S_X/PARAM_S_Y ", divisor,
                             L" cannot divide the terrain parameters, 1 is taken\n");
            divisor = 1.0;
        }
    }
    const XMLNode* defaults = node.getNode(L"DEFAULT");
    // Each point starts from the DEFAULT node's values, then takes DIST_INTERPOL as its step
    // distance. The point's own INTERPOL_DISTANCE, loaded after this, still wins.
    auto startPoint = [&]() {
        ControlPoint point;
        if (defaults)
            point.load(*defaults);
        point.interpolDistance = distInterpol;
        return point;
    };

    bool explicitPoints = false;
    for (const XMLNode* child : node.getNodes()) {
        if (child->getName() != L"CONTROLLPOINT")
            continue;
        explicitPoints = true;
        ControlPoint point = startPoint();
        point.load(*child);
        controlPoints.push_back(point);
    }
    std::wstring splineName;
    // The spline is used only when no CONTROLLPOINT child exists, and only if a lookup was
    // supplied and finds it.
    if (!explicitPoints && node.readString(L"CREATE_FROM_SPLINE", splineName) && splines) {
        std::vector<SplineControl> points;
        if (splines(splineName, points)) {
            for (const SplineControl& source : points) {
                ControlPoint point = startPoint();
                point.position = source.position;
                point.paramX = source.position.x;
                point.paramZ = source.position.z;
                // The spline's own curve rules replace any Catmull flags inherited from DEFAULT.
                point.flags &= ~uint32_t(FLAG_CATMULL_XZ | FLAG_CATMULL_Y);
                if (source.curvedXZ)
                    point.flags |= FLAG_CATMULL_XZ;
                if (source.curvedY)
                    point.flags |= FLAG_CATMULL_Y;
                controlPoints.push_back(point);
            }
        }
    }
    // A PARAM_GROUP loads its values on top of the listed points, after explicit or spline points
    // exist. Each index must parse completely and fall in range, so "3x", "-1" and too-large
    // numbers are skipped.
    for (const XMLNode* child : node.getNodes()) {
        if (child->getName() != L"PARAM_GROUP")
            continue;
        std::vector<std::wstring> items;
        child->readWords(L"CONTROL_POINTS", items);
        for (const std::wstring& item : items) {
            wchar_t* end = nullptr;
            const long index = std::wcstol(item.c_str(), &end, 10);
            if (end != item.c_str() && *end == L'\0' && index >= 0 &&
                static_cast<std::size_t>(index) < controlPoints.size())
                controlPoints[static_cast<std::size_t>(index)].load(*child);
        }
    }
    for (const std::wstring& word : freeWords(node))
        if (word == L"LOOP")
            pathFlags |= PATH_LOOP;

    // Terrain positions are applied after the groups, so a group's IS_PARAM counts here.
    HeightMap* terrain = terrains ? terrains(terrainName) : nullptr;
    boundCarving(terrain);
    for (ControlPoint& point : controlPoints) {
        if (terrain && (point.isParam & 1)) {
            // UV is the parameter divided by its scale: paramX 512 with PARAM_S_X 1024 gives u
            // 0.5. Bit 2 also takes the terrain height; without it Y stays as read.
            const D3DXVECTOR2 uv(static_cast<float>(point.paramX / paramScale[0]),
                                 static_cast<float>(point.paramZ / paramScale[1]));
            D3DXVECTOR3 p;
            terrain->getPositionUV(&p, uv);
            if (point.isParam & 2) {
                point.position = p;
            } else {
                point.position.x = p.x;
                point.position.z = p.z;
            }
        }
        // A point that is not a number would spread through every sample and box.
        if (!isFinite(point.position) || !std::isfinite(point.scale)) {
            mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: a control point of terrain ", terrainName,
                             L" is not a number, its values become 0 and its scale 1\n");
            for (float* value : {&point.position.x, &point.position.y, &point.position.z})
                if (!std::isfinite(*value))
                    *value = 0.0f;
            if (!std::isfinite(point.scale))
                point.scale = 1.0f;
        }
    }

    // Guard points need two real points; fewer make no road.
    if (controlPoints.size() < 2) {
        // Zero points make no road silently; a single point is logged.
        if (!controlPoints.empty())
            mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: a road needs two control points, it has ",
                             controlPoints.size(), L"; no road\n");
        controlPoints.clear();
        return;
    }
    const std::size_t n = controlPoints.size();
    if (pathFlags & PATH_LOOP) {
        // The copies are taken before inserting, because the insertion shifts the indices. A, B, C
        // becomes C, A, B, C, A, B, so the curve has neighbours across the join.
        const ControlPoint last = controlPoints[n - 1], first = controlPoints[0], second = controlPoints[1];
        controlPoints.insert(controlPoints.begin(), last);
        controlPoints.push_back(first);
        controlPoints.push_back(second);
    } else {
        ControlPoint front = controlPoints[0];
        front.position = controlPoints[0].position + (controlPoints[1].position - controlPoints[0].position);
        // The back guard mirrors the second-to-last point across the last: (0,0,0) then (10,0,0)
        // puts it at (20,0,0). Both guards copy their end point's settings.
        ControlPoint back = controlPoints[n - 1];
        back.position = controlPoints[n - 1].position - (controlPoints[n - 2].position - controlPoints[n - 1].position);
        controlPoints.insert(controlPoints.begin(), front);
        controlPoints.push_back(back);
    }

    bool badDistance = false, tooMany = false;
    // Each point except the last gets the floor of its piece length over its step distance: 25
    // over 10 gives 2, and 5 over 10 gives 0.
    for (std::size_t i = 0; i + 1 < controlPoints.size(); ++i) {
        ControlPoint& point = controlPoints[i];
        const D3DXVECTOR3 span = controlPoints[i + 1].position - point.position;
        // A zero distance makes this infinite or not a number, and a negative one makes it
        // negative; the condition below catches all three cases.
        const float steps = D3DXVec3Length(&span) / point.interpolDistance;
        if (!(point.interpolDistance > 0.0f) || !std::isfinite(steps)) {
            badDistance = true;
            point.stepCount = 1;
        } else if (steps > static_cast<float>(kMaxPieceSteps)) {
            tooMany = true;
            // Capped at kMaxPieceSteps so that one long piece cannot ask for an unbounded sample
            // count.
            point.stepCount = kMaxPieceSteps;
        } else {
            point.stepCount = static_cast<int32_t>(steps);
        }
    }
    if (badDistance)
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: INTERPOL_DISTANCE/DIST_INTERPOL not above 0 on a road",
                         L" over terrain ", terrainName, L"; those pieces take one step\n");
    if (tooMany)
        mainLogger().log(100, LOG_TYPE_WARNING, L"StreetObjekt: a piece of a road over terrain ", terrainName,
                         L" asks for more than ", kMaxPieceSteps, L" steps; it takes that many\n");
}

} // namespace Ulvo
