/*
 * Loads the minigames' text, font, animation, texture and GUI data and creates the games listed
 * under MINISPIEL nodes, then puts their windows into one shared screen with a help menu, a
 * backdrop and a notice label. setActiveMinispiel starts a play: it shows the game, its timer bar
 * and its help, and update then drives that game each frame, counting its clock down only while
 * the help is hidden. Notices run on a countdown in m_noticeLeft, and a zero countdown keeps a
 * notice up until hideNotice or a new play. The active game and the windows are held through
 * holdReference and released in clear. Ending a play goes out through closedSignal and
 * screenSignal, or through the game's own finish flag.
 */
#include "minigames/frame/MinispielManager.h"

#include "engine/UlvoEngine.h"
#include "foundation/files/File.h"
#include "foundation/logging/Logger.h"
#include "foundation/text/TextManager.h"
#include "foundation/xml/XMLNode.h"
#include "graphics/fonts/D3DXFontInterface.h"
#include "graphics/textures/Texture2DAnimationManager.h"
#include "graphics/textures/TextureLoadOptions.h"
#include "graphics/textures/TextureManager.h"
#include "gui/system/GUISystem.h"
#include "gui/widgets/GUIButton.h"
#include "gui/widgets/GUILabel.h"
#include "gui/widgets/GUIProgressBar.h"
#include "gui/windows/GUIScopes.h"
#include "minigames/frame/AreaLayout.h"
#include "minigames/frame/Minispiel.h"
#include "render/ScopedMeasure.h"
#include "threematch/globals/GameGraphics.h"

#include <crt.h>

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace ThreeMatch {

namespace {

void log(int priority, Ulvo::LogType type, const std::wstring& text)
{
    Ulvo::mainLogger().log(priority, type, L"ThreeMatch::MinispielManager: ", text, L"\n");
}

// The window of that name when it is one of the kind T, else null.
template <class T> T* windowOf(const std::wstring& name)
{
    return dynamic_cast<T*>(Ulvo::GUISystem::getInstance()->getWindow(name));
}

} // namespace

MinispielManager* MinispielManager::getInstance()
{
    // The GUI system first, so that it outlives the games' windows at exit.
    Ulvo::GUISystem::getInstance();
    static MinispielManager instance;
    return &instance;
}

MinispielManager::MinispielManager()
{
    // Each entry gives a command name, its parameter count, its console help text and the member
    // that answers it.
    static const Ulvo::ConsoleCommandEntry<MinispielManager> kCommands[] = {
        {L"MS_Naechstes", 1, L"MS_Naechstes Name; das Minispiel dieses Namens kommt als n\u00E4chstes",
         &MinispielManager::consoleNext},
        {L"MS_Zuege", 0, L"MS_Zuege; die naechsten Zuege des laufenden Minispiels in Bildschirmpixeln",
         &MinispielManager::consoleMoves},
    };
    registerCommands(kCommands);
    // Only failures of the active game raise a notice; onFailed checks this.
    failedSignal.connect(this, &MinispielManager::onFailed);
}

MinispielManager::~MinispielManager()
{
    clear();
}

void MinispielManager::clear()
{
    // Leaving the screen calls into the games, so they go last.
    Ulvo::holdReference(m_helpMenu, nullptr);
    Ulvo::holdReference(m_backdrop, nullptr);
    Ulvo::holdReference(m_notice, nullptr);
    Ulvo::holdReference(m_helpLabel, nullptr);
    Ulvo::holdReference(m_gameScreen, nullptr);
    Ulvo::holdReference(m_screen, nullptr);
    Ulvo::holdReference(m_active, nullptr);
    Ulvo::holdReference(m_timerBar, nullptr);
    // Each game's reference is given back here, after the windows that hold its GUI are let go.
    for (Minispiel* game : m_games)
        game->Release();
    m_games.clear();
    m_screenShown = false;
    // m_helpShown starts out true, so a new play begins with its help up.
    m_helpShown = true;
    m_skipped = false;
    m_timeUp = false;
    m_noticeLeft = 0.0;
    m_index = 0;
}

bool MinispielManager::loadSection(const Ulvo::XMLNode& node, Ulvo::XMLNode& document)
{
    std::wstring file;
    if (!node.readString(L"FILE", file))
        return false;
    // A file rejected by checkDataReference is skipped without a log entry here.
    if (!Ulvo::File::checkDataReference(file))
        return false;
    if (!Ulvo::XMLNode::load(&document, file, 0)) {
        log(100, Ulvo::LOG_TYPE_ERROR, node.getName() + L" " + file + L" nicht gelesen!");
        return false;
    }
    return true;
}

void MinispielManager::load(Ulvo::XMLNode& root)
{
    struct Section {
        const wchar_t* name;
        void (*take)(Ulvo::XMLNode& document);
    };
    static const Section sections[] = {
        {L"TEXTE", [](Ulvo::XMLNode& document) { Ulvo::UlvoEngine::getInstance()->getTextManager()->load(&document); }},
        {L"FONTS", [](Ulvo::XMLNode& document) { Ulvo::D3DXFontInterface::getInstance()->loadFonts(&document); }},
        {L"ANIMATIONEN",
         [](Ulvo::XMLNode& document) { Ulvo::Texture2DAnimationManager::getInstance()->load(&document); }},
        {L"TEXTURES",
         [](Ulvo::XMLNode& document) {
             if (Ulvo::TextureManager* textures = gameTextures())
                 textures->load(&document, Ulvo::TextureLoadOptions());
         }},
        {L"GUI", [](Ulvo::XMLNode& document) { Ulvo::GUISystem::getInstance()->load(&document); }},
    };
    // Sections run in this fixed order, whatever their order in the root. Every TEXTE node is
    // loaded before any FONTS node, and so on, so the GUI can use the texts, fonts and pictures
    // loaded before it.
    for (const Section& section : sections) {
        for (const Ulvo::XMLNode* node : root.getNodes()) {
            if (!node || node->getName() != section.name)
                continue;
            Ulvo::XMLNode document;
            if (loadSection(*node, document))
                section.take(document);
        }
    }
    // Games are appended in document order. A node without a known TYPE is skipped, so m_games can
    // be shorter than the number of MINISPIEL nodes.
    for (Ulvo::XMLNode* node : root.getNodes()) {
        if (!node || node->getName() != L"MINISPIEL")
            continue;
        if (Minispiel* game = createMinispiel(*node))
            m_games.push_back(game);
    }
}

Minispiel* MinispielManager::createMinispiel(Ulvo::XMLNode& node)
{
    std::wstring type;
    if (!node.readString(L"TYPE", type)) {
        log(50, Ulvo::LOG_TYPE_WARNING, L"MINISPIEL ohne TYPE uebergangen");
        return nullptr;
    }
    // m_kinds maps the TYPE text to a creator; an empty result means no kind was registered under
    // that name.
    const Creator creator = m_kinds.find(type);
    if (!creator) {
        log(50, Ulvo::LOG_TYPE_WARNING, L"unbekannter TYPE '" + type + L"' uebergangen");
        return nullptr;
    }
    return creator(&node);
}

void MinispielManager::initScreen()
{
    Ulvo::GUISystem* gui = Ulvo::GUISystem::getInstance();
    // Whether the help menu is already held marks a call after the first one. The notice, the help
    // label and the button links are set up only on the first call.
    const bool first = !m_helpMenu;
    if (!m_screen)
        Ulvo::holdReference(m_screen, gui->getWindow(L"MINISPIEL_SCREEN"));
    if (!m_gameScreen)
        Ulvo::holdReference(m_gameScreen, gui->getWindow(L"MINISPIEL_GAMESCREEN"));
    if (!m_helpMenu)
        Ulvo::holdReference(m_helpMenu, gui->getWindow(L"MINISPIEL_Hilfemenue"));
    if (!m_backdrop)
        Ulvo::holdReference(m_backdrop, gui->getWindow(L"MINISPIEL_HINTERGRUND"));
    if (first) {
        if (!m_notice)
            Ulvo::holdReference(m_notice, windowOf<Ulvo::GUILabel>(L"MINISPIEL_MELDUNG"));
        if (!m_helpLabel)
            Ulvo::holdReference(m_helpLabel, windowOf<Ulvo::GUILabel>(L"MINISPIEL_H_HilfeLabel"));
        if (auto* ok = windowOf<Ulvo::GUIButton>(L"MINISPIEL_H_OKButton")) {
            // Disconnecting first keeps a repeated setup from linking the same handler twice.
            ok->clicked.disconnect(this);
            ok->clicked.connect(this, &MinispielManager::onHelpOk);
        }
        if (auto* skip = windowOf<Ulvo::GUIButton>(L"MINISPIEL_H_SkipButton")) {
            skip->clicked.disconnect(this);
            skip->clicked.connect(this, &MinispielManager::onHelpSkip);
        }
    }
    if (m_gameScreen) {
        // Each call builds every game's GUI again and adds it to the game screen.
        for (Minispiel* game : m_games) {
            game->createGUI();
            if (Ulvo::GUIWindow* window = game->getWindow())
                m_gameScreen->addChild(window, false, true);
        }
        m_gameScreen->sendToBack();
    }
    if (m_screen) {
        if (m_helpMenu)
            m_screen->addChild(m_helpMenu, false, true);
        if (m_gameScreen)
            m_screen->addChild(m_gameScreen, false, true);
    }
    // With no active game this hides the help, brings the game screen forward and clears
    // m_helpShown.
    showHelp(false);
}

void MinispielManager::shuffle()
{
    const std::size_t n = m_games.size();
    // This makes 10 × n moves, each taking a random game to the back. With 3 games that is 30
    // moves, and with none the loop never runs.
    for (std::size_t k = 0; n > 0 && k < 10 * n; ++k) {
        const std::size_t at = static_cast<std::size_t>(crt_rand()) % n;
        Minispiel* game = m_games[at];
        m_games.erase(m_games.begin() + static_cast<std::ptrdiff_t>(at));
        m_games.push_back(game);
    }
}

bool MinispielManager::dealNext(const std::wstring& name)
{
    // Typed at the console: the case does not matter.
    const auto same = [](const std::wstring& a, const std::wstring& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return std::towupper(x) == std::towupper(y);
               });
    };
    // The first game whose name matches wins. With no match, m_index stays as it was.
    for (std::size_t i = 0; i < m_games.size(); ++i) {
        if (same(m_games[i]->getName(), name)) {
            m_index = static_cast<unsigned>(i);
            return true;
        }
    }
    return false;
}

void MinispielManager::consoleNext(Ulvo::TypedConsoleCommand& line)
{
    const std::wstring name = line.getParamString(0);
    const bool dealt = dealNext(name);
    line.setAnswer(dealt ? L" " + name + L" kommt als n\u00E4chstes" : L" kein Minispiel " + name);
    log(100, Ulvo::LOG_TYPE_INFO, L"MS_Naechstes " + name + (dealt ? L": kommt als naechstes" : L": kein Minispiel"));
}

void MinispielManager::consoleMoves(Ulvo::TypedConsoleCommand& line)
{
    MinispielZuege zuege;
    // Behind the help no move reaches the game; a solved game waits for its result.
    if (m_active && m_screenShown && !m_helpShown && !m_active->isFlagSet(false))
        m_active->naechsteZuege(zuege);
    for (const MinispielZug& zug : zuege)
        log(100, Ulvo::LOG_TYPE_INFO, L"MS_Zug " + zug.text());
    const std::wstring count = L"MS_Zuege: " + std::to_wstring(zuege.size());
    line.setAnswer(L" " + count);
    log(100, Ulvo::LOG_TYPE_INFO, count);
}

Minispiel* MinispielManager::getCurrentMinispiel() const
{
    // The index wraps around the list, so 5 with 3 games picks game 2.
    return m_games.empty() ? nullptr : m_games[m_index % m_games.size()];
}

void MinispielManager::setActiveMinispiel(Minispiel* game)
{
    if (m_active) {
        // The keep-alive holds the old game through hide() while the reference to it is dropped.
        Ulvo::GUIKeepAlive alive(m_active);
        m_active->hide();
        Ulvo::holdReference(m_active, nullptr);
    }
    Ulvo::holdReference(m_timerBar, nullptr);
    if (!game) {
        // A game closed while its help shows (Escape, its cancel) takes the help with it.
        if (m_helpShown)
            showHelp(false);
        hideNotice();
        showScreen(false);
        return;
    }
    Ulvo::holdReference(m_active, game);
    m_skipped = false;
    hideNotice();
    game->show();
    Ulvo::holdReference(m_timerBar, game->getTimerBar());
    if (m_timerBar)
        m_timerBar->setMaxValue(static_cast<float>(game->getTimeLimit()));
    if (m_helpLabel)
        m_helpLabel->setTextId(game->getHilfeId());
    // Every play begins with its help shown and its clock standing.
    if (m_helpMenu)
        showHelp(true);
    showScreen(true);
}

void MinispielManager::showScreen(const bool& show)
{
    // The screen counts as shown only when a game is active, and the signal sends this value, not
    // the one asked for.
    m_screenShown = show && m_active;
    if (m_backdrop)
        m_backdrop->startAnimationGoal(m_screenShown ? L"AN" : L"AUS", 1.0);
    if (m_screen) {
        if (m_screenShown)
            m_screen->bringToFront();
        else
            m_screen->sendToBack();
    }
    screenSignal.emit(m_screenShown);
}

void MinispielManager::showHelp(const bool& show)
{
    if (show && m_active) {
        if (m_gameScreen)
            m_gameScreen->startAnimationGoal(L"AUS", 1.0);
        if (m_helpMenu) {
            m_helpMenu->startAnimationGoal(L"AN", 1.0);
            m_helpMenu->bringToFront();
        }
    } else {
        if (m_helpMenu)
            m_helpMenu->startAnimationGoal(L"AUS", 1.0);
        if (m_gameScreen) {
            m_gameScreen->startAnimationGoal(L"AN", 1.0);
            m_gameScreen->bringToFront();
        }
    }
    // The flag records the request, even when there is no active game to show the help for.
    m_helpShown = show;
}

void MinispielManager::update(const double& dt)
{
    Ulvo::ScopedMeasure measure(L"UpdateLoop.MinispielManager");
    if (!m_active)
        return;
    Minispiel* game = m_active;
    // finish() or setActiveMinispiel can drop the manager's reference during this update, and the
    // keep-alive holds the game until the end.
    Ulvo::GUIKeepAlive alive(game);
    game->update(dt);
    double t = game->getTimeLeft();
    // The clock stands still while the help is up or while isFlagSet(false) holds for the game.
    if (!m_helpShown && !game->isFlagSet(false))
        t -= dt;
    if (t <= 0.0)
        t = 0.0;
    if (m_timerBar) {
        m_timerBar->setValue(static_cast<float>(t));
        Ulvo::GUILabel* label = m_timerBar->getLabel();
        Ulvo::TextManager* texts = Ulvo::UlvoEngine::getInstance()->getTextManager();
        if (const Ulvo::Text* text = label ? texts->getText(label->getTextId()) : nullptr)
            label->setText(texts->formatText(text, 0.0, 0.0, 0.0, static_cast<int>(std::trunc(std::min(t, 2e9)))));
    }
    // The clock running out ends nothing, but the player is told what it means.
    if (!m_timeUp && t <= 0.0 && game->getTimeLimit() > 0.0 && !game->isFlagSet(false)) {
        m_timeUp = true;
        // A zero countdown leaves this notice up, and m_timeUp stops it from being raised again
        // each frame.
        showNotice(L"MINISPIEL_ZEIT_UM", 0.0);
    }
    if (m_noticeLeft > 0.0) {
        m_noticeLeft -= dt;
        if (m_noticeLeft <= 0.0) {
            // When a timed notice runs out after the clock has already expired, the time-up notice
            // comes back in its place rather than leaving nothing.
            if (m_timeUp)
                showNotice(L"MINISPIEL_ZEIT_UM", 0.0);
            else
                hideNotice();
        }
    }
    if (game->isFlagSet(true)) {
        game->finish();
        // The check is needed because finish() may already have ended the play or started another
        // one.
        if (m_active == game)
            setActiveMinispiel(nullptr);
    }
    // The counted-down time is stored even after finish, so the next frame starts from it.
    game->setTimeLeft(t);
}

void MinispielManager::showNotice(const wchar_t* textId, double seconds)
{
    // The countdown is set even without a label, so update still reaches the point where it
    // expires.
    m_noticeLeft = seconds;
    if (!m_notice)
        return;
    m_notice->setTextId(textId);
    fitNotice();
    m_notice->startAnimationGoal(L"AN", 1.0);
    m_notice->bringToFront();
}

void MinispielManager::fitNotice()
{
    // The box keeps the height its data gives it unless the wrapped text needs more; then it
    // grows by what is missing (upwards, as it stands on its bottom edge).
    constexpr float kMargin = 6.0f;
    Ulvo::GUIWindow* parent = m_notice->getParent();
    if (!parent)
        return;
    Ulvo::GUIRect rect = m_notice->getGUIRect();
    // The rect is applied with no extra height first, so calcTextRect measures the text against
    // the box's base size.
    rect.size.yOff = 0.0f;
    AreaLayout::setRect(m_notice, rect);
    RECT text{};
    m_notice->calcTextRect(text);
    const float parentHeight = parent->getScreenRect().bottom - parent->getScreenRect().top;
    const float need = static_cast<float>(text.bottom - text.top) + kMargin;
    // For example, yRel 0.1 of a 600-pixel parent gives 60 pixels; wrapped text of 80 plus the
    // 6-pixel margin needs 86, so yOff becomes 26. Text of 40 gives yOff 0.
    rect.size.yOff = std::max(0.0f, need - rect.size.yRel * parentHeight);
    AreaLayout::setRect(m_notice, rect);
}

void MinispielManager::hideNotice()
{
    // Clearing m_timeUp and the countdown keeps update from bringing the notice back.
    m_timeUp = false;
    m_noticeLeft = 0.0;
    if (m_notice)
        m_notice->startAnimationGoal(L"AUS", 1.0);
}

void MinispielManager::onFailed(Minispiel& game)
{
    if (&game == m_active)
        showNotice(L"MINISPIEL_FALSCH", 1.5);
}

void MinispielManager::backOut()
{
    // Backing out is ignored unless a game is on a visible screen and isFlagSet(false) does not
    // hold for it.
    if (!m_active || !m_screenShown || m_active->isFlagSet(false))
        return;
    Minispiel* game = m_active;
    Ulvo::GUIKeepAlive alive(game);
    // Only listeners end the play here. The keep-alive covers the case where they release the game
    // during the emit.
    closedSignal.emit(*game);
}

void MinispielManager::onHelpOk(Ulvo::GUIWindow&)
{
    // Hiding the help lets the clock run again in update.
    showHelp(false);
}

void MinispielManager::onHelpSkip(Ulvo::GUIWindow&)
{
    if (!m_active)
        return;
    Minispiel* game = m_active;
    Ulvo::GUIKeepAlive alive(game);
    // m_skipped is set before cancel(), so any code that runs during the cancel already sees it.
    // setActiveMinispiel clears it at the next play.
    m_skipped = true;
    showHelp(false);
    game->cancel();
}

} // namespace ThreeMatch
