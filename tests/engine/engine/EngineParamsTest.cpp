// "config.cfg": its frame and section order, fallbacks, and that entries this
// build does not know yet survive a load and save.
#include "devices/d3d/D3DInitParams.h"
#include "devices/input/DInputInitParams.h"
#include "devices/window/Window.h"
#include "engine/EngineParams.h"
#include "engine/UlvoEngine.h"
#include "foundation/app/UserGlobals.h"
#include "foundation/xml/XMLNode.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>
#include <vector>

using namespace Ulvo;
using TestSupport::TempDir;

namespace {

// Collects the names of the direct children in document order, so a test can compare whole section
// sequences, including unknown nodes.
std::vector<std::wstring> childNames(const XMLNode* node)
{
    std::vector<std::wstring> names;
    for (const XMLNode* child : node->getNodes())
        names.push_back(child->getName());
    return names;
}

std::wstring attribute(const XMLNode* node, const wchar_t* name)
{
    const XMLAttribute* a = node ? node->getAttribute(name) : nullptr;
    return a ? a->getValue() : L"<none>";
}

// Parses a section from literal text instead of a file. EXPECT_TRUE records a failed parse but
// still returns the node, so the test goes on and fails at its own checks.
XMLNode parse(const std::wstring& text)
{
    XMLNode node;
    EXPECT_TRUE(XMLNode::load(&node, text, 1));
    return node;
}

// Records the PROFILE that load finds in API_PARAMS and always writes PROFILE="Anna" on save.
// Setting loadResult to false lets a test make this section refuse its load.
class RecordingGlobals : public UserGlobals {
public:
    bool load(XMLNode* node) override
    {
        loaded = attribute(node, L"PROFILE");
        return loadResult;
    }
    bool save(XMLNode* node) override
    {
        node->addAttribute(new XMLAttribute(L"PROFILE", L"Anna"));
        return false; // ignored by the engine
    }

    std::wstring loaded;
    bool loadResult = true;
};

// The engine is a process-wide instance, so settings changed in one test stay for the next. Each
// test gets its own TempDir, so files never collide between tests.
class EngineConfigTest : public ::testing::Test {
protected:
    void SetUp() override { engine = UlvoEngine::getInstance(); }
    void TearDown() override
    {
        // Deletes globals a test installed and clears the pointer, so a deleted RecordingGlobals
        // is not used by later tests. When no globals were set, this deletes a null pointer, which
        // does nothing.
        delete engine->getUserGlobals();
        engine->setUserGlobals(nullptr);
    }

    // Builds the wide-string path inside the test's temporary directory, the form that load and
    // save take.
    std::wstring path(const char* name) const { return (dir / name).wstring(); }

    // Reads a saved file back from disk, so checks see what was actually written rather than the
    // engine's in-memory state.
    XMLNode reread(const char* name) const
    {
        XMLNode document;
        EXPECT_TRUE(XMLNode::load(&document, path(name), 0));
        return document;
    }

    UlvoEngine* engine = nullptr;
    TempDir dir;
};

// Holds every known section plus entries the engine has no fields for: EXTRA_PARAMS at the top,
// NETWORK_PARAMS among the sections, and RUNTIME text inside SOUNDINITPARAMS. The later checks
// expect these to come back unchanged after a save.
const wchar_t* const kFullFile = LR"(<MyEngineParams>
	<API_PARAMS PROFILE="Bert"> </API_PARAMS>
	<ENGINE_PARAMS>
		<D3DINITPARAMS>
			<WINDOW SIZE_X="800" SIZE_Y="600"/>
			<DISP_MODE RES_X="1024" RES_Y="768" FORMAT="D3DFMT_X8R8G8B8" REFRESH_RATE="60"/>
			<PRESENTER_PARAMS FULLSCREEN="0" BACKBUFFER_COUNT="2">
				<MULTISAMPLE TYPE="4" QUALITY="1"/>
			</PRESENTER_PARAMS>
			<MISC MIN_RES_X="640" MAX_RES_X="-1" AUTO_DEGRADE="1 0"/>
		</D3DINITPARAMS>
		<SOUNDINITPARAMS INIT_3D="1">
			<RUNTIME LOOKAHEAD="250">"|Vodezivudo|"</RUNTIME>
		</SOUNDINITPARAMS>
		<DINPUTINITPARAMS MOUSE_SENSITIVITY="1.5" SWAP_MOUSE="-1" USE_WINAPI="0" KEY_REPEAT_RATE="300"/>
		<NETWORK_PARAMS PORT="4000"/>
	</ENGINE_PARAMS>
	<EXTRA_PARAMS MODE="2"/>
</MyEngineParams>
)";

} // namespace

TEST_F(EngineConfigTest, MissingFileFailsAndChangesNothing)
{
    // Sets 640x480 as marker values, so any field a failed or empty load touched would show.
    D3DInitParams& display = engine->getEngineParams().getD3DInitParams();
    display.setDisplaySize(640, 480);
    EXPECT_FALSE(engine->load(path("config.cfg")));
    EXPECT_EQ(display.getDisplayWidth(), 640u);
    EXPECT_EQ(display.getDisplayHeight(), 480u);

    // A file holding only an empty ENGINE_PARAMS changes nothing either.
    TestSupport::writeBytes(
        dir / "empty.cfg",
        TestSupport::utf16le(L"<MyEngineParams><ENGINE_PARAMS></ENGINE_PARAMS></MyEngineParams>", true));
    // An empty ENGINE_PARAMS still counts as a successful load, yet the 640 width stays because no
    // section node is present.
    EXPECT_TRUE(engine->load(path("empty.cfg")));
    EXPECT_EQ(display.getDisplayWidth(), 640u);
}

TEST_F(EngineConfigTest, SavedFileIsUtf16WithTheSectionsInOrder)
{
    ASSERT_TRUE(engine->save(path("config.cfg")));
    // The first two bytes FF FE are the UTF-16 little-endian byte order mark.
    const std::vector<uint8_t> bytes = TestSupport::readBytes(dir / "config.cfg");
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);

    XMLNode document = reread("config.cfg");
    EXPECT_EQ(document.getName(), L"MyEngineParams");
    const std::vector<std::wstring> top = childNames(&document);
    // Only the order of the leading entries is pinned; further nodes after them are allowed.
    ASSERT_GE(top.size(), 2u);
    EXPECT_EQ(top[0], L"API_PARAMS");
    EXPECT_EQ(top[1], L"ENGINE_PARAMS");
    const std::vector<std::wstring> sections = childNames(document.getNode(L"ENGINE_PARAMS"));
    ASSERT_GE(sections.size(), 3u);
    EXPECT_EQ(sections[0], L"D3DINITPARAMS");
    EXPECT_EQ(sections[1], L"SOUNDINITPARAMS");
    EXPECT_EQ(sections[2], L"DINPUTINITPARAMS");
}

TEST_F(EngineConfigTest, EntriesOfLaterBuildsSurviveLoadAndSave)
{
    TestSupport::writeBytes(dir / "config.cfg", TestSupport::utf16le(kFullFile, true));
    ASSERT_TRUE(engine->load(path("config.cfg"))); // API_PARAMS without globals is fine

    EngineParams& params = engine->getEngineParams();
    D3DInitParams& display = params.getD3DInitParams();
    EXPECT_EQ(display.getDisplayWidth(), 1024u);
    EXPECT_EQ(display.getDisplayHeight(), 768u);
    EXPECT_EQ(display.getRefreshRate(), 60u);
    // FULLSCREEN="0" in PRESENTER_PARAMS makes the display windowed.
    EXPECT_TRUE(display.isWindowed());
    // AUTO_DEGRADE="1 0" splits at the blank: the first value is the limit and the second the
    // reapply flag.
    EXPECT_TRUE(display.getAutoDegradeLimit());
    EXPECT_FALSE(display.getAutoDegradeReapply());
    // WINDOW's SIZE_X and SIZE_Y go to the window's wanted size, separate from the 1024x768
    // display mode.
    EXPECT_EQ(engine->getWindow()->getWantedWidth(), 800u);
    EXPECT_EQ(engine->getWindow()->getWantedHeight(), 600u);
    DInputInitParams& input = params.getDInputInitParams();
    EXPECT_FALSE(input.isUsingWindowMessages());
    // The single value "300" in KEY_REPEAT_RATE sets both the delay and the rate.
    EXPECT_EQ(input.getKeyRepeatDelay(), 300u);
    EXPECT_EQ(input.getKeyRepeatRate(), 300u);

    // The values the start-up code forces are what the next save writes.
    input.setKeyRepeat(500, 100);
    input.setUseWindowMessages(true);
    display.setAutoDegrade(true, true);
    display.setDisplaySize(1280, 720);
    ASSERT_TRUE(engine->save(path("saved.cfg")));

    XMLNode saved = reread("saved.cfg");
    // The unknown top-level EXTRA_PARAMS is written back after the known sections, in its original
    // place.
    EXPECT_EQ(childNames(&saved), (std::vector<std::wstring>{L"API_PARAMS", L"ENGINE_PARAMS", L"EXTRA_PARAMS"}));
    EXPECT_EQ(attribute(saved.getNode(L"EXTRA_PARAMS"), L"MODE"), L"2");
    EXPECT_EQ(attribute(saved.getNode(L"API_PARAMS"), L"PROFILE"), L"<none>"); // nobody keeps it
    const XMLNode* engineNode = saved.getNode(L"ENGINE_PARAMS");
    EXPECT_EQ(childNames(engineNode), (std::vector<std::wstring>{L"D3DINITPARAMS", L"SOUNDINITPARAMS",
                                                                 L"DINPUTINITPARAMS", L"NETWORK_PARAMS"}));
    EXPECT_EQ(attribute(engineNode->getNode(L"NETWORK_PARAMS"), L"PORT"), L"4000");

    const XMLNode* d3d = engineNode->getNode(L"D3DINITPARAMS");
    // WINDOW was not changed after the load, so it is saved as read, while DISP_MODE below carries
    // the new 1280x720.
    EXPECT_EQ(attribute(d3d->getNode(L"WINDOW"), L"SIZE_X"), L"800");
    const XMLNode* mode = d3d->getNode(L"DISP_MODE");
    EXPECT_EQ(attribute(mode, L"RES_X"), L"1280");
    EXPECT_EQ(attribute(mode, L"RES_Y"), L"720");
    EXPECT_EQ(attribute(mode, L"FORMAT"), L"D3DFMT_X8R8G8B8");
    const XMLNode* present = d3d->getNode(L"PRESENTER_PARAMS");
    EXPECT_EQ(attribute(present, L"FULLSCREEN"), L"0");
    EXPECT_EQ(attribute(present, L"BACKBUFFER_COUNT"), L"2");
    EXPECT_EQ(attribute(present->getNode(L"MULTISAMPLE"), L"TYPE"), L"4");
    const XMLNode* misc = d3d->getNode(L"MISC");
    EXPECT_EQ(attribute(misc, L"MIN_RES_X"), L"640");
    // setAutoDegrade(true, true) is written as two values, limit then reapply, so "1 0" becomes "1
    // 1".
    EXPECT_EQ(attribute(misc, L"AUTO_DEGRADE"), L"1 1");

    const XMLNode* sound = engineNode->getNode(L"SOUNDINITPARAMS");
    EXPECT_EQ(attribute(sound, L"INIT_3D"), L"1");
    ASSERT_NE(sound->getNode(L"RUNTIME"), nullptr);
    // The RUNTIME node's text survives as exactly one property.
    ASSERT_EQ(sound->getNode(L"RUNTIME")->getPropertyCount(), 1u);
    EXPECT_EQ(sound->getNode(L"RUNTIME")->getProperty(0)->getValue(), L"Vodezivudo");

    const XMLNode* dinput = engineNode->getNode(L"DINPUTINITPARAMS");
    EXPECT_EQ(attribute(dinput, L"MOUSE_SENSITIVITY"), L"1.5");
    // SWAP_MOUSE's "-1" is written back as read.
    EXPECT_EQ(attribute(dinput, L"SWAP_MOUSE"), L"-1");
    EXPECT_EQ(attribute(dinput, L"USE_WINAPI"), L"1");
    // The key repeat is saved as a "delay rate" pair from setKeyRepeat(500, 100).
    EXPECT_EQ(attribute(dinput, L"KEY_REPEAT_RATE"), L"500 100");
}

TEST_F(EngineConfigTest, ALinkIsWrittenThroughAndAReadOnlyFileLeftAlone)
{
    std::filesystem::create_directories(dir / "dotfiles");
    TestSupport::writeText(dir / "dotfiles" / "config.cfg", "old");
    std::filesystem::create_symlink(dir / "dotfiles" / "config.cfg", dir / "config.cfg");
    // Saving through the link writes the link's target and leaves config.cfg a link.
    ASSERT_TRUE(engine->save(path("config.cfg")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config.cfg"));
    XMLNode written;
    ASSERT_TRUE(XMLNode::load(&written, (dir / "dotfiles" / "config.cfg").wstring(), 0));
    EXPECT_EQ(written.getName(), L"MyEngineParams");

    TestSupport::writeText(dir / "kept.cfg", "kept");
    // With only owner read permission, save must fail and leave the old content in place.
    std::filesystem::permissions(dir / "kept.cfg", std::filesystem::perms::owner_read);
    EXPECT_FALSE(engine->save(path("kept.cfg")));
    EXPECT_EQ(TestSupport::readText(dir / "kept.cfg"), "kept");
}

// Only a file is replaced: a pipe, a device or a folder at the name or where a link leads stays
// what it is, and nothing is written beside it. The device is a null device of the test's own,
// made where the test may make one: were it replaced, nothing of the system's would be.
TEST_F(EngineConfigTest, APipeDeviceOrFolderIsNeverReplacedByTheSettings)
{
    namespace fs = std::filesystem;
    // FIFOs created as the save targets; each must still be a FIFO after the save attempt.
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.cfg").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.cfg");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "pipe", dir / "linked.cfg");
    fs::create_symlink(dir / "folder", dir / "folderlink.cfg");
    // Each pair is the name passed to save and the entry whose type must not change. For the
    // links, that entry is where the link leads.
    std::vector<std::pair<const char*, fs::path>> cases{{"linked.cfg", dir / "pipe"},
                                                        {"pipe.cfg", dir / "pipe.cfg"},
                                                        {"folder.cfg", dir / "folder.cfg"},
                                                        {"folderlink.cfg", dir / "folder"}};
    // The device case is added only when mknod succeeds, since creating a character device may not
    // be permitted.
    if (mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        fs::create_symlink(dir / "null", dir / "device.cfg");
        cases.emplace_back("device.cfg", dir / "null");
    }
    LogCapture capture;
    for (const auto& [name, target] : cases) {
        // symlink_status reports the entry's own type without following a link.
        const fs::file_type before = fs::symlink_status(target).type();
        EXPECT_FALSE(engine->save(path(name))) << name;
        EXPECT_EQ(fs::symlink_status(target).type(), before) << name;
        // Checks for a temporary sibling at the target, e.g. dir/pipe gets dir/pipe.tmp, so a
        // refused save leaves no half-written file next to it.
        EXPECT_FALSE(fs::exists(fs::path(target) += ".tmp")) << name;
    }
    EXPECT_TRUE(fs::is_symlink(dir / "linked.cfg"));
    // Opening a FIFO for reading would block until a writer appears, so this load must fail
    // without opening it that way.
    EXPECT_FALSE(engine->load(path("pipe.cfg"))) << "refused without waiting for a writer";
    const std::string log = capture.text("UlvoEngine.log");
    // The message differs by case: a link that leads to a non-file versus a name that is itself a
    // non-file.
    EXPECT_NE(log.find("linked.cfg leads to no regular file: the settings are not written"), std::string::npos) << log;
    EXPECT_NE(log.find("pipe.cfg is no regular file: the settings are not written"), std::string::npos) << log;
}

TEST_F(EngineConfigTest, GlobalsReadAndFillApiParams)
{
    // The test owns the globals, and TearDown deletes them.
    RecordingGlobals* globals = new RecordingGlobals;
    engine->setUserGlobals(globals);
    TestSupport::writeBytes(dir / "config.cfg", TestSupport::utf16le(kFullFile, true));
    ASSERT_TRUE(engine->load(path("config.cfg")));
    EXPECT_EQ(globals->loaded, L"Bert");

    ASSERT_TRUE(engine->save(path("saved.cfg")));
    // API_PARAMS gets what the globals' save added, even though that save returned false.
    EXPECT_EQ(attribute(reread("saved.cfg").getNode(L"API_PARAMS"), L"PROFILE"), L"Anna");

    // A refusing section makes the load fail, but the other sections still apply.
    globals->loadResult = false;
    // A 1x1 marker; reading 1024 afterwards proves D3DINITPARAMS still loaded while API_PARAMS
    // refused.
    engine->getEngineParams().getD3DInitParams().setDisplaySize(1, 1);
    EXPECT_FALSE(engine->load(path("config.cfg")));
    EXPECT_EQ(engine->getEngineParams().getD3DInitParams().getDisplayWidth(), 1024u);
}

TEST(EngineParamsSections, PresentNodesStartFromZeroAndListsSplitAtBlanks)
{
    Window window;
    D3DInitParams display(&window);
    // Nonzero starting values, so resets caused by a present DISP_MODE or PRESENTER_PARAMS are
    // visible.
    display.setDisplaySize(800, 600);
    display.setRefreshRate(75);
    display.setWindowed(true);

    XMLNode d3d = parse(L"<D3DINITPARAMS><DISP_MODE RES_X=\"640\"/><PRESENTER_PARAMS BACKBUFFER_COUNT=\"1\"/>"
                        L"<MISC AUTO_DEGRADE=\"1\"/></D3DINITPARAMS>");
    EXPECT_TRUE(display.load(&d3d));
    EXPECT_EQ(display.getDisplayWidth(), 640u);
    EXPECT_EQ(display.getDisplayHeight(), 0u); // missing inside a present DISP_MODE
    // REFRESH_RATE is absent from the present DISP_MODE, so it drops from 75 to 0.
    EXPECT_EQ(display.getRefreshRate(), 0u);
    EXPECT_FALSE(display.isWindowed()); // no FULLSCREEN: full screen
    EXPECT_TRUE(display.getAutoDegradeLimit());
    EXPECT_TRUE(display.getAutoDegradeReapply()); // one value sets both

    XMLNode reapplyOnly = parse(L"<D3DINITPARAMS><MISC AUTO_DEGRADE=\"0 1\"/></D3DINITPARAMS>");
    EXPECT_TRUE(display.load(&reapplyOnly));
    EXPECT_FALSE(display.getAutoDegradeLimit());
    EXPECT_TRUE(display.getAutoDegradeReapply());
    EXPECT_EQ(display.getDisplayWidth(), 640u); // absent nodes leave their fields

    DInputInitParams input(&window);
    // Only the first two of the three blank-separated values are used (delay 300, rate 50).
    // BUFFERED_MOUSE="2" counts as true, and the unparsable "x" leaves the mouse poll rate at 0.
    XMLNode keys = parse(L"<DINPUTINITPARAMS KEY_REPEAT_RATE=\"300 50 7\" BUFFERED_MOUSE=\"2\" "
                         L"MAX_POLL_RATE_MOUSE=\"x\"/>");
    EXPECT_TRUE(input.load(&keys));
    EXPECT_EQ(input.getKeyRepeatDelay(), 300u);
    EXPECT_EQ(input.getKeyRepeatRate(), 50u);
    EXPECT_TRUE(input.isBufferedMouse());
    EXPECT_EQ(input.getMousePollRate(), 0u);
    EXPECT_FALSE(input.isBufferedKeyboard()); // absent: the default
    // Keyboard polling was not in the node, so it keeps its default of 20.
    EXPECT_EQ(input.getKeyboardPollRate(), 20u);
}

TEST(EngineParamsSections, ValuesNoDeviceOrWindowCanTakeAreReplacedWhenRead)
{
    Window window;
    EngineParams params(&window);
    XMLNode bad =
        parse(L"<ENGINE_PARAMS><D3DINITPARAMS><WINDOW SIZE_X=\"20000\" SIZE_Y=\"-4\"/>"
              L"<DISP_MODE RES_X=\"800\" RES_Y=\"600\" FORMAT=\"D3DFMT_D24S8\"/>"
              L"<PRESENTER_PARAMS BACKBUFFER_COUNT=\"-5\" PRESENTATION_INTERVAL=\"7\">"
              L"<AUTO_DEPTH_STENCIL FORMAT=\"D3DFMT_BOGUS\"/></PRESENTER_PARAMS></D3DINITPARAMS>"
              L"<DINPUTINITPARAMS MOUSE_SENSITIVITY=\"nan\" MAX_POLL_RATE_MOUSE=\"-5\" KEY_REPEAT_RATE=\"-1 100\"/>"
              L"<SOUNDINITPARAMS><RUNTIME_PARAMS LOOK_AHEAD_TIME=\"-3\"/></SOUNDINITPARAMS></ENGINE_PARAMS>");
    ASSERT_TRUE(params.load(&bad));
    // Width 20000 and height -4 are both replaced by the window's default size.
    EXPECT_EQ(window.getWantedWidth(), Window::kDefaultSize);
    EXPECT_EQ(window.getWantedHeight(), Window::kDefaultSize);
    const D3DInitParams& display = params.getD3DInitParams();
    EXPECT_EQ(display.getDisplayMode()->Format, D3DFMT_UNKNOWN); // no display format: any
    // A BACKBUFFER_COUNT of -5 becomes 1, and PRESENTATION_INTERVAL 7 becomes immediate
    // presentation.
    EXPECT_EQ(display.getPresentParams()->BackBufferCount, 1u);
    EXPECT_EQ(display.getPresentParams()->PresentationInterval, static_cast<UINT>(D3DPRESENT_INTERVAL_IMMEDIATE));
    // The unknown depth-stencil format name is replaced by D3DFMT_D24S8.
    EXPECT_EQ(display.getPresentParams()->AutoDepthStencilFormat, D3DFMT_D24S8);
    const DInputInitParams& input = params.getDInputInitParams();
    // A sensitivity of "nan" falls back to 1.0, and a poll rate of -5 falls back to 20.
    EXPECT_EQ(input.getMouseSensitivity(), 1.0f);
    EXPECT_EQ(input.getMousePollRate(), 20u);
    // The negative repeat delay in "-1 100" is replaced by 500.
    EXPECT_EQ(input.getKeyRepeatDelay(), 500u);
    // A negative look-ahead time becomes 0.
    EXPECT_EQ(params.getSoundInitParams().m_runtime_params.lookAheadTime, 0u);

    // Too many back buffers become as many as Direct3D 9 takes.
    XMLNode many = parse(L"<ENGINE_PARAMS><D3DINITPARAMS><PRESENTER_PARAMS BACKBUFFER_COUNT=\"4000000000\"/>"
                         L"</D3DINITPARAMS><DINPUTINITPARAMS MOUSE_SENSITIVITY=\"inf\"/></ENGINE_PARAMS>");
    // Loads into the same params object; the input reference taken above still points at its
    // DInputInitParams.
    ASSERT_TRUE(params.load(&many));
    // 4000000000 back buffers are capped at 3.
    EXPECT_EQ(params.getD3DInitParams().getPresentParams()->BackBufferCount, 3u);
    // "inf" is treated like "nan" and gives 1.0.
    EXPECT_EQ(input.getMouseSensitivity(), 1.0f);
}

// A damaged or hostile file: one larger than any configuration is not read (the defaults stay),
// and of a flood of unknown settings only a bounded number is kept and written back.
TEST_F(EngineConfigTest, OversizeFilesAreRefusedAndUnknownSettingsKeptOnlyUpToABound)
{
    const std::wstring full = kFullFile;
    const size_t frameEnd = full.rfind(L"</MyEngineParams>");
    std::wstring oversize = full;
    // LARGEST_CONFIG / 2 characters become LARGEST_CONFIG bytes in UTF-16, so the padding plus the
    // frame exceeds the bound.
    oversize.insert(frameEnd, UlvoEngine::LARGEST_CONFIG / 2, L' ');
    TestSupport::writeBytes(dir / "config.cfg", TestSupport::utf16le(oversize, true));
    D3DInitParams& display = engine->getEngineParams().getD3DInitParams();
    display.setDisplaySize(640, 480);
    {
        LogCapture capture;
        EXPECT_FALSE(engine->load(path("config.cfg")));
        EXPECT_NE(capture.text("UlvoEngine.log").find("not read, the defaults are used"), std::string::npos);
    }
    EXPECT_EQ(display.getDisplayWidth(), 640u);

    // Unknown nodes beside the sections and inside one, each far past the bound.
    std::wstring flood = full;
    // 3 × MOST_KEPT copies of 'X', each becoming an empty <X/> element in the loop below.
    const std::wstring many(3 * ConfigSection::MOST_KEPT, L'X');
    std::wstring nodes;
    for (wchar_t c : many)
        nodes += std::wstring(L"<") + c + L"/>";
    // Inserts the flood twice: inside D3DINITPARAMS before its closing tag, and in ENGINE_PARAMS
    // after its last section.
    flood.insert(flood.find(L"</D3DINITPARAMS>"), nodes);
    flood.insert(flood.find(L"</ENGINE_PARAMS>"), nodes);
    TestSupport::writeBytes(dir / "config.cfg", TestSupport::utf16le(flood, true));
    ASSERT_TRUE(engine->load(path("config.cfg")));
    ASSERT_TRUE(engine->save(path("saved.cfg")));
    const XMLNode saved = reread("saved.cfg");
    const XMLNode* engineNode = saved.getNode(L"ENGINE_PARAMS");
    ASSERT_NE(engineNode, nullptr);
    // The bound applies to each parent on its own, here ENGINE_PARAMS, and to D3DINITPARAMS below.
    EXPECT_LE(engineNode->getNodeCount(L"X"), ConfigSection::MOST_KEPT);
    // Known values and the other unknown entries still come through despite the flood.
    EXPECT_EQ(attribute(engineNode->getNode(L"NETWORK_PARAMS"), L"PORT"), L"4000");
    const XMLNode* d3d = engineNode->getNode(L"D3DINITPARAMS");
    ASSERT_NE(d3d, nullptr);
    EXPECT_LE(d3d->getNodeCount(L"X"), ConfigSection::MOST_KEPT);
    EXPECT_EQ(attribute(d3d->getNode(L"WINDOW"), L"SIZE_X"), L"800");
    EXPECT_EQ(attribute(d3d->getNode(L"DISP_MODE"), L"RES_X"), L"1024");
}
