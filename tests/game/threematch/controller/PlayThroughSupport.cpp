/*
 * Runs the game inside the test process and plays it the way a player would. RunFolder gives each
 * test a copy of the runtime folder. GameHost starts the engine there on the virtual clock and
 * drives the main loop one pass at a time. It also injects mouse and key events and reads the back
 * buffer. The Player helpers walk the menus, close popups and choose and click swaps. runPhase
 * runs the current test again in a forked and re-executed child, and the child's RunFolder adopts
 * the parent's folder through environment variables. The render counter is shared by every
 * GameHost and is hooked to the engine's after-render signal.
 */
#include "PlayThroughSupport.h"

#include <platform_app.h>
#include <platform_test.h>

#include "devices/d3d/D3DInitParams.h"
#include "devices/d3d/D3DInterface.h"
#include "devices/input/DInputInitParams.h"
#include "devices/input/DirectInputInterface.h"
#include "engine/UlvoEngine.h"
#include "foundation/app/AppInfo.h"
#include "foundation/files/GOBFile.h"
#include "foundation/files/GOBManager.h"
#include "foundation/logging/Logger.h"
#include "foundation/time/PerfTimer.h"
#include "graphics/effects/Effect.h"
#include "gui/menus/GUIMenu.h"
#include "gui/menus/GUIMenuManager.h"
#include "gui/system/GUISystem.h"
#include "gui/widgets/GUIButton.h"
#include "gui/windows/GUIWindow.h"
#include "threematch/board/Bildchen.h"
#include "threematch/board/Feld.h"
#include "threematch/board/Spielfeld.h"
#include "threematch/controller/ThreeMatchGame.h"
#include "threematch/globals/MyGlobals.h"
#include "threematch/stones/Rohstoff.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace PlayThrough {

namespace {

// Counts the loop's render steps.
struct RenderCounter : public sigslot::has_slots<> {
    // Never reset, so frames() counts relative to its value on entry rather than from zero.
    int renders = 0;
    void onRender() { ++renders; }
};

// A function-local static, so one counter outlives every GameHost; each host connects it on
// construction and disconnects it in its destructor.
RenderCounter& renderCounter()
{
    static RenderCounter counter;
    return counter;
}

// What the program entry does before the engine exists, once per process: the archive and
// the search order.
void openArchiveOnce()
{
    // Later hosts in the same process skip adding the archive and building the order again.
    static bool opened = false;
    if (opened)
        return;
    opened = true;
    Ulvo::GOBManager* archives = Ulvo::GOBManager::getInstance();
    archives->addGOBFile(new Ulvo::GOBFile(L"BASEGOB", L"Lumaro.gob", 0));
    archives->createDefaultOrder(0);
}

// Set only in the child made by runPhase; its presence marks a phase process, and its value picks
// which phase body runs.
const char* const kPhaseVariable = "THREEMATCH_TEST_PHASE";
// Carries s_runFolder to the child, so the child's RunFolder reuses the parent's copy and does not
// make its own.
const char* const kFolderVariable = "THREEMATCH_TEST_RUN_FOLDER";
// Carries the parent's XDG_DATA_HOME, so both processes read and write the same save folder.
const char* const kSaveVariable = "THREEMATCH_TEST_XDG";
// The folder of the test's last RunFolder, handed to its phase processes.
std::string s_runFolder;

// Seconds on the (virtual) performance counter.
double now()
{
    // Counter over frequency, e.g. a count of 3,000,000 at 1,000,000 per second gives 3.0; under
    // the virtual clock this moves only as the clock is advanced.
    LARGE_INTEGER count{}, frequency{};
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

} // namespace

RunFolder::RunFolder()
{
    // Set before GameHost::saveFile is called below, so expandSavePath resolves to the app-data
    // folder in both branches.
    Ulvo::AppInfo::getInstance()->setSavePathKind(Ulvo::AppInfo::SAVE_PATH_APP_DATA);
    if (const char* folder = std::getenv(kFolderVariable)) {
        // The test's process made it and removes it.
        m_path = folder;
        m_owned = false;
        // The child takes the parent's XDG folder so the profile and config it sees are the ones
        // the parent cleared.
        if (const char* saves = std::getenv(kSaveVariable))
            setenv("XDG_DATA_HOME", saves, 1);
        return;
    }
    // The error_code overloads keep a missing file or a failed copy from throwing.
    std::error_code ec;
    // Every game starts as a first start: no profiles and no settings from an earlier test.
    for (const char* name : {"profile.prf", "profile.prf.bak", "config.cfg"})
        fs::remove(GameHost::saveFile(name), ec);
    // mkdtemp rewrites the XXXXXX in place in the string's own buffer, which then names the new
    // folder.
    std::string pattern = (fs::temp_directory_path() / "threematch-run-XXXXXX").string();
    if (mkdtemp(pattern.data()))
        m_path = pattern;
    fs::copy(TestSupport::runtimeDir(), m_path, fs::copy_options::recursive, ec);
    // Only the copy loses the video file; the built runtime folder keeps it.
    fs::remove(m_path / "intro.wmv", ec);
    // runPhase hands this to its child; the most recently built RunFolder wins.
    s_runFolder = m_path.string();
}

RunFolder::~RunFolder()
{
    // A folder adopted from the parent (m_owned false) is left for the parent to remove.
    std::error_code ec;
    // With the logs on, the folder stays for them to be read.
    if (std::getenv("ULVO_PLAYTHROUGH_LOGS"))
        std::printf("run folder kept: %s\n", m_path.c_str());
    else if (m_owned && !m_path.empty())
        fs::remove_all(m_path, ec);
}

// The steps run in this order: logs, virtual clock, then working folder. The archive is opened by
// a relative file name, so the working folder must be the run folder before openArchiveOnce.
GameHost::GameHost(const RunFolder& folder, int hires)
{
    using namespace Ulvo;
    m_logs = logSwitch();
    // The current level is kept only when ULVO_PLAYTHROUGH_LOGS is set, otherwise logging is off;
    // the destructor restores m_logs either way.
    logSwitch() = std::getenv("ULVO_PLAYTHROUGH_LOGS") ? m_logs : 0;
    PlatformUseVirtualClock(true);
    m_cwd = std::make_unique<TestSupport::ScopedCwd>(folder.path());
    openArchiveOnce();

    UlvoEngine* engine = UlvoEngine::getInstance();
    useCompiledEffects = false;
    AppInfo* info = AppInfo::getInstance();
    info->setSavePathKind(AppInfo::SAVE_PATH_APP_DATA);
    info->createSaveFolder();
    // Made only once; a later host in the same process reuses the globals of the first.
    if (!engine->getUserGlobals())
        engine->setUserGlobals(new ThreeMatch::MyGlobals());
    m_configPath = info->expandSavePath() + L"\\config.cfg";

    // Loading the config comes first. The display and input set-up below run only if the engine is
    // not yet initialised, so a second host keeps the first host's settings.
    engine->load(m_configPath);
    if (!engine->isInitialised()) {
        D3DInitParams& display = engine->getEngineParams().getD3DInitParams();
        *display.getPresentParams() = D3DInitParams::defaultPresentParams();
        display.setWindowed(true);
        *display.getDisplayMode() = D3DDISPLAYMODE{1024, 768, 60, D3DFMT_X8R8G8B8};
        display.setMinRes(0, 0);
        // The widest minimum and maximum and no automatic degrading, so the config cannot shrink
        // or refuse the mode set above.
        display.setMaxRes(0xFFFFFFFFu, 0xFFFFFFFFu);
        display.setAutoDegrade(false, false);
        ThreeMatch::ThreeMatchGame::prepareInput(engine->getEngineParams().getDInputInitParams());
        D3DInterface::getInstance()->createWindow();
        // On failure the constructor returns before m_game is made and the loop begins; tests
        // check running() first.
        if (!engine->init()) {
            ADD_FAILURE() << "the engine did not start";
            return;
        }
    }
    // A negative value leaves the globals' setting alone; zero turns hires off and any other value
    // turns it on.
    if (hires >= 0)
        static_cast<ThreeMatch::MyGlobals*>(engine->getUserGlobals())->setHires(hires != 0);
    DirectInputInterface::getInstance()->centerMouse();

    m_game = std::make_unique<ThreeMatch::ThreeMatchGame>(false, true);
    // Connected before beginLoop, so the first rendered frame is counted.
    engine->onAfterRender.connect(&renderCounter(), &RenderCounter::onRender);
    m_running = engine->beginLoop();
    EXPECT_TRUE(m_running) << "the main loop did not begin";
}

// Tears down in reverse order of the constructor. A still-running loop is asked to exit and is
// then pumped until loopPass returns false. endLoop is called here only when pass() has not
// already called it (m_ended). The game is released before the counter is disconnected and the
// config is saved.
GameHost::~GameHost()
{
    using namespace Ulvo;
    UlvoEngine* engine = UlvoEngine::getInstance();
    if (m_running) {
        engine->exit(0);
        while (engine->loopPass()) {}
        m_running = false;
    }
    if (!m_ended && engine->isInitialised())
        m_exitCode = engine->endLoop();
    m_game.reset();
    engine->onAfterRender.disconnect(&renderCounter());
    engine->save(m_configPath);
    m_cwd.reset();
    PlatformUseVirtualClock(false);
    logSwitch() = m_logs;
}

HWND GameHost::window() const
{
    return Ulvo::UlvoEngine::getInstance()->getWindow()->getHWND();
}

// One main-loop pass. When loopPass returns false the game ended on its own, so endLoop runs here
// and m_ended stops the destructor from calling it a second time.
void GameHost::pass()
{
    Ulvo::UlvoEngine* engine = Ulvo::UlvoEngine::getInstance();
    if (!m_running)
        return;
    if (!engine->loopPass()) {
        m_running = false;
        m_exitCode = engine->endLoop();
        m_ended = true;
    }
}

int GameHost::renders()
{
    return renderCounter().renders;
}

// Passes until count more render steps have happened, or until the loop stops. Every 64th pass
// (passes 63, 127, ...) nudges the virtual clock so time keeps moving even when passes do not
// wait.
void GameHost::frames(int count)
{
    const int target = renderCounter().renders + count;
    // A pass that neither renders nor waits would leave the virtual clock standing.
    for (int passes = 0; m_running && renderCounter().renders < target; ++passes) {
        pass();
        if (passes % 64 == 63)
            PlatformAdvanceVirtualClock(1000);
    }
}

// Ends by time on the virtual counter, not by frames: it relies on the passes and the 64-pass
// nudge to move now() past end.
void GameHost::seconds(double seconds)
{
    const double end = now() + seconds;
    for (int passes = 0; m_running && now() < end; ++passes) {
        pass();
        if (passes % 64 == 63)
            PlatformAdvanceVirtualClock(1000);
    }
}

// The render frequency drops to once per second, so most passes update without drawing. It is then
// restored from the saved interval, e.g. an interval of 1/60 gives back 60. The condition is
// checked before each pass and once more for the result.
bool GameHost::fastForward(const std::function<bool()>& condition, double seconds)
{
    Ulvo::UlvoEngine* engine = Ulvo::UlvoEngine::getInstance();
    const double interval = engine->getRenderInterval();
    engine->setRenderFrequency(1.0);
    const double end = now() + seconds;
    for (int passes = 0; m_running && now() < end && !condition(); ++passes) {
        pass();
        if (passes % 64 == 63)
            PlatformAdvanceVirtualClock(1000);
    }
    engine->setRenderFrequency(1.0 / interval);
    return condition();
}

// The budget is counted in render intervals, not clock time. With an interval of 1/60 and 5
// seconds, t runs through 301 values, so up to 301 frames are tried, with the condition checked
// before each one. It returns false as soon as the loop has stopped.
bool GameHost::waitFor(const std::function<bool()>& condition, double seconds)
{
    const double interval = Ulvo::UlvoEngine::getInstance()->getRenderInterval();
    for (double t = 0.0; t <= seconds; t += interval) {
        if (condition())
            return true;
        if (!m_running)
            return false;
        frames(1);
    }
    return condition();
}

bool GameHost::runToExit(double seconds)
{
    // Returns the loop's state, not whether waitFor ran out of budget.
    waitFor([this] { return !m_running; }, seconds);
    return !m_running;
}

// One frame after the move, so the game handles it before any following event.
void GameHost::moveTo(int x, int y)
{
    PlatformInjectMouseMove(window(), x, y);
    frames(1);
}

// Press and release each get two rendered frames after them, so the down and up states fall in
// separate frames.
void GameHost::click(int x, int y)
{
    moveTo(x, y);
    PlatformInjectMouseButton(window(), 1, true, x, y);
    frames(2);
    PlatformInjectMouseButton(window(), 1, false, x, y);
    frames(2);
}

// Integer steps of a quarter of the way; e.g. from x 0 to 100 the moves are 25, 50, 75, 100. The
// release comes at the end point.
void GameHost::drag(int x0, int y0, int x1, int y1)
{
    moveTo(x0, y0);
    PlatformInjectMouseButton(window(), 1, true, x0, y0);
    frames(2);
    for (int k = 1; k <= 4; ++k)
        moveTo(x0 + (x1 - x0) * k / 4, y0 + (y1 - y0) * k / 4);
    PlatformInjectMouseButton(window(), 1, false, x1, y1);
    frames(2);
}

// The window is looked up once. The lambda records its alpha on every call and succeeds only when
// the window is shown and its alpha matches the previous reading, one frame apart, so it does not
// succeed while a fade is still running.
bool GameHost::click(const std::wstring& windowName)
{
    Ulvo::GUIWindow* target = findWindow(windowName);
    // A screen fading in takes its clicks once its windows stand still; until then the screen
    // fading out may still be in front.
    double alpha = -1.0;
    const auto standsShown = [&windowName, target, &alpha] {
        const double previous = alpha;
        alpha = target->getAlpha();
        return shown(windowName) && alpha == previous;
    };
    // Checking for a missing target first keeps waitFor from calling the lambda on a null window.
    if (!target || !waitFor(standsShown, 3.0))
        return false;
    const Ulvo::FloatRect& r = target->getScreenRect();
    // The middle of the window's screen rectangle, truncated to whole pixels.
    click(static_cast<int>((r.left + r.right) / 2), static_cast<int>((r.top + r.bottom) / 2));
    return true;
}

// Same timing as a mouse click: two frames after the press and two after the release.
void GameHost::key(int scancode)
{
    PlatformInjectKey(window(), scancode, true);
    frames(2);
    PlatformInjectKey(window(), scancode, false);
    frames(2);
}

// Only lower-case letters, digits, space and hyphen produce a key; any other character is skipped.
// Letters are taken as consecutive codes from KEY_A and digits 1 to 9 as consecutive codes from
// 30, e.g. 'c' gives KEY_A + 2 and '3' gives 32.
void GameHost::type(const std::string& text)
{
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            key(KEY_A + (c - 'a'));
        else if (c >= '1' && c <= '9')
            key(30 + (c - '1'));
        else if (c == '0')
            key(39);
        else if (c == ' ')
            key(44);
        else if (c == '-')
            key(45);
    }
}

// The back buffer is copied into a system-memory surface of the same size and format, which
// GetRenderTargetData needs, and read from there locked read-only. Any failure gives an empty
// image of width 0.
Image GameHost::screen(unsigned divisor) const
{
    Image full;
    IDirect3DDevice9* device = Ulvo::D3DInterface::getInstance()->getDevice();
    IDirect3DSurface9* backBuffer = nullptr;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)))
        return full;
    D3DSURFACE_DESC desc{};
    IDirect3DSurface9* copy = nullptr;
    if (SUCCEEDED(backBuffer->GetDesc(&desc)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->GetRenderTargetData(backBuffer, copy)) &&
            SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            full.width = desc.Width;
            full.height = desc.Height;
            // Rows are read at locked.Pitch, which may be larger than the width times four; each
            // pixel is read as one 32-bit value, matching the X8R8G8B8 mode set up above.
            for (UINT y = 0; y < desc.Height; ++y) {
                const auto* row = reinterpret_cast<const DWORD*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                 static_cast<size_t>(y) * locked.Pitch);
                full.pixels.insert(full.pixels.end(), row, row + desc.Width);
            }
            copy->UnlockRect();
        }
        copy->Release();
    }
    backBuffer->Release();
    // A divisor of 0 or 1, or a failed capture, returns the full image unchanged.
    if (divisor <= 1 || full.width == 0)
        return full;
    Image small;
    // Integer division drops the remainder; e.g. a width of 1024 with divisor 3 gives 341 columns,
    // and the last column of the source is not read.
    small.width = full.width / divisor;
    small.height = full.height / divisor;
    const DWORD count = divisor * divisor;
    for (UINT y = 0; y < small.height; ++y) {
        for (UINT x = 0; x < small.width; ++x) {
            DWORD out = 0;
            // Each 8-bit channel is averaged on its own, so one channel's sum cannot spill into
            // the next. With divisor 2, values 10, 11, 12 and 13 sum to 46, and (46 + 2) / 4 gives
            // 12.
            for (int shift = 0; shift < 32; shift += 8) {
                DWORD sum = 0;
                for (UINT dy = 0; dy < divisor; ++dy)
                    for (UINT dx = 0; dx < divisor; ++dx)
                        sum += (full.at(divisor * x + dx, divisor * y + dy) >> shift) & 0xFF;
                out |= ((sum + count / 2) / count) << shift;
            }
            small.pixels.push_back(out);
        }
    }
    return small;
}

Ulvo::GUIWindow* GameHost::findWindow(const std::wstring& name)
{
    return Ulvo::GUISystem::getInstance()->getWindow(name);
}

// Shown means the window exists, is enabled and is more than half opaque.
bool GameHost::shown(const std::wstring& name)
{
    const Ulvo::GUIWindow* window = findWindow(name);
    return window && window->isEnabled() && window->getAlpha() > 0.5;
}

// An empty string when no menu is active.
std::wstring GameHost::activeMenu()
{
    const Ulvo::GUIMenu* menu = Ulvo::GUIMenuManager::getInstance()->getActiveMenu();
    return menu ? menu->getName() : std::wstring();
}

// Can be called with no host, as RunFolder does. It maps the engine's save path to a host path and
// appends the name.
fs::path GameHost::saveFile(const std::string& name)
{
    return fs::path(PlatformMapPath(Ulvo::AppInfo::getInstance()->expandSavePath())) / name;
}

namespace Player {

namespace {

// The two menus that the Player helpers close before going on.
bool isPopupMenu(const std::wstring& menu)
{
    return menu == L"THREEMATCH_HELP_MENU" || menu == L"THREEMATCH_VORSTELLUNG_MENU";
}

// A shown button of the menu whose name says it closes the screen.
Ulvo::GUIWindow* closingButton(const Ulvo::GUIMenu& menu)
{
    // Collects each top window and then all of its descendants. The first button found, in that
    // order, that is shown and has OK, WEITER or SCHLIESSEN in its name is chosen.
    std::vector<Ulvo::GUIWindow*> windows;
    for (Ulvo::GUIWindow* top : menu.getWindows()) {
        windows.push_back(top);
        top->getAllDescendants(windows);
    }
    for (Ulvo::GUIWindow* window : windows) {
        const std::wstring& name = window->getName();
        const bool closes = name.find(L"OK") != std::wstring::npos || name.find(L"WEITER") != std::wstring::npos ||
                            name.find(L"SCHLIESSEN") != std::wstring::npos;
        if (closes && dynamic_cast<Ulvo::GUIButton*>(window) && GameHost::shown(name))
            return window;
    }
    return nullptr;
}

ThreeMatch::Spielfeld* board(GameHost& host)
{
    return host.game().getBoard();
}

// Settled means the board exists, is not busy and has no stones in flight.
bool settled(GameHost& host)
{
    ThreeMatch::Spielfeld* b = board(host);
    return b && !b->isBusy() && b->getFlyingStones().empty();
}

// How many target cells lie on the lines through the two cells, within the reach of a run.
int targetsNear(const ThreeMatch::Spielfeld& b, const ThreeMatch::Feld* first, const ThreeMatch::Feld* second)
{
    // Looks two cells either way along the row and the column through each cell. At d = 0 both
    // pairs name the cell itself, so a target on the cell counts twice, and a target near both
    // cells counts once for each.
    int score = 0;
    for (const ThreeMatch::Feld* cell : {first, second}) {
        int column = 0, row = 0;
        if (!b.findFeld(cell, column, row))
            continue;
        for (int d = -2; d <= 2; ++d) {
            for (const auto& [c, r] : {std::pair{column + d, row}, std::pair{column, row + d}}) {
                const ThreeMatch::Feld* near = b.getFeld(c, r);
                score += near && near->has(ThreeMatch::FeldFlag::kZiel) ? 1 : 0;
            }
        }
    }
    return score;
}

// Returns -1 when there is no cell, no stone or no resource, so such a position never extends a
// run.
int typeAt(const ThreeMatch::Spielfeld& board, int x, int y)
{
    const ThreeMatch::Feld* cell = board.getFeld(x, y);
    const ThreeMatch::Bildchen* stone = cell ? cell->getStone() : nullptr;
    return stone && stone->getRohstoff() ? stone->getRohstoff()->getId() : -1;
}

// How many target cells the runs that a swap makes lie on.
int targetsCleared(const ThreeMatch::Spielfeld& board, const ThreeMatch::Feld* a, const ThreeMatch::Feld* b)
{
    // Simulates the swap: the type lambda reads each of the two cells as holding the other's
    // stone. From each swapped cell the run is widened along the row and the column while the type
    // matches, and a run of three or more (e.g. left 3 and right 5) adds its target cells. A run
    // through both cells is counted for each of them.
    int ax = 0, ay = 0, bx = 0, by = 0;
    if (!board.findFeld(a, ax, ay) || !board.findFeld(b, bx, by))
        return 0;
    const auto type = [&](int x, int y) {
        if (x == ax && y == ay)
            return typeAt(board, bx, by);
        if (x == bx && y == by)
            return typeAt(board, ax, ay);
        return typeAt(board, x, y);
    };
    // This only looks at cells inside a run, and each of those has a stone, so getFeld returns a
    // cell there.
    const auto target = [&](int x, int y) { return board.getFeld(x, y)->has(ThreeMatch::FeldFlag::kZiel) ? 1 : 0; };
    int count = 0;
    for (const auto& [x, y] : {std::pair{ax, ay}, std::pair{bx, by}}) {
        const int t = type(x, y);
        if (t < 0)
            continue;
        int left = x, right = x, top = y, bottom = y;
        while (type(left - 1, y) == t)
            --left;
        while (type(right + 1, y) == t)
            ++right;
        while (type(x, top - 1) == t)
            --top;
        while (type(x, bottom + 1) == t)
            ++bottom;
        for (int i = left; right - left >= 2 && i <= right; ++i)
            count += target(i, y);
        for (int i = top; bottom - top >= 2 && i <= bottom; ++i)
            count += target(x, i);
    }
    return count;
}

} // namespace

// Acts only when a popup menu is active. If its closing button is not there yet, one frame passes
// and the call returns false; after a click, half a second passes.
bool dismissPopup(GameHost& host)
{
    const Ulvo::GUIMenu* menu = Ulvo::GUIMenuManager::getInstance()->getActiveMenu();
    if (!menu || !isPopupMenu(menu->getName()))
        return false;
    Ulvo::GUIWindow* button = closingButton(*menu);
    if (!button) {
        host.frames(1);
        return false;
    }
    host.click(button->getName());
    host.seconds(0.5);
    return true;
}

// The budget is counted in render intervals and popups are closed along the way. On failure it
// records a test failure and, when ULVO_SCREEN_DUMP is set, writes the screen to a PNG named after
// the wanted menu.
bool waitForMenu(GameHost& host, const std::wstring& menu, double seconds)
{
    const double interval = Ulvo::UlvoEngine::getInstance()->getRenderInterval();
    for (double t = 0.0; t <= seconds && host.running(); t += interval) {
        const std::wstring active = GameHost::activeMenu();
        if (active == menu)
            return true;
        if (!dismissPopup(host))
            host.frames(1);
    }
    if (GameHost::activeMenu() == menu)
        return true;
    ADD_FAILURE() << "waited for " << narrow(menu) << ", the screen is " << narrow(GameHost::activeMenu());
    // To see what stood in the way.
    if (const char* folder = std::getenv("ULVO_SCREEN_DUMP"))
        TestSupport::writePng(std::string(folder) + "/waited_for_" + narrow(menu) + ".png", host.screen(1));
    return false;
}

// Drawing is mostly skipped while fast-forwarding, which stops at the condition or at a popup. The
// popup is then closed and the loop carries on until the deadline.
bool idleUntil(GameHost& host, const std::function<bool()>& condition, double seconds)
{
    const double end = now() + seconds;
    while (host.running() && now() < end && !condition()) {
        host.fastForward([&condition] { return condition() || isPopupMenu(GameHost::activeMenu()); }, end - now());
        dismissPopup(host);
    }
    return condition();
}

// Begins on the new-profile screen. It types the name, confirms it, confirms the profile list and
// ends on the main menu, with fixed pauses before typing and clicking. Any missing screen or
// button fails the call.
bool createProfile(GameHost& host, const std::string& name)
{
    if (!waitForMenu(host, L"NEUES_PROFILE_MENU"))
        return false;
    host.seconds(1.0);
    host.type(name);
    host.seconds(0.5);
    if (!host.click(L"NP_OKButton")) {
        ADD_FAILURE() << "no NP_OKButton to click";
        return false;
    }
    if (!waitForMenu(host, L"PROFILE_MENU"))
        return false;
    host.seconds(1.0);
    if (!host.click(L"P_OKButton")) {
        ADD_FAILURE() << "no P_OKButton to click";
        return false;
    }
    return waitForMenu(host, L"HAUPTMENU");
}

// Expects the build menu to be active, since it clicks that menu's play button. It then allows up
// to 15 seconds, counted in render intervals, for the board to run and settle, closing popups on
// the way.
bool playNextLevel(GameHost& host)
{
    host.seconds(1.0);
    if (!host.click(L"THREEMATCH_BAUEN_SPIELEN")) {
        ADD_FAILURE() << "no THREEMATCH_BAUEN_SPIELEN to click";
        return false;
    }
    if (!waitForMenu(host, L"THREEMATCH_INGAME_MENU"))
        return false;
    const double interval = Ulvo::UlvoEngine::getInstance()->getRenderInterval();
    for (double t = 0.0; t <= 15.0 && host.running(); t += interval) {
        if (board(host) && board(host)->getState() == ThreeMatch::Spielfeld::Laeuft && settled(host))
            return true;
        if (!dismissPopup(host))
            host.frames(1);
    }
    ADD_FAILURE() << "the level did not start running";
    return false;
}

// Samples every fourth pixel of the 1024×768 screen through the game's view mapping and asks the
// board which cell lies there. The result is the mean of the matching pixels, e.g. hits at x 100,
// 104 and 108 give 104.
bool cellPoint(GameHost& host, int column, int row, POINT& point)
{
    ThreeMatch::Spielfeld* b = board(host);
    auto* globals = static_cast<ThreeMatch::MyGlobals*>(Ulvo::UlvoEngine::getInstance()->getUserGlobals());
    const ThreeMatch::Feld* wanted = b ? b->getFeld(column, row) : nullptr;
    if (!wanted || !globals)
        return false;
    long sumX = 0, sumY = 0, hits = 0;
    for (int y = 0; y < 768; y += 4) {
        for (int x = 0; x < 1024; x += 4) {
            D3DXVECTOR2 view;
            host.game().toViewCoords(view, D3DXVECTOR2(static_cast<float>(x), static_cast<float>(y)), false);
            if (b->getCellAt(globals->getBoardViewOffset(), globals->getBoardViewScale(), view) == wanted) {
                sumX += x;
                sumY += y;
                ++hits;
            }
        }
    }
    if (hits == 0)
        return false;
    point = POINT{static_cast<LONG>(sumX / hits), static_cast<LONG>(sumY / hits)};
    return true;
}

// With nearTargets, a cleared target outweighs any nearness: 1 cleared and 3 near scores 1003,
// above 0 cleared and 20 near at 20. Without it, 100 - near prefers moves away from targets. The
// strict comparison keeps the earliest of tied moves.
bool chooseMove(ThreeMatch::Spielfeld& b, ThreeMatch::Feld*& first, ThreeMatch::Feld*& second, bool nearTargets)
{
    b.possibleMoves();
    const auto& moves = b.getPossibleMoves();
    if (moves.empty())
        return false;
    // Near the targets: the runs that clear the most of them first, then the moves nearest them.
    std::size_t best = 0;
    int bestScore = -1;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const int near = targetsNear(b, moves[i].first, moves[i].second);
        const int score = nearTargets ? 1000 * targetsCleared(b, moves[i].first, moves[i].second) + near : 100 - near;
        if (score > bestScore) {
            best = i;
            bestScore = score;
        }
    }
    first = moves[best].first;
    second = moves[best].second;
    return true;
}

// Bypasses the main loop and renders nothing: each step clears pause slot 1, advances the virtual
// clock by 25000, then updates the timer before the game.
void updates(ThreeMatch::ThreeMatchGame& game, int count)
{
    Ulvo::PerfTimer* clock = Ulvo::UlvoEngine::getInstance()->getPerfTimer();
    for (int i = 0; i < count; ++i) {
        clock->setPause(1, false); // help screens stop the clock; the rules here run regardless
        PlatformAdvanceVirtualClock(25000);
        clock->update();
        game.update();
    }
}

// Returns false when the board is not running, when a popup still holds the board after waiting,
// or when no move is found. A true result means only that both cells were clicked; whether a run
// cleared is not checked.
bool swapClearingARun(GameHost& host, bool nearTargets)
{
    ThreeMatch::Spielfeld* b = board(host);
    if (!b || b->getState() != ThreeMatch::Spielfeld::Laeuft)
        return false;
    // A popup (a new stone shown, a hint) holds the board until it is closed.
    const auto settledOrPopup = [&host] { return settled(host) || isPopupMenu(GameHost::activeMenu()); };
    if (!host.waitFor(settledOrPopup, 10.0) || !settled(host))
        return false;
    ThreeMatch::Feld* first = nullptr;
    ThreeMatch::Feld* second = nullptr;
    if (!chooseMove(*b, first, second, nearTargets))
        return false;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    POINT p1{}, p2{};
    if (!b->findFeld(first, c1, r1) || !b->findFeld(second, c2, r2) || !cellPoint(host, c1, r1, p1) ||
        !cellPoint(host, c2, r2, p2)) {
        ADD_FAILURE() << "a move's cells are not on the screen";
        return false;
    }
    host.click(p1.x, p1.y);
    host.click(p2.x, p2.y);
    host.seconds(0.3);
    host.waitFor(settledOrPopup, 10.0);
    return true;
}

// Each attempt that cannot swap tries to close a popup, and half a second passes if there is none.
// Afterwards the board has three seconds to leave the running state, and it counts as won either
// by state or by isWon.
bool winLevel(GameHost& host, int maxSwaps)
{
    for (int swaps = 0; swaps < maxSwaps; ++swaps) {
        ThreeMatch::Spielfeld* b = board(host);
        if (!b || b->getState() != ThreeMatch::Spielfeld::Laeuft)
            break;
        if (!swapClearingARun(host) && !dismissPopup(host))
            host.seconds(0.5);
    }
    host.waitFor([&host] { return board(host) && board(host)->getState() != ThreeMatch::Spielfeld::Laeuft; }, 3.0);
    ThreeMatch::Spielfeld* b = board(host);
    if (b && (b->getState() == ThreeMatch::Spielfeld::Gewonnen || b->isWon()))
        return true;
    ADD_FAILURE() << "the level was not won, its state is " << (b ? b->getState() : -1);
    return false;
}

} // namespace Player

bool isPhaseProcess()
{
    return std::getenv(kPhaseVariable) != nullptr;
}

// In a phase process, only the matching name runs its body, and every name returns true. Otherwise
// the process forks, and the child re-executes this binary filtered to the current test. Inside
// the child that test builds its RunFolder and reaches its own runPhase call. The parent returns
// true only when the child exits with status 0.
bool runPhase(const char* name, const std::function<void()>& body)
{
    if (const char* phase = std::getenv(kPhaseVariable)) {
        if (std::string(phase) == name)
            body();
        return true;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string lsan = "suppressions=" + (TestSupport::sourceDir() / "tests" / "lsan.supp").string();
    // Flushes buffered output before fork, so the child does not write it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        setenv(kPhaseVariable, name, 1);
        setenv(kFolderVariable, s_runFolder.c_str(), 1);
        if (const char* xdg = std::getenv("XDG_DATA_HOME"))
            setenv(kSaveVariable, xdg, 1);
        // llvmpipe's JIT is many times faster than softpipe; it only deadlocks the sanitizer's
        // slow unwinder, which the leak suppressions then go without.
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        setenv("LSAN_OPTIONS", lsan.c_str(), 1);
        // Disabled tests are included, so a phase of a disabled test still runs in the child.
        const char* argv[] = {"/proc/self/exe", filter.c_str(), "--gtest_also_run_disabled_tests", nullptr};
        execv("/proc/self/exe", const_cast<char* const*>(argv));
        // If exec fails, _exit ends the child without running the parent's exit handlers, and the
        // status 127 counts as a failure.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Each character outside ASCII becomes '?', for use in failure messages.
std::string narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

::testing::AssertionResult matchesGolden(const Image& image, const std::string& name, int tolerance)
{
    // Golden images live in the source tree under tests/game/threematch/controller/golden.
    return TestSupport::matchesGolden(
        image, TestSupport::sourceDir() / "tests" / "game" / "threematch" / "controller" / "golden", name, tolerance);
}

} // namespace PlayThrough
