// The shipped scenes saved with OBJ_SaveAllVisibleObjects, removed and loaded again from the save:
// the same objects (names, kinds, transforms, what each was built from) and the same picture. The
// editor's own helper, loaded by editing an object, never goes into the save. A save also loads
// into a start that never saw the scene: it brings the sun, passes and paths its objects need.
#include <crt.h>

#include "DemoSceneSupport.h"
#include "devices/d3d/D3DInterface.h"
#include "engine/UlvoEngine.h"
#include "engine/scene/SceneObjectsSupport.h"
#include "lighting/LightingRenderers.h"
#include "render/cameras/CameraManager.h"
#include "render/cameras/LookAtCamera.h"
#include "render/scenegraph/SceneGraph.h"
#include "render/sun/SunLightSystem.h"
#include "scene/HeightMap.h"
#include "scene/ObjektManager.h"
#include "scene/SplineManager.h"
#include "scene/arrangements/PlacementSources.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <typeinfo>

using namespace Ulvo;
using GraphicsTesting::Image;
using namespace DemoSceneTesting;

namespace {

// Every object by its name (a copy by its group's name and its place in the group's sorted list,
// since copies get new numbers on loading): its kind and its saved description without the name.
std::map<std::wstring, std::wstring> sceneOf(ObjektManager& objects)
{
    std::vector<BaseObjekt*> all;
    objects.getObjects(std::wstring(), all);
    std::map<std::wstring, std::vector<std::wstring>> byName;
    for (BaseObjekt* object : all) {
        XMLNode node(L"OBJEKT");
        object->save(&node);
        if (XMLAttribute* name = node.getAttribute(L"NAME"))
            node.removeAttribute(name);
        const std::string kind = typeid(*object).name();
        const std::wstring text = std::wstring(kind.begin(), kind.end()) + L" " + node.toText();
        BaseObjekt* root = object->getInstanceGroup();
        byName[root && root != object ? root->getName() + L"#" : object->getName()].push_back(text);
    }
    std::map<std::wstring, std::wstring> scene;
    for (auto& [name, texts] : byName) {
        std::sort(texts.begin(), texts.end());
        for (std::size_t i = 0; i < texts.size(); ++i)
            scene[name + (texts.size() > 1 ? std::to_wstring(i) : std::wstring())] = texts[i];
    }
    return scene;
}

int largestDifference(const Image& a, const Image& b)
{
    int largest = 0;
    for (UINT y = 0; y < kH; ++y)
        for (UINT x = 0; x < kW; ++x)
            for (int shift = 0; shift < 32; shift += 8) {
                const int d =
                    static_cast<int>((a.at(x, y) >> shift) & 0xFF) - static_cast<int>((b.at(x, y) >> shift) & 0xFF);
                largest = std::max(largest, std::abs(d));
            }
    return largest;
}

// The tests' picture from eye towards lookAt.
void aim(LookAtCamera& camera, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt)
{
    camera.setAspect(static_cast<float>(kW) / static_cast<float>(kH));
    camera.setFovAspect(45.0, 0.0);
    camera.setNearFar(0.5, 400.0);
    camera.setEyePosition(eye);
    camera.setLookAt(lookAt);
}

// Loads the scene, draws it, saves it, removes it, loads the save and draws again.
void roundTrip(const wchar_t* file, const std::wstring& loadedAnswer, const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt)
{
    LogCapture logs;
    copyData(logs.folder());
    ASSERT_TRUE(SceneTesting::loadSceneMeshes());
    UlvoEngine* engine = UlvoEngine::getInstance();
    ObjektManager* objects = engine->getObjektManager();
    SceneGraph* graph = engine->getSceneGraph();
    ASSERT_NE(objects, nullptr);
    OwnSplines own(*objects);

    std::unique_ptr<RenderManager> manager = sceneManager(graph, L"data\\FX\\demoscene.rp", true);
    ASSERT_NE(manager, nullptr);
    objects->setRenderManager(manager.get());
    LookAtCamera camera(L"Rundreise");
    aim(camera, eye, lookAt);
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();

    crt_srand(1);
    EXPECT_EQ(run(std::wstring(L"OBJ_LoadFile ") + file), loadedAnswer);
    const std::vector<BaseObjekt*> loaded = objects->getLastLoaded();
    ASSERT_FALSE(loaded.empty());
    // Editing an object brings the editor's helper; it is no part of the scene.
    EXPECT_EQ(run(L"OBJ_SetEditObject " + loaded.front()->getName()).empty(), false);
    EXPECT_NE(objects->find(L"COORDS"), nullptr);
    objects->setEditObject(nullptr);
    const Image before = frame(device, *manager, camera);
    std::map<std::wstring, std::wstring> scene = sceneOf(*objects);
    scene.erase(L"COORDS");

    EXPECT_EQ(run(L"OBJ_SaveAllVisibleObjects meinsave.xml 1"), L"\nObjekte gespeichert!");
    XMLNode saved;
    ASSERT_TRUE(XMLNode::load(&saved, L"meinsave.xml", 0));
    for (const XMLNode* node : saved.getNodes()) {
        EXPECT_NE(node->getAttributeValue(L"NAME"), L"COORDS");
        if (node->getName() == L"OBJEKT") {
            EXPECT_NE(node->getAttributeValue(L"TYPE"), L"") << node->toText().substr(0, 200);
            for (const XMLNode* part : node->getNodes())
                EXPECT_EQ(node->getNodeCount(part->getName()), 1u)
                    << "one node per key: " << node->toText().substr(0, 300);
        }
    }
    EXPECT_EQ(run(L"OBJ_Remove_Last_Loaded").empty(), false);
    crt_srand(12345);
    EXPECT_EQ(run(L"OBJ_LoadFile meinsave.xml"), loadedAnswer);
    std::map<std::wstring, std::wstring> again = sceneOf(*objects);
    again.erase(L"COORDS");
    EXPECT_EQ(again.size(), scene.size());
    for (const auto& [name, text] : scene) {
        const auto found = again.find(name);
        ASSERT_NE(found, again.end()) << std::string(name.begin(), name.end());
        EXPECT_EQ(found->second, text) << std::string(name.begin(), name.end());
    }
    const Image after = frame(device, *manager, camera);
    EXPECT_LE(largestDifference(before, after), 2);

    objects->setRenderManager(nullptr);
    CameraManager::getInstance()->setRenderManager(nullptr);
    manager.reset();
}

// The render configuration the game has before a scene brings its own: the plain scene pass.
const wchar_t* const kGameConfig = L"<RENDERCONFIG><RENDERPASS NAME=\"SZENE\" TECHNIQUE=\"T_DIFFUSE\"/>"
                                   L"<FORWARD_RENDERING CLEAR_COLOR=\"FF000000\" ENABLE=\"1\"/>"
                                   L"<ACTIVE_RENDERPASSES>\"|SZENE|\"</ACTIVE_RENDERPASSES></RENDERCONFIG>";

// One start of the engine as far as a scene can tell: a scene graph of its own (its sun at
// midnight without sky maps), a render manager of the game's configuration and no splines. On
// leaving, also through a failed assertion, the objects are cleared and the engine's are back.
class Start {
public:
    explicit Start(ObjektManager& objects)
        : m_objects(objects), m_engineGraph(objects.getSceneGraph()), m_engineSplines(objects.getSplineManager())
    {
        graph = std::make_unique<SceneGraph>();
        objects.setSceneGraph(graph.get());
        objects.setSplineManager(&splines);
        manager = sceneManager(graph.get(), kGameConfig, true);
    }
    ~Start()
    {
        m_objects.clear();
        m_objects.setSceneGraph(m_engineGraph);
        m_objects.setSplineManager(m_engineSplines);
        CameraManager::getInstance()->setRenderManager(nullptr);
        manager.reset();
        graph.reset();
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    std::unique_ptr<SceneGraph> graph;
    SplineManager splines;
    std::unique_ptr<RenderManager> manager;

private:
    ObjektManager& m_objects;
    SceneGraph* m_engineGraph;
    SplineManager* m_engineSplines;
};

} // namespace

TEST(SceneSaveRoundTripTest, TheDemoSceneSavedLoadsIntoAStartThatNeverSawItAsTheSamePicture)
{
    LogCapture logs;
    copyData(logs.folder());
    ASSERT_TRUE(SceneTesting::loadSceneMeshes());
    ObjektManager* objects = UlvoEngine::getInstance()->getObjektManager();
    ASSERT_NE(objects, nullptr);
    LookAtCamera camera(L"Neustart");
    aim(camera, D3DXVECTOR3(0, 15, -30), D3DXVECTOR3(0, 3, 0));
    IDirect3DDevice9* device = D3DInterface::getInstance()->getDevice();

    Image before;
    {
        Start first(*objects);
        ASSERT_NE(first.manager, nullptr);
        crt_srand(1);
        EXPECT_EQ(run(L"OBJ_LoadFile data\\Szenen\\demo.xml"), L"32 Objekte geladen");
        // The afternoon the console set after loading is the time the save keeps.
        first.graph->getSunLightSystem().setTime(15, 30, 0);
        before = frame(device, *first.manager, camera);
        EXPECT_EQ(run(L"OBJ_SaveAllVisibleObjects meinsave.xml 1"), L"\nObjekte gespeichert!");
    }
    ASSERT_EQ(before.pixels.size(), static_cast<std::size_t>(kW) * kH);
    XMLNode saved;
    ASSERT_TRUE(XMLNode::load(&saved, L"meinsave.xml", 0));
    ASSERT_GE(saved.getNodes().size(), 3u);
    EXPECT_EQ(saved.getNodes()[0]->getName(), L"SONNE") << "the setting goes ahead of the objects";
    EXPECT_EQ(saved.getNodes()[1]->getName(), L"RENDERCONFIG");
    const XMLNode* config = saved.getNode(L"RENDERCONFIG");
    EXPECT_EQ(config ? config->getNodeCount(L"RENDERPASS") : 0u, 3u) << "the scene, its shadows and its water";
    EXPECT_EQ(saved.getNodeCount(L"SPLINE"), 0u) << "the path's stones are saved where they lie";

    Start second(*objects);
    ASSERT_NE(second.manager, nullptr);
    ASSERT_EQ(second.manager->getRenderPass(L"SCHATTEN"), nullptr) << "the new start knows nothing of the scene";
    crt_srand(12345);
    EXPECT_EQ(run(L"OBJ_LoadFile meinsave.xml"), L"32 Objekte geladen");
    EXPECT_NE(second.graph->getSunLightSystem().getSkyMap(), nullptr);
    EXPECT_NEAR(second.graph->getSunLightSystem().getDayFraction(), 15.5 / 24.0, 1e-4);
    const Image after = frame(device, *second.manager, camera);
    EXPECT_LE(largestDifference(before, after), 2);
}

// A hill flattened along a path of the same file, its twin left as it is, and a path nothing
// follows: the save brings the hill's path and no other, and the hill loads back flattened.
TEST(SceneSaveRoundTripTest, ASavedTerrainBringsThePathItIsFlattenedAlong)
{
    LogCapture logs;
    copyData(logs.folder());
    ObjektManager* objects = UlvoEngine::getInstance()->getObjektManager();
    ASSERT_NE(objects, nullptr);
    const std::wstring hill = L"<BASE_DATA EFFECT=\"Terrain\"><SCALE X=\"32\" Y=\"10\" Z=\"32\"/></BASE_DATA>"
                              L"<HEIGHTMAP_DATA SIZE=\"33\"><PERLIN_NOISE ENABLE=\"1\" SEED=\"5\" ANZAHL=\"3\" "
                              L"PERSITANCE=\"0.5\" SCALE=\"4\" FAKTOR=\"1\"/>";
    // A path in the terrain's own coordinates (0..1 across it) at a tenth of its height.
    const std::wstring path = L"<CONTROLPOINT><POSITION X=\"0.1\" Y=\"0.1\" Z=\"0.5\"/></CONTROLPOINT>"
                              L"<CONTROLPOINT><POSITION X=\"0.9\" Y=\"0.1\" Z=\"0.5\"/></CONTROLPOINT></SPLINE>";
    XMLNode scene;
    ASSERT_TRUE(XMLNode::load(
        &scene,
        L"<SZENE><OBJEKT NAME=\"Huegel\" TYPE=\"HEIGHTMAP\">" + hill +
            L"<FLATTEN_AT_SPLINE SPLINE=\"Damm\" RADIUS=\"2\" FALLOFF=\"2\" SET_ON_TERRAIN=\"0\"/></HEIGHTMAP_DATA>"
            L"</OBJEKT><OBJEKT NAME=\"Zwilling\" TYPE=\"HEIGHTMAP\">" +
            hill + L"</HEIGHTMAP_DATA></OBJEKT><SPLINE NAME=\"Damm\">" + path + L"<SPLINE NAME=\"Umweg\">" + path +
            L"</SZENE>",
        1));
    ASSERT_TRUE(XMLNode::save(&scene, L"damm.xml", false));
    auto heights = [&](const wchar_t* name) {
        std::vector<float> along;
        if (auto* terrain = dynamic_cast<HeightMap*>(objects->find(name)))
            for (float x = -16.0f; x <= 32.0f; x += 1.0f)
                for (float z = -16.0f; z <= 32.0f; z += 1.0f)
                    along.push_back(terrain->getHeight(D3DXVECTOR2(x, z)));
        return along;
    };

    std::vector<float> flattened;
    {
        Start first(*objects);
        EXPECT_EQ(run(L"OBJ_LoadFile damm.xml"), L"2 Objekte geladen");
        flattened = heights(L"Huegel");
        ASSERT_FALSE(flattened.empty());
        EXPECT_NE(flattened, heights(L"Zwilling")) << "the path is there when the hill is made";
        EXPECT_EQ(run(L"OBJ_SaveAllVisibleObjects dammsave.xml 1"), L"\nObjekte gespeichert!");
    }
    XMLNode saved;
    ASSERT_TRUE(XMLNode::load(&saved, L"dammsave.xml", 0));
    ASSERT_EQ(saved.getNodeCount(L"SPLINE"), 1u);
    EXPECT_EQ(saved.getNode(L"SPLINE")->getAttributeValue(L"NAME"), L"Damm");
    const auto nodes = saved.getNodes();
    const auto nameIs = [](const wchar_t* name) {
        return [name](const XMLNode* node) { return node->getName() == name; };
    };
    EXPECT_LT(std::find_if(nodes.begin(), nodes.end(), nameIs(L"SPLINE")),
              std::find_if(nodes.begin(), nodes.end(), nameIs(L"OBJEKT")))
        << "the path goes ahead of the hill";
    EXPECT_EQ(saved.getNodeCount(L"SONNE"), 0u) << "the scene has no sun of its own";

    Start second(*objects);
    EXPECT_EQ(run(L"OBJ_LoadFile dammsave.xml"), L"2 Objekte geladen");
    const std::vector<float> again = heights(L"Huegel");
    ASSERT_EQ(again.size(), flattened.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_NEAR(again[i], flattened[i], 1e-4f) << i;
}

TEST(SceneSaveRoundTripTest, TheDemoSceneSavedAndLoadedAgainIsTheSameScene)
{
    roundTrip(L"data\\Szenen\\demo.xml", L"32 Objekte geladen", D3DXVECTOR3(0, 15, -30), D3DXVECTOR3(0, 3, 0));
}

TEST(SceneSaveRoundTripTest, TheClipmapSceneSavedAndLoadedAgainIsTheSameScene)
{
    roundTrip(L"data\\Szenen\\clipmap.xml", L"2 Objekte geladen", D3DXVECTOR3(0, 20, -40), D3DXVECTOR3(0, 0, 0));
}

// The demo, then a file whose road reshapes the demo's hills after its forest grew on them and
// whose crates follow a path of its own: the save builds the objects in the order they were made
// across both files, so a new start grows the same forest on the hills as they were then, and the
// road comes after it.
TEST(SceneSaveRoundTripTest, TwoFilesSavedLoadIntoANewStartWithTheSameForest)
{
    LogCapture logs;
    copyData(logs.folder());
    ASSERT_TRUE(SceneTesting::loadSceneMeshes());
    ObjektManager* objects = UlvoEngine::getInstance()->getObjektManager();
    ASSERT_NE(objects, nullptr);
    XMLNode second;
    ASSERT_TRUE(XMLNode::load(
        &second,
        L"<SZENE><OBJEKT NAME=\"Weg2_Strasse\" TYPE=\"STREET\"><BASE_DATA EFFECT=\"Strasse\"/>"
        L"<STREET_DATA ANZ_SEGMENTE=\"6\"><STREET_PROFIL><SEGMENT X=\"-3\" TEXTUR=\"STRASSE_ASPHALT\"/>"
        L"<SEGMENT X=\"3\" TEXTUR=\"STRASSE_ASPHALT\"/></STREET_PROFIL>"
        L"<STREET_SPLINE TERRAIN=\"Gelaende\" CHANGE_RADIUS=\"8\" CHANGE_FALLOFF=\"4\" DIST_INTERPOL=\"0.5\" "
        L"PARAM_S_X=\"100\" PARAM_S_Y=\"100\"><DEFAULT IS_PARAM=\"1\">\"|CATMULL|\" \"|TERRAIN_PLACING|\" \"|CHANGE|\""
        L"</DEFAULT><CONTROLLPOINT X=\"10\" Z=\"90\"/><CONTROLLPOINT X=\"40\" Z=\"60\"/><CONTROLLPOINT X=\"65\" "
        L"Z=\"35\"/><CONTROLLPOINT X=\"92\" Z=\"10\"/></STREET_SPLINE></STREET_DATA></OBJEKT>"
        L"<OBJEKT NAME=\"Weg2_Kiste\" TYPE=\"MESH\"><BASE_DATA EFFECT=\"Material\"/><MESH_DATA NAME=\"KISTE\"/>"
        L"</OBJEKT><SPLINE NAME=\"Weg2_Pfad\"><CONTROLPOINT><POSITION X=\"-20\" Y=\"2\" Z=\"30\"/></CONTROLPOINT>"
        L"<CONTROLPOINT><POSITION X=\"0\" Y=\"3\" Z=\"45\"/></CONTROLPOINT><CONTROLPOINT><POSITION X=\"20\" Y=\"4\" "
        L"Z=\"60\"/></CONTROLPOINT></SPLINE><OBJEKT_ANORDNUNG><SRC_OBJECT NAME=\"Weg2_Kiste\"/>"
        L"<SPLINE SPLINE_NAME=\"Weg2_Pfad\" ANZAHL=\"5\"/></OBJEKT_ANORDNUNG></SZENE>",
        1));
    ASSERT_TRUE(XMLNode::save(&second, L"weg2.xml", false));
    const auto forest = [&] {
        std::vector<TreePlace> trees;
        if (auto* source = dynamic_cast<TreePlaceSource*>(objects->find(L"Wald")))
            source->collectTreePlaces(trees);
        std::vector<std::wstring> places;
        for (const TreePlace& tree : trees) {
            std::wostringstream text;
            text.precision(3);
            text << std::fixed << tree.type << ' ' << tree.position.x << ' ' << tree.position.y << ' '
                 << tree.position.z;
            places.push_back(text.str());
        }
        return places;
    };
    const auto objectNames = [](const XMLNode& root) {
        std::vector<std::wstring> names;
        for (const XMLNode* node : root.getNodes())
            if (node->getName() == L"OBJEKT")
                names.push_back(node->getAttributeValue(L"NAME"));
        return names;
    };

    std::vector<std::wstring> grown;
    {
        Start first(*objects);
        ASSERT_NE(first.manager, nullptr);
        crt_srand(1);
        EXPECT_EQ(run(L"OBJ_LoadFile data\\Szenen\\demo.xml"), L"32 Objekte geladen");
        grown = forest();
        ASSERT_FALSE(grown.empty());
        EXPECT_EQ(run(L"OBJ_LoadFile weg2.xml"), L"7 Objekte geladen");
        EXPECT_EQ(forest(), grown) << "a road made later moves no tree";
        EXPECT_EQ(run(L"OBJ_SaveAllVisibleObjects weg2save.xml 1"), L"\nObjekte gespeichert!");
    }
    XMLNode demo;
    XMLNode saved;
    ASSERT_TRUE(XMLNode::load(&demo, L"data\\Szenen\\demo.xml", 0));
    ASSERT_TRUE(XMLNode::load(&saved, L"weg2save.xml", 0));
    std::vector<std::wstring> made = objectNames(demo);
    for (const std::wstring& name : objectNames(second))
        made.push_back(name);
    EXPECT_EQ(objectNames(saved), made) << "the objects in the order they were made";

    Start again(*objects);
    ASSERT_NE(again.manager, nullptr);
    crt_srand(12345);
    EXPECT_EQ(run(L"OBJ_LoadFile weg2save.xml"), L"39 Objekte geladen");
    const std::vector<std::wstring> regrown = forest();
    ASSERT_EQ(regrown.size(), grown.size());
    for (std::size_t i = 0; i < grown.size(); ++i)
        EXPECT_EQ(regrown[i], grown[i]) << "tree " << i;
}
