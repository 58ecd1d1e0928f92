/*
 * Writes into a save's root, ahead of the saved objects, what they draw with. It copies the
 * scene's loaded sun node with its clock set to the sky's current time of day, then a RENDERCONFIG
 * with the scene-defined passes that a saved object takes part in, then the registered
 * descriptions of the splines the saved entries name. write runs the three steps in that order.
 * Each step writes nothing when its source (loaded sun, render manager, spline manager) is absent.
 */
#include "scene/SceneSetting.h"

#include "foundation/xml/XMLNode.h"
#include "render/XMLWrites.h"
#include "render/cameras/CameraManager.h"
#include "render/forward/ForwardRenderer.h"
#include "render/manager/RenderManager.h"
#include "render/passes/RenderPass.h"
#include "render/scenegraph/SceneGraph.h"
#include "render/sun/SunLightSystem.h"
#include "scene/ObjektManager.h"
#include "scene/SplineManager.h"
#include "scene/objects/BaseObjekt.h"
#include "scene/splines/Spline.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_set>

namespace Ulvo {

namespace {

constexpr int kSecondsPerDay = 24 * 60 * 60;

// The names of the splines a description follows: arrangements along a path, roads made from
// one, terrain flattened under one. In first-mention order.
void collectSplineNames(const XMLNode& node, std::vector<std::wstring>& names)
{
    std::wstring name;
    // Per node only the first attribute found counts, and SPLINE is read only on a
    // FLATTEN_AT_SPLINE node. Children are searched however deep, and the linear find keeps each
    // name once.
    const bool follows = node.readString(L"SPLINE_NAME", name) || node.readString(L"CREATE_FROM_SPLINE", name) ||
                         (node.getName() == L"FLATTEN_AT_SPLINE" && node.readString(L"SPLINE", name));
    if (follows && !name.empty() && std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    for (const XMLNode* child : node.getNodes())
        collectSplineNames(*child, names);
}

} // namespace

void SceneSetting::write(const ObjektManager& manager, const std::vector<BaseObjekt*>& saved,
                         const std::vector<std::unique_ptr<XMLNode>>& entries, XMLNode& root)
{
    // A save of nothing changes nothing where it is loaded.
    if (saved.empty())
        return;
    writeSun(manager, root);
    writePasses(manager, saved, root);
    writeSplines(manager, entries, root);
}

void SceneSetting::writeSun(const ObjektManager& manager, XMLNode& root)
{
    const XMLNode* loaded = manager.getSceneSun();
    if (!loaded)
        return;
    auto* sun = new XMLNode(*loaded);
    // The time it shows now, which the console may have set since the scene was loaded.
    if (SceneGraph* graph = manager.getSceneGraph()) {
        // Every old UHRZEIT goes before the new one is added, so the saved sun holds one clock;
        // without a scene graph the loaded clock stays.
        while (XMLNode* clock = sun->getNode(L"UHRZEIT"))
            sun->removeNode(clock);
        const double fraction = graph->getSunLightSystem().getDayFraction();
        // The day fraction becomes whole seconds wrapped into one day: 0.75 gives 64800, written
        // 18:00:00; 1.0 gives 86400, which the modulo turns into 0; -0.25 gives -21600, which the
        // next line lifts to 64800.
        const long seconds = std::lround(fraction * kSecondsPerDay) % kSecondsPerDay;
        const int second = static_cast<int>(seconds < 0 ? seconds + kSecondsPerDay : seconds);
        auto* clock = new XMLNode(L"UHRZEIT");
        xmlwrite::write(clock, L"STUNDE", second / 3600);
        xmlwrite::write(clock, L"MINUTE", second / 60 % 60);
        xmlwrite::write(clock, L"SEKUNDE", second % 60);
        sun->addNode(clock);
    }
    root.addNode(sun);
}

void SceneSetting::writePasses(const ObjektManager& manager, const std::vector<BaseObjekt*>& saved, XMLNode& root)
{
    RenderManager* renderer = CameraManager::getInstance()->getRenderManager();
    if (!renderer)
        return;
    std::vector<const XMLNode*> definitions;
    std::unordered_set<const RenderPass*> written;
    for (const XMLNode& definition : manager.getScenePasses()) {
        // A definition is kept only when the renderer has a pass of that NAME and some saved
        // object's filter puts it in that pass; the kept set decides what the active lists below
        // carry.
        const std::vector<std::wstring> path{definition.getAttributeValue(L"NAME")};
        const RenderPass* pass = renderer->getRenderPass(path.front());
        const bool used = std::any_of(saved.begin(), saved.end(), [&](const BaseObjekt* object) {
            return object->getRenderPassFilter().isInRenderPass(path);
        });
        if (!pass || !used)
            continue;
        definitions.push_back(&definition);
        written.insert(pass);
    }
    if (definitions.empty())
        return;
    auto* config = new XMLNode(L"RENDERCONFIG");
    for (const XMLNode* definition : definitions)
        config->addNode(new XMLNode(*definition));
    // Loading a pass puts it at the end of the lists that name it: listing them in the order the
    // renderer draws them now keeps that order (the shadows before the scene that receives them).
    const ForwardRenderer& forward = *renderer->getForwardRenderer();
    // Both lists are always written, even when empty, each holding only kept passes in the order
    // of the forward renderer's list 0 or list 1.
    for (const auto& [list, name] :
         {std::pair{0, L"ACTIVE_RENDERPASSES_FORWARD"}, {1, L"ACTIVE_RENDERPASSES_DEFERRED"}}) {
        auto* active = new XMLNode(name);
        for (const RenderPass* pass : forward.getPasses(list))
            if (written.count(pass))
                active->addProperty(new XMLProperty(pass->getName()));
        config->addNode(active);
    }
    root.addNode(config);
}

void SceneSetting::writeSplines(const ObjektManager& manager, const std::vector<std::unique_ptr<XMLNode>>& entries,
                                XMLNode& root)
{
    const SplineManager* splines = manager.getSplineManager();
    if (!splines)
        return;
    std::vector<std::wstring> names;
    // Names come from the written entries, not the objects. A name with no registered spline, or
    // whose spline keeps no description, is passed over.
    for (const std::unique_ptr<XMLNode>& entry : entries)
        collectSplineNames(*entry, names);
    for (const std::wstring& name : names) {
        const Spline* spline = splines->getSpline(name);
        if (spline && spline->hasDescription())
            root.addNode(new XMLNode(spline->getDescription()));
    }
}

} // namespace Ulvo
