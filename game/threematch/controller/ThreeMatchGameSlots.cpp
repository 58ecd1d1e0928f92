// The controller's single-event slots: the profile list and the typed name, the option
// controls, the loading screen, the pictures the in-game and town screens draw, the town's
// building buttons and preview, the result tallies, the minigame result, catastrophes,
// stone introductions, help texts and the window focus.
#include "threematch/controller/ScreenRules.h"
#include "foundation/helpers/Release.h"
#include "threematch/controller/ThreeMatchGame.h"

#include "devices/d3d/D3DInterface.h"
#include "devices/input/TastaturLayout.h"
#include "devices/input/TastaturLayoutManager.h"
#include "engine/UlvoEngine.h"
#include "foundation/logging/Logger.h"
#include "foundation/text/TextManager.h"
#include "foundation/time/PerfTimer.h"
#include "graphics/sprites/D3DXSprite.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/TextureManager.h"
#include "gui/menus/GUIMenu.h"
#include "gui/menus/GUIMenuManager.h"
#include "gui/system/GUISystem.h"
#include "gui/widgets/GUIButton.h"
#include "gui/widgets/GUICheckboxButton.h"
#include "gui/widgets/GUILabel.h"
#include "gui/widgets/GUIProgressBar.h"
#include "gui/widgets/GUISlider.h"
#include "minigames/frame/MinispielManager.h"
#include "render/ScopedPerfEvent.h"
#include "render/forward/ForwardRenderer.h"
#include "render/manager/RenderManager.h"
#include "render/scenegraph/SceneGraph.h"
#include "scene/ObjektManager.h"
#include "threematch/board/Spielfeld.h"
#include "threematch/bonuses/Bonus.h"
#include "threematch/globals/GameGraphics.h"
#include "threematch/globals/MyGlobals.h"
#include "threematch/lightshow/LichterspielManager.h"
#include "threematch/particles/PartikelManager.h"
#include "threematch/profiles/Profil.h"
#include "threematch/profiles/ProfileManager.h"
#include "threematch/screens/MenuEbenenManager.h"
#include "threematch/stones/Rohstoff.h"
#include "threematch/stones/RohstoffManager.h"
#include "threematch/town/Gebaeude.h"
#include "threematch/town/GebaeudeManager.h"

#include <crt.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace ThreeMatch {

using namespace ScreenRules;

namespace {

// The help situations: bit and the id of its text and picture.
struct HelpEntry {
    // A single flag of the shown-help mask. showHelp scans the whole table and keeps the last
    // entry whose bit equals the one asked for, so each bit appears once here.
    uint32_t bit;
    // Used twice by showHelp: as the text id put on the help label and as the texture name asked
    // of the texture manager for the help picture.
    const wchar_t* id;
};
// A bit with no entry here, such as two flags or'ed together, leaves showHelp with no id: the help
// label is emptied and the help picture set to null, though the bit is still marked as shown.
constexpr HelpEntry kHelp[] = {
    {0x1, L"THREEMATCH_HAUPTMENU_HELP"},       {0x2, L"THREEMATCH_BAUEN_HELP"},
    {0x4, L"THREEMATCH_INGAME_HELP"},          {0x8, L"THREEMATCH_OPTIONEN_HELP"},
    {0x10, L"THREEMATCH_PROFILE_HELP"},        {0x20, L"THREEMATCH_NEUES_PROFIL_HELP"},
    {0x40, L"THREEMATCH_ZORN_ADDED_HELP"},     {0x80, L"THREEMATCH_ZORN_REMOVED_HELP"},
    {0x100, L"THREEMATCH_BONUS_HAMMER_HELP"},  {0x200, L"THREEMATCH_BONUS_BLITZE_HELP"},
    {0x400, L"THREEMATCH_BONUS_BOMBE_HELP"},   {0x800, L"THREEMATCH_BONUS_ZEIT_HELP"},
    {0x1000, L"THREEMATCH_BONUS_PUNKTE_HELP"}, {0x2000, L"THREEMATCH_BONUS_ZUFALL_HELP"},
    {0x4000, L"THREEMATCH_BONUS_ZEILE_HELP"},  {0x8000, L"THREEMATCH_BONUS_ROHSTOFF_HELP"},
    {0x10000, L"THREEMATCH_MINIGAME_HELP"},    {0x20000, L"THREEMATCH_ZORN_FULL_HELP"},
};

// The help of each bonus kind.
template <class Kind> bool isKind(const Bonus* bonus)
{
    // dynamic_cast of a null pointer yields null, so a null bonus matches no kind and onBonusUsed
    // shows no help for it.
    return dynamic_cast<const Kind*>(bonus) != nullptr;
}
// Pairs a type test with the help bit it stands for. onBonusUsed walks the table in order and
// stops at the first test that matches, so a class deriving from two listed kinds would take the
// earlier row.
struct BonusHelp {
    bool (*is)(const Bonus*);
    uint32_t bit;
};
// One row per bonus class. The bits are the bonus entries of kHelp, from 0x100 through 0x8000.
constexpr BonusHelp kBonusHelp[] = {
    {&isKind<Hammer_Bonus>, 0x100},
    {&isKind<Blitz_Bonus>, 0x200},
    {&isKind<Bombe_Bonus>, 0x400},
    {&isKind<Time_Bonus>, 0x800},
    {&isKind<Punkte_Bonus>, 0x1000},
    {&isKind<Zufall_Bonus>, 0x2000},
    {&isKind<Zeile_entfernen_Bonus>, 0x4000},
    {&isKind<Rohstoff_entfernen_Bonus>, 0x8000},
};

// The pause slot the window focus holds.
constexpr uint8_t kFocusPause = 21;
// The same size as the in-game render target that buildIngameWindow creates. The town's pictures
// are scaled into this whole rectangle, not into the target's reported size.
const RECT kTargetRect{0, 0, 1024, 768};

// The integer rectangle of a float one, each edge truncated or rounded.
RECT truncated(const Ulvo::FloatRect& r, float shift = 0.0f)
{
    // static_cast to LONG truncates toward zero, so for positive coordinates 10.7 gives 10 and,
    // with a shift of 5, 15.7 gives 15. drawTooltipFrame uses the shift to put a shadow frame five
    // pixels down and right of the window.
    return RECT{static_cast<LONG>(r.left + shift), static_cast<LONG>(r.top + shift), static_cast<LONG>(r.right + shift),
                static_cast<LONG>(r.bottom + shift)};
}

// Both boardLayIn and drawIngamePicture take the window's destination through this, so the
// rectangles they compare and draw to agree pixel for pixel.
RECT rounded(const Ulvo::FloatRect& r)
{
    // std::lround rounds halves away from zero: an edge at 99.5 becomes 100 and one at 99.4
    // becomes 99.
    const auto edge = [](float v) { return static_cast<LONG>(std::lround(v)); };
    return RECT{edge(r.left), edge(r.top), edge(r.right), edge(r.bottom)};
}

// The device's scissor test as found, given back when the scope ends.
class ScopedScissor {
public:
    // Reads the enable flag and the rectangle before anything changes them, so the destructor
    // gives back exactly this pair however often clip was called in between.
    explicit ScopedScissor(IDirect3DDevice9* device) : m_device(device)
    {
        m_device->GetRenderState(D3DRS_SCISSORTESTENABLE, &m_on);
        m_device->GetScissorRect(&m_rect);
    }
    // Runs on every exit from the scope, so an early continue or return in a clipping loop still
    // leaves the device's scissor as it was found.
    ~ScopedScissor()
    {
        // The rectangle goes back before the enable flag. When the test was off, the old rectangle
        // is stored but has no effect.
        m_device->SetScissorRect(&m_rect);
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, m_on);
    }
    // A copy would restore the same saved state a second time when it is destroyed, over whatever
    // was set in between.
    ScopedScissor(const ScopedScissor&) = delete;
    ScopedScissor& operator=(const ScopedScissor&) = delete;
    // The scissor test on, within rect.
    void clip(const RECT& rect)
    {
        // Each call replaces the rectangle and does not intersect it with the one before. A caller
        // that must stay inside the found rectangle intersects with found() itself, as
        // drawIngamePicture does.
        m_device->SetScissorRect(&rect);
        m_device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    }
    // Tells whether the scissor test was on when the scope began, so callers know whether found()
    // limits them.
    bool wasOn() const { return m_on != FALSE; }
    const RECT& found() const { return m_rect; }

private:
    IDirect3DDevice9* m_device;
    // The constructor overwrites both fields through the device calls. The defaults only give them
    // a defined start value.
    DWORD m_on = FALSE;
    RECT m_rect{};
};

// Sets the normal-state texture on the window itself, whereas the first file's setBackground sets
// the background and goes to a button's label. A null window is ignored and a null texture is
// passed on as it is.
void setPicture(Ulvo::GUIWindow* window, Ulvo::Texture2D* texture)
{
    if (!window)
        return;
    window->getDrawOptions().setNormalTexture(texture);
    // Every option or texture change in these files is followed by takeCurrentState before the
    // window is drawn again.
    window->takeCurrentState();
}

// A missing label is skipped, so callers may pass the result of a lookup that found nothing.
void setLabelText(Ulvo::GUILabel* label, const std::wstring& text)
{
    if (label)
        label->setText(text);
}

// Sets a text id rather than literal text. The later showNumber or showFormatted calls fill that
// id's format.
void setLabelTextId(Ulvo::GUILabel* label, const std::wstring& id)
{
    if (label)
        label->setTextId(id);
}

// One tally line: lit or dim, its time or number.
void showTallyLine(Ulvo::GUIWindow* window, const Ulvo::Interpolation<double, double>& entry, bool lit, bool isTime)
{
    // A tally line the GUI lacks is skipped, so a layout may leave out any line.
    if (!window)
        return;
    // A line the master count has not reached yet is drawn at one tenth of the alpha, so it stays
    // faintly visible.
    window->getDrawOptions().alpha = lit ? 1.0 : 0.1;
    Ulvo::GUILabel* label = labelOf(window);
    // Counts such as lives and stones are shown as whole numbers, truncated toward zero.
    if (!isTime) {
        showNumber(label, static_cast<int>(entry.value));
        return;
    }
    // Clamped at zero so that a time never shows a minus sign.
    const double value = std::max(entry.value, 0.0);
    const int whole = static_cast<int>(value);
    const int hundredths = static_cast<int>((value - whole) * 100.0);
    // Example: 125.5 seconds gives whole 125 and hundredths 50, so the arguments are minutes 2,
    // seconds 5, hundredths 50, and the minutes again as the fourth value.
    showFormatted(label, whole / 60, whole % 60, hundredths, whole / 60);
}

// The three lines every tally begins with (played time, time left, lives) under prefix; the
// number of lines lit.
int showTallyHead(const Ulvo::GUISystem& gui, const std::wstring& prefix,
                  const std::vector<Ulvo::Interpolation<double, double>>& tally, double master)
{
    // litTallyLines maps the master interpolation's value to how many lines are lit so far, given
    // the tally's length.
    const int lit = litTallyLines(tally.size(), master);
    static const wchar_t* const kLines[3] = {L"PLAYTIME", L"RESTTIME", L"LEBEN"};
    // Indices 0 and 1 are times and index 2 is lives. A tally shorter than three entries shows
    // only the lines it has.
    for (int i = 0; i < 3 && i < static_cast<int>(tally.size()); ++i)
        showTallyLine(gui.getWindow(prefix + kLines[i]), tally[i], i < lit, i < 2);
    // The caller goes on with its own lines from index 3 and compares them against this same
    // count.
    return lit;
}

} // namespace

// ---------------------------------------------------------------- profiles

void ThreeMatchGame::rebuildProfileList()
{
    // Drops the references held for the old buttons before the panel lets go of its children, so
    // no stale pointer stays in the list.
    Ulvo::releaseAndClear(m_profileButtons);
    Ulvo::GUIWindow* panel = m_gui->getWindow(L"P_ProfilePanel");
    if (!panel)
        return;
    // Emptied first; the loop below adds a fresh button for each profile in the manager's order.
    panel->removeAllChildren();
    // Together with each button's TOP layout parameter, this stacks the buttons one under the
    // other.
    panel->getOptions().layoutManager = L"DEFAULT";
    auto* vorlage = dynamic_cast<Ulvo::GUIButton*>(m_gui->getVorlage(L"P_ProfilNameVorlage"));
    for (int i = 0; i < m_profiles->getProfileCount(); ++i) {
        Profil* profil = m_profiles->getProfile(i);
        // A copy of the template when there is one, otherwise a bare button under a plain name.
        // Either way it is renamed below to carry the index.
        auto* button = vorlage ? new Ulvo::GUIButton(*vorlage) : new Ulvo::GUIButton(L"P_Profil");
        button->rename(L"P_Profil" + std::to_wstring(i));
        setLabelText(button->getLabel(), profil->getName());
        // The list is rebuilt whenever the profiles change, so the place names the profile.
        button->setUserData(static_cast<uint32_t>(i));
        // Forces visibility and layout participation whatever the template says, so every copy
        // takes part in the panel's layout.
        Ulvo::GUIOptions& options = button->getOptions();
        options.visible = true;
        options.layoutParam = L"TOP";
        options.usableForLayoutManager = true;
        button->takeCurrentState();
        // Every button is created fresh here, and clicks go to onProfileButtonClicked, which
        // checks that the button is in m_profileButtons.
        button->clicked.connect(this, &ThreeMatchGame::onProfileButtonClicked);
        m_profileButtons.push_back(button); // the new button's reference
        panel->addChild(button, false, true);
    }
    // Marks the active profile's entry now that all its buttons exist.
    showProfileFonts(m_profiles->getActiveProfile());
    // Runs once after every child is added, so the layout is worked out over the whole list at
    // once.
    panel->updateClientRect();
}

void ThreeMatchGame::onProfileButtonClicked(Ulvo::GUIWindow& button)
{
    // Only buttons of the current list count, since their user data indexes the profile list as it
    // stood at the last rebuild.
    if (std::find(m_profileButtons.begin(), m_profileButtons.end(), &button) == m_profileButtons.end())
        return;
    // getProfile is asked with the stored index; when it returns null, nothing is selected.
    if (Profil* profil = m_profiles->getProfile(static_cast<int>(button.getUserData())))
        m_profiles->selectProfile(profil);
}

// A null argument means the active profile, which itself may be null.
Profil* ThreeMatchGame::getProfileOrActive(Profil* profil) const
{
    return profil ? profil : m_profiles->getActiveProfile();
}

void ThreeMatchGame::onProfileNameKey(Ulvo::KeyState& keys, const unsigned char& key)
{
    // Either shift key counts. The right Alt key (DIK_RMENU) is passed as AltGr, so layouts that
    // need it for a character get it.
    const bool shift = keys.isKeyDown(DIK_LSHIFT, true) || keys.isKeyDown(DIK_RSHIFT, true);
    // Raw keys go through the same path as typed characters, so both follow one set of rules.
    onProfileNameText(keys, Ulvo::TypedKey{key, shift, false, keys.isKeyDown(DIK_RMENU, true)});
}

void ThreeMatchGame::onProfileNameText(Ulvo::KeyState&, const Ulvo::TypedKey& typed)
{
    // Only while a name is being entered. At other times the keyboard signal reaches this slot
    // without effect.
    if (!m_nameEntry)
        return;
    // A help text over the name screen takes the keys: the name field behind it is not edited.
    const Ulvo::GUIMenu* current = m_menus ? m_menus->getActiveMenu() : nullptr;
    if (current && current->getName() == L"THREEMATCH_HELP_MENU")
        return;
    Ulvo::GUILabel* label = findLabel(*m_gui, L"NP_ProfilNameLabel");
    const Ulvo::TastaturLayout* layout = m_layouts->getActiveLayout();
    // Without the label or an active layout there is nothing to edit and no way to turn a key into
    // a character.
    if (!label || !layout)
        return;
    // A letter typed without a key of its own (key 0) counts as the key that types it.
    const bool keyless = typed.key == 0;
    // A keyless event with character 0 carries nothing to type.
    if (keyless && !typed.character)
        return;
    // A typed character is classed by the layout manager across layouts; a real key is classed by
    // the active layout.
    const int type = keyless ? m_layouts->typeOfCharacter(typed.character) : layout->getKeyType(typed.key);
    // Only letters, digits, special characters and backspace edit the name. Anything else, such as
    // arrows or function keys, is ignored.
    if (type != Ulvo::KT_LETTER && type != Ulvo::KT_NUMBER && type != Ulvo::KT_SONDER && type != Ulvo::KT_BACKSPACE)
        return;
    // The first accepted key after the name was proposed starts from an empty text, so the
    // proposed name is replaced rather than appended to.
    std::wstring text = m_replaceName ? std::wstring() : label->getText();
    wchar_t character = keyless ? typed.character : 0;
    // Backspace needs no character. Other keys take theirs from the layout with shift and AltGr
    // applied.
    if (!keyless && type != Ulvo::KT_BACKSPACE)
        layout->getCharacter(typed.key, character, typed.shift, typed.altGr);
    // Another character a name does not take leaves the proposed name as it was.
    if (!editName(text, type, character) && type == Ulvo::KT_SONDER)
        return;
    // A letter or digit that editName refuses still gets here. It ends the replace mode and writes
    // the text back, even if it is unchanged.
    m_replaceName = false;
    label->setText(text);
    // The profile being created is renamed on every keystroke, so it always holds what the label
    // shows.
    if (m_newProfile)
        m_newProfile->rename(text);
}

// ---------------------------------------------------------------- option controls

void ThreeMatchGame::onUseZornChecked(Ulvo::GUICheckboxButton& box)
{
    // Only the new-profile screen's box changes anything, and only while a new profile exists.
    if (box.getName() == L"NP_UseZorn" && m_newProfile)
        m_newProfile->setUseZorn(box.isChecked());
}

void ThreeMatchGame::setDifficultyFrom(Ulvo::GUICheckboxButton& box, int schwierigkeit)
{
    // Indexed by difficulty 0, 1 and 2 (easy, medium, hard), matching the three slots below.
    static const wchar_t* const kBoxes[3] = {L"O_LeichtCB", L"O_MittelCB", L"O_SchwerCB"};
    // Unchecking returns here. The loop at the end unchecks the other two boxes, which re-enters
    // this method, and this check keeps those calls from changing the difficulty again.
    if (m_suppressOptionSlots || box.getName() != kBoxes[schwierigkeit] || !box.isChecked())
        return;
    Profil* active = m_profiles->getActiveProfile();
    // Taken before any change, only for the log line below.
    const int livesBefore = active ? active->getLeben() : 0;
    if (active && active == m_optionsProfile) {
        // Back to the profile as the options found it, then the new choice from there.
        active->setSchwierigkeit(m_optionsSchwierigkeit);
        active->setLeben(m_optionsLeben);
    }
    // The global setter changes the active profile's difficulty and lives, as the log and
    // showDifficultyLives read them back from the profile afterwards.
    m_globals->setSchwierigkeit(schwierigkeit);
    if (active)
        // The lives a player sees change are worth a line (from -LOG_MISC 100 on).
        Ulvo::mainLogger().log(100, Ulvo::LOG_TYPE_INFO, L"ThreeMatch: Schwierigkeit ", std::to_wstring(schwierigkeit),
                               L", Leben ", std::to_wstring(livesBefore), L" -> ", std::to_wstring(active->getLeben()),
                               L"\n");
    // Shown after the change so that the lives text compares the new state with the one the
    // options screen opened with.
    showDifficultyLives();
    // A box that is already unchecked, or missing, is left alone.
    for (int i = 0; i < 3; ++i) {
        Ulvo::GUICheckboxButton* other = i != schwierigkeit ? findCheckbox(*m_gui, kBoxes[i]) : nullptr;
        if (other)
            other->setChecked(false);
    }
}

void ThreeMatchGame::showDifficultyLives()
{
    // The text is only shown for the profile the options screen was opened with. For any other
    // profile, or none, it is emptied.
    Ulvo::GUILabel* label = findLabel(*m_gui, L"O_LebenText");
    const Profil* active = m_profiles->getActiveProfile();
    if (!label)
        return;
    if (!active || active != m_optionsProfile) {
        label->setText(L"");
        return;
    }
    Ulvo::TextManager* texts = m_engine->getTextManager();
    // Compared against m_optionsSchwierigkeit and m_optionsLeben, the state saved when the options
    // screen opened.
    const int chosen = active->getSchwierigkeit();
    const int now = active->getLeben();
    // Profil::mostLives gives the most lives the chosen difficulty allows.
    const int most = Profil::mostLives(chosen);
    std::wstring text;
    // Four cases, checked in order: back at the difficulty the screen opened with, a profile never
    // played, fewer lives than at opening (for example 5 before and 3 now gives most, 5, 3), or
    // otherwise lives kept.
    if (chosen == m_optionsSchwierigkeit)
        text = texts->formatText(texts->getText(L"O_LEBEN_STUFE"), now, most);
    else if (m_optionsUnplayed)
        text = texts->formatText(texts->getText(L"O_LEBEN_NEU"), now);
    else if (now < m_optionsLeben)
        text = texts->formatText(texts->getText(L"O_LEBEN_WENIGER"), most, m_optionsLeben, now);
    else
        text = texts->formatText(texts->getText(L"O_LEBEN_BLEIBEN"), now, most);
    label->setText(text);
}

void ThreeMatchGame::onEasyChecked(Ulvo::GUICheckboxButton& box)
{
    // 0 is the index of the easy box in setDifficultyFrom's table.
    setDifficultyFrom(box, 0);
}

void ThreeMatchGame::onMediumChecked(Ulvo::GUICheckboxButton& box)
{
    // 1 is the index of the medium box in setDifficultyFrom's table.
    setDifficultyFrom(box, 1);
}

void ThreeMatchGame::onHardChecked(Ulvo::GUICheckboxButton& box)
{
    // 2 is the index of the hard box in setDifficultyFrom's table.
    setDifficultyFrom(box, 2);
}

void ThreeMatchGame::onFullscreenChecked(Ulvo::GUICheckboxButton& box)
{
    // Only the choice is stored here; this slot does not switch the display mode.
    if (box.getName() == L"O_VollbildCB")
        m_chosenFullscreen = box.isChecked();
}

void ThreeMatchGame::onHelpChecked(Ulvo::GUICheckboxButton& box)
{
    // setChecked on the other help boxes fires this slot again. The flag makes those nested calls
    // return at once, and option updates that set boxes from code are ignored as well.
    if (m_inHelpChecked || m_suppressOptionSlots)
        return;
    m_inHelpChecked = true;
    // Read once at the start, so the nested setChecked calls below cannot change the value used.
    const bool on = box.isChecked();
    // A profile being created takes precedence over the active one, as in showHelp.
    if (Profil* profil = m_newProfile ? m_newProfile : m_profiles->getActiveProfile())
        profil->setShownHelp(on ? 0u : profil->getShownHelp() | kHelpOff);
    else // with no profile yet the game's own help follows the box, or it would go on showing
        m_helpMask = on ? 0u : m_helpMask | kHelpOff;
    // Keeps both help checkboxes in step. One of them may be the box that fired, and setting it to
    // its own state is harmless here.
    for (Ulvo::GUICheckboxButton* other : {m_helpCheckbox1, m_helpCheckbox2}) {
        if (other)
            other->setChecked(on);
    }
    m_inHelpChecked = false;
}

void ThreeMatchGame::onHiresChecked(Ulvo::GUICheckboxButton& box)
{
    // One box drives three settings: the global flag, forward rendering and post effects. Without
    // a render manager only the flag changes.
    m_globals->setHires(box.isChecked());
    if (m_renderManager) {
        m_renderManager->setForwardRenderingEnabled(box.isChecked());
        m_renderManager->setPostEffectsEnabled(box.isChecked());
    }
}

void ThreeMatchGame::onSoundVolume(Ulvo::GUISlider& slider, const float& value)
{
    // The slider's value is stored as it comes; only the shown number is truncated, so 49.9 shows
    // as 49.
    m_globals->setSoundVolume(value);
    if (Ulvo::GUILabel* label = slider.getLabel()) {
        // The text id is set again each time before the number, so the number always fills the
        // volume text's format.
        label->setTextId(L"SOUND_VOLUME");
        showNumber(label, static_cast<int>(value));
    }
}

void ThreeMatchGame::onMusicVolume(Ulvo::GUISlider& slider, const float& value)
{
    m_globals->setMusicVolume(value);
    if (Ulvo::GUILabel* label = slider.getLabel()) {
        label->setTextId(L"MUSIC_VOLUME");
        showNumber(label, static_cast<int>(value));
    }
}

void ThreeMatchGame::onResolutionSlider(Ulvo::GUISlider& slider, const float& value)
{
    // The slider runs over the modes offered, not over the device's whole list.
    Ulvo::DisplayModeList& modes = m_d3d->getDisplayModeList();
    // Maps a slider place to an index in the device's full mode list. For example, place 2 may
    // stand for device mode 7.
    const std::vector<int> offered = offeredDisplayModes(modes);
    const int place = static_cast<int>(value);
    // A place outside the offered list keeps the mode chosen before.
    if (place >= 0 && place < static_cast<int>(offered.size()))
        m_chosenMode = offered[static_cast<std::size_t>(place)];
    // The label changes only for a mode the device list holds; a negative or stale index leaves
    // the old text.
    if (m_chosenMode >= 0 && m_chosenMode < static_cast<int>(modes.size()))
        setLabelText(slider.getLabel(), Ulvo::D3DInterface::displayModeToString(&modes[m_chosenMode], L"\n"));
}

void ThreeMatchGame::showResolutionLabel()
{
    Ulvo::DisplayModeList& modes = m_d3d->getDisplayModeList();
    // With no valid chosen mode every label keeps its old text.
    if (m_chosenMode < 0 || m_chosenMode >= static_cast<int>(modes.size()))
        return;
    const std::wstring text = Ulvo::D3DInterface::displayModeToString(&modes[m_chosenMode], L"\n");
    std::vector<Ulvo::GUIWindow*> windows;
    // Several labels can share the user id. Each that is a GUILabel gets the same text; any other
    // kind is skipped by the null cast.
    m_gui->getWindowsByUserId(L"O_AufloesungAnzeigeLabel", windows);
    for (Ulvo::GUIWindow* window : windows)
        setLabelText(dynamic_cast<Ulvo::GUILabel*>(window), text);
}

void ThreeMatchGame::showUseSettingsMenu()
{
    // Opened when new display settings wait for the player to keep or drop them.
    showMenu(L"USE_SETTINGS_MENU");
}

void ThreeMatchGame::showAutoDegradeMenu()
{
    // Opened to tell the player that settings were lowered.
    showMenu(L"AUTO_DEGRADE_MENU");
}

void ThreeMatchGame::onSettingsConfirmed(const bool& kept)
{
    // Kept settings lead back to the main menu. Dropped ones first reset the chosen mode indices,
    // so the options screen shows the current mode again.
    if (kept) {
        showMenu(L"HAUPTMENU");
        return;
    }
    resetModeIndices();
    showMenu(L"OPTIONEN_MENU");
}

void ThreeMatchGame::onConfirmTimeLeft(const float& seconds)
{
    // The seconds fill the first format slot as given and the fourth as an int, truncated, so 9.7
    // gives 9 there.
    showFormatted(findLabel(*m_gui, L"US_LABEL"), seconds, 0.0, 0.0, static_cast<int>(seconds));
}

// ---------------------------------------------------------------- loading screen

bool ThreeMatchGame::updateLoadingProgress(float progress, bool redraw)
{
    // With no loading screen, loading goes on (true) without drawing.
    if (!m_loadingScreen)
        return true;
    // The bar is only updated if the loading screen has a progress bar of that kind under that
    // name.
    if (auto* bar = dynamic_cast<Ulvo::GUIProgressBar*>(m_loadingScreen->findWindow(L"LS_SplashProgress")))
        bar->setProgress(progress);
    bool result = true;
    MSG message;
    // Pumps the whole message queue so the window stays responsive during long loads.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT asks the engine to exit and makes this return false, but the loop still
        // dispatches the rest of the queue.
        if (message.message == WM_QUIT) {
            m_engine->exit(0);
            result = false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The bar is set every step, but drawn only as often as the eye can follow.
    if (redraw && ScreenRules::loadingPictureDue(progress, m_loadingDrawnProgress, GetTickCount() - m_loadingDrawnAt) &&
        m_d3d->TestCooperative()) {
        drawLoadingScreen();
        // The progress and time of this drawing are what the next loadingPictureDue call measures
        // against.
        m_loadingDrawnProgress = progress;
        m_loadingDrawnAt = GetTickCount();
    }
    return result;
}

void ThreeMatchGame::drawLoadingScreen()
{
    // Drawn outside the regular render loop, straight from the loading code.
    Ulvo::GUIWindow* splash = m_loadingScreen ? m_loadingScreen->findWindow(L"L_SplashScreen") : nullptr;
    IDirect3DDevice9* device = m_d3d->getDevice();
    Ulvo::D3DXSprite* sprite = m_gui->getSprite();
    if (!splash || !device || !sprite)
        return;
    // Made visible only for this one draw and hidden again at the end, so the GUI's own drawing
    // never shows the splash.
    splash->getOptions().visible = true;
    // Target and depth are cleared to a mid grey, so whatever the splash leaves open shows that
    // grey.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 128, 128, 128), 1.0f, 0);
    device->BeginScene();
    if (sprite->Begin(D3DXSPRITE_ALPHABLEND)) {
        RECT screen;
        m_d3d->getScreenRect(&screen);
        // The stencil state is reset before onDraw, since this draw does not go through the GUI
        // system's draw, which would otherwise start from a known state.
        Ulvo::GUIWindow::resetStencilState();
        // The splash is drawn into the whole screen rectangle.
        splash->onDraw(Ulvo::FloatRect(static_cast<float>(screen.left), static_cast<float>(screen.top),
                                       static_cast<float>(screen.right), static_cast<float>(screen.bottom)));
        sprite->End();
    }
    device->EndScene();
    // Presented at once, because the main render loop does not run while loading.
    device->Present(nullptr, nullptr, nullptr, nullptr);
    splash->getOptions().visible = false;
}

// ---------------------------------------------------------------- pictures

void ThreeMatchGame::pickMenuBackground()
{
    // The texture manager keeps every background it loaded; the window holds its own reference.
    const int number = crt_rand() % 20 + 1;
    // crt_rand() % 20 + 1 gives 1 to 20, so the file is one of bg1.png to bg20.png.
    m_menuBackground =
        m_d3d->getTextureManager()->getTexture2DFromFile(L"Data\\Backgrounds\\bg" + std::to_wstring(number) + L".png");
    // A failed load leaves m_menuBackground null and the landscape window with the picture it had.
    if (m_menuBackground)
        setPicture(m_gui->getWindow(L"THREEMATCH_HINTERGRUND"), m_menuBackground);
}

void ThreeMatchGame::onPreRender(Ulvo::ForwardRenderer&)
{
    // Set after the renderer bound its target (which resets the scissor), before it clears.
    IDirect3DDevice9* device = m_d3d->getDevice();
    // GetRenderTarget adds a reference, which is released at the end.
    IDirect3DSurface9* target = nullptr;
    // Nothing happens unless renderIngameTarget has stored a clip target for this manager render.
    if (!m_boardClipTarget || !device || FAILED(device->GetRenderTarget(0, &target)) || !target)
        return;
    // Only on the in-game target itself: drawn elsewhere, the picture passes through effects.
    if (target == m_boardClipTarget) {
        device->SetScissorRect(&m_boardScissor);
        device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
        // Tells renderIngameTarget that the scissor really was applied, so it checks the part
        // afterwards and turns the scissor off.
        m_boardClipped = true;
    }
    target->Release();
}

void ThreeMatchGame::onPostRender(Ulvo::ForwardRenderer&)
{
    // Marks this work in GPU profiling tools under the given name and colour.
    Ulvo::ScopedPerfEvent event(L"onPostRender", 0xFFFF0000);
    // While m_boardAfterFrame is set the board is not drawn here. renderIngameTarget clears the
    // flag and calls this method itself after the frame, over the finished picture.
    if (!m_board || m_boardAfterFrame)
        return;
    // Recording is on only when planBoardRedraw planned a partial redraw this frame.
    Ulvo::D3DXSprite* sprite = m_boardRecording ? gameSprite() : nullptr;
    // startDrawing and stopDrawing wrap the board's draw calls so BoardRedraw can compare them
    // against its plan.
    if (sprite)
        m_boardRedraw.startDrawing(*sprite);
    drawBoard();
    if (sprite)
        m_boardRedraw.stopDrawing(*sprite);
    // The bound of what the board drew this frame, in target pixels; false when it cannot be told.
    // boardLayIn and the next frame's clip both depend on it.
    m_boardBoundKnown =
        m_board->drawnBound(m_globals->getBoardViewOffset(), m_globals->getBoardViewScale(), m_boardBound);
}

void ThreeMatchGame::drawBoard()
{
    // The board first, then its overlay, both with the same view offset and scale, so the overlay
    // lines up with the stones.
    m_board->draw(m_globals->getBoardViewOffset(), m_globals->getBoardViewScale(), -1);
    m_board->drawOverlay(m_globals->getBoardViewOffset(), m_globals->getBoardViewScale(), -1);
}

RECT ThreeMatchGame::planBoardRedraw(IDirect3DDevice9* device, D3DCOLOR clear)
{
    // Recording goes through the game's sprite, and without one no partial redraw can be planned.
    Ulvo::D3DXSprite* sprite = gameSprite();
    // The points' text goes past the sprite's recording.
    if (!sprite || !m_board->getPopups().empty()) {
        // Forgetting makes BoardRedraw plan from scratch next time, and the whole clip is redrawn.
        m_boardRedraw.forget();
        return m_boardClip;
    }
    // Set before planning, so onPostRender records the real draw that follows.
    m_boardRecording = true;
    // The target, the part to draw in and the clear colour the part is filled with.
    const BoardRedraw::Frame frame{m_renderTarget->getTexture(), m_boardClip, clear};
    // plan runs the lambda as a dry run to learn this frame's draw calls and returns the rectangle
    // that needs drawing again, which becomes m_boardScissor.
    return m_boardRedraw.plan(*sprite, frame, [this, device] {
        // The dry run's own clear of the stencil reaches no pixel.
        ScopedScissor scissor(device);
        // A zero-sized scissor lets the dry run change no pixel, not even through drawBoard's own
        // stencil clear.
        scissor.clip(RECT{0, 0, 0, 0});
        drawBoard();
    });
}

bool ThreeMatchGame::boardPartHolds(bool tracked, bool held)
{
    // When recording was tracked, BoardRedraw's finish decides whether the part holds the picture;
    // otherwise the caller's check alone decides.
    if (tracked ? m_boardRedraw.finish(held) : held)
        return true;
    // A part that did not hold drops the recording, so the next frame starts from a whole redraw.
    m_boardRedraw.forget();
    return false;
}

bool ThreeMatchGame::sceneLoaded() const
{
    // Counts both the root's own nodes and its subtree's. An empty graph, or no graph at all,
    // means no scene.
    const Ulvo::SceneGraph* graph = m_renderManager ? m_renderManager->getSceneGraph() : nullptr;
    return graph && graph->getRoot().getOwnCount() + graph->getRoot().getSubtreeCount() > 0;
}

void ThreeMatchGame::renderIngameTarget(Ulvo::RenderToTexture&)
{
    IDirect3DDevice9* device = m_d3d->getDevice();
    // Last frame's bound flag is taken and cleared here. It is only set again once this frame's
    // board drawing reports its bound, so a frame that draws no board leaves it false.
    const bool partLaidIn = m_boardBoundKnown;
    m_boardBoundKnown = false;
    if (!device)
        return;
    const bool level = isLevelActive(L"THREEMATCH_INGAME_MENU");
    // Through the render manager only in a level, with the fine graphics on, and with a manager
    // present.
    const bool throughManager = level && m_globals->getHires() && m_renderManager;
    // The high-resolution level's picture comes whole from the render manager, whose forward
    // renderer clears the depth and stencil it draws with: nothing reads a clear of its own then.
    const bool hiresLevel = throughManager && m_renderManager->getForwardRenderer()->isEnabled();
    // Transparent black, depth 1 and stencil 0 over the whole target.
    auto clearAll = [device] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    };
    if (!level) {
        // The town draws no board, so any recording would be stale by the next level frame.
        m_boardRedraw.forget();
        clearAll();
        // The town: buildings and light shows, the in-game background fading over them.
        Ulvo::D3DXSprite* sprite = gameSprite();
        // Without a sprite, or when Begin fails, the town frame stays cleared to transparent.
        if (!sprite || !sprite->Begin(D3DXSPRITE_ALPHABLEND))
            return;
        // The landscape of the menus lies behind the town, which has no ground of its own.
        if (m_menuBackground)
            sprite->drawRegion(m_menuBackground, nullptr, kTargetRect, Ulvo::SDP_SCALE, Ulvo::SDP_SCALE, 0xFFFFFFFF);
        // Drawn in order: landscape, buildings, particles of the building layer, light shows, then
        // the fading in-game background on top.
        m_globals->getGebaeudeManager().render(0.0f, 0.0f, 1.0);
        m_globals->getPartikelManager().render(Gebaeude::kParticleLayer, 0xFFFFFFFF);
        m_globals->getLichterspiele().render(0.0f, 0.0f, 1.0);
        // Faded out entirely, the in-game background would leave every pixel as it was.
        Ulvo::Texture2D* background = m_backgrounds.empty() ? nullptr : m_backgrounds[0];
        if (background && alphaByte(m_exchangeFade.value) > 0)
            sprite->drawRegion(background, nullptr, kTargetRect, Ulvo::SDP_SCALE, Ulvo::SDP_SCALE,
                               D3DCOLOR_ARGB(alphaByte(m_exchangeFade.value), 255, 255, 255));
        sprite->End();
        return;
    }
    // While the picture is laid in by the board's part, the pixels outside it are never shown:
    // the frame is cleared and drawn within what the part reads (checked after drawing, and drawn
    // again whole should the part not hold this frame's picture).
    const int width = static_cast<int>(m_renderTarget->getWidth());
    const int height = static_cast<int>(m_renderTarget->getHeight());
    RECT bound{};
    // The part is used only when last frame's picture was laid in by the board's part, a board
    // exists, and either the forward renderer draws the level or no manager render is used.
    const bool clip = partLaidIn && m_board && (hiresLevel || !throughManager) &&
                      m_board->drawnBound(m_globals->getBoardViewOffset(), m_globals->getBoardViewScale(), bound);
    // sectionReach turns the board's bound into the part of the target to clear and draw. With no
    // clip it is empty.
    m_boardClip = clip ? ScreenRules::sectionReach(bound, width, height) : RECT{};
    // An empty part (left not less than right) means a full draw.
    const bool clipWanted = clip && m_boardClip.left < m_boardClip.right;
    m_boardClipped = false;
    // Within its part the board's picture is drawn again only where it changed.
    m_boardScissor = m_boardClip;
    m_boardRecording = false;
    if (clipWanted)
        m_boardScissor =
            planBoardRedraw(device, hiresLevel ? m_renderManager->getForwardRenderer()->getClearColorValue() : 0);
    else
        m_boardRedraw.forget();
    // Captured now, because m_boardRecording is reset before the part is checked.
    const bool tracked = m_boardRecording;
    if (throughManager) {
        // The board follows on the forward renderer's post-render signal, unless the frame lights
        // or tone-maps the forward image: the board then goes over the finished picture, as it is.
        m_boardAfterFrame = m_renderManager->lightsForwardImage();
        // The caller's scene is ended around the manager's render and begun again after it.
        device->EndScene();
        // A non-hires render through the manager does not clear the target, so it is cleared here.
        if (!hiresLevel)
            clearAll();
        // GetRenderTarget adds a reference. The stored pointer is what onPreRender compares
        // against, and it is released right after the render.
        if (clipWanted)
            device->GetRenderTarget(0, &m_boardClipTarget);
        m_renderManager->render(&m_camera);
        // Checked twice: first to judge the part, then once more at the end to tell the next frame
        // whether it may clip.
        auto boundHolds = [this] {
            // The board's bound holds the picture only when the forward renderer's transparent
            // clear and the board are all that reached it (no post effect, no scene, nothing drawn
            // over it).
            return m_boardBoundKnown && m_renderManager->lastFrameDrewForwardOnly() &&
                   m_renderManager->getForwardRenderer()->getClearColorValue() >> 24 == 0 && !sceneLoaded();
        };
        // Released before any second render, so onPreRender no longer finds a target and that
        // render runs unclipped.
        Ulvo::releaseAndNull(m_boardClipTarget);
        m_boardRecording = false;
        if (m_boardClipped) {
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
            // The part holds only if the board's bound lies within the clipped part and nothing
            // else reached the picture.
            const bool held = boundHolds() && ScreenRules::sectionWithin(m_boardBound, width, height, m_boardClip);
            if (!boardPartHolds(tracked, held)) {
                m_boardClipped = false;
                // Drawn again whole, unclipped, because the part did not hold this frame's
                // picture.
                m_renderManager->render(&m_camera);
            }
        } else {
            m_boardRedraw.forget();
        }
        device->BeginScene();
        // The board goes over the finished frame with the depth test off, as in render, and the
        // caller's depth setting is put back afterwards.
        if (m_boardAfterFrame) {
            m_boardAfterFrame = false;
            DWORD depthTest = D3DZB_TRUE;
            device->GetRenderState(D3DRS_ZENABLE, &depthTest);
            device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
            onPostRender(*m_renderManager->getForwardRenderer());
            device->SetRenderState(D3DRS_ZENABLE, depthTest);
        }
        // The next frame clips and lays in a part only if this one's bound holds.
        m_boardBoundKnown = boundHolds();
    } else if (m_renderManager) {
        // Without rendering through the manager the scissor is set here directly, and it clips the
        // clear as well as the board.
        if (clipWanted) {
            device->SetScissorRect(&m_boardScissor);
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
            m_boardClipped = true;
        }
        clearAll();
        // The board is drawn straight into the target through the same entry point the forward
        // renderer's signal uses.
        onPostRender(*m_renderManager->getForwardRenderer());
        m_boardRecording = false;
        if (m_boardClipped) {
            device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
            // Here only the board drew, so its bound lying within the part is enough.
            const bool held = m_boardBoundKnown && ScreenRules::sectionWithin(m_boardBound, width, height, m_boardClip);
            if (!boardPartHolds(tracked, held)) {
                m_boardClipped = false;
                // Cleared and drawn again whole, with the scissor already off.
                clearAll();
                onPostRender(*m_renderManager->getForwardRenderer());
            }
        }
    } else {
        // With no render manager the level's picture stays cleared.
        clearAll();
    }
}

bool ThreeMatchGame::boardLayIn(const Ulvo::GUIWindow& window, BoardLayIn& layIn) const
{
    // With no created target there is no picture, and the section test below has nothing to lay
    // in.
    Ulvo::Texture2D* picture = m_renderTarget && m_renderTarget->isCreated() ? m_renderTarget->getTexture() : nullptr;
    // Outside the board's part the picture is transparent and would leave every pixel as it is.
    const RECT whole = picture ? picture->getRect() : RECT{};
    const RECT destination = rounded(window.getScreenRect());
    // The section is used only when the board's bound is known and the texture's rect starts at
    // the origin. pictureSection then works out the source texels, the scaling and the screen
    // position.
    if (!m_boardBoundKnown || whole.left != 0 || whole.top != 0 ||
        !ScreenRules::pictureSection(m_boardBound, whole.right, whole.bottom, destination, layIn.source, layIn.scaling,
                                     layIn.at))
        return false;
    // The window's own alpha fades the picture as it would the whole window.
    layIn.colour = D3DCOLOR_ARGB(alphaByte(window.getAlpha()), 255, 255, 255);
    const float w = static_cast<float>(layIn.source.right - layIn.source.left) * layIn.scaling.x;
    const float h = static_cast<float>(layIn.source.bottom - layIn.source.top) * layIn.scaling.y;
    // The covered pixels are widened by one on each side beyond floor and ceil. Example: at.x
    // 100.3 and width 200 give left 99 and right ceil(300.3)+1 = 302.
    layIn.pixels =
        RECT{static_cast<LONG>(std::floor(layIn.at.x)) - 1, static_cast<LONG>(std::floor(layIn.at.y)) - 1,
             static_cast<LONG>(std::ceil(layIn.at.x + w)) + 1, static_cast<LONG>(std::ceil(layIn.at.y + h)) + 1};
    return true;
}

RECT ThreeMatchGame::wholePictureOf(const BoardLayIn& layIn, const RECT& whole)
{
    // The section's texels start at layIn.at; the picture's own corners lie that far out.
    const float left = layIn.at.x - static_cast<float>(layIn.source.left - whole.left) * layIn.scaling.x;
    const float top = layIn.at.y - static_cast<float>(layIn.source.top - whole.top) * layIn.scaling.y;
    // Each edge is rounded. With a whole width of 1024 at scaling 2 the right edge is 200 + 2048 =
    // 2248.
    return RECT{static_cast<LONG>(std::lround(left)), static_cast<LONG>(std::lround(top)),
                static_cast<LONG>(std::lround(left + static_cast<float>(whole.right - whole.left) * layIn.scaling.x)),
                static_cast<LONG>(std::lround(top + static_cast<float>(whole.bottom - whole.top) * layIn.scaling.y))};
}

// The editor picks through the picture's placement on screen. Without an engine or object manager
// nothing is set.
void ThreeMatchGame::showPictureAt(const RECT& rect)
{
    // The editor picks through the picture where it is shown.
    if (Ulvo::UlvoEngine* engine = Ulvo::UlvoEngine::getInstance())
        if (Ulvo::ObjektManager* objects = engine->getObjektManager())
            objects->setPictureRect(rect);
}

bool ThreeMatchGame::planBoardLayIn(std::vector<RECT>& alsoCopied)
{
    // Emptied first, so the caller only gets rectangles for this frame.
    alsoCopied.clear();
    BoardLayIn now;
    // The in-game window counts as shown only when it and every parent up the chain are visible.
    bool shown = m_ingameWindow != nullptr;
    for (const Ulvo::GUIWindow* w = m_ingameWindow; w && shown; w = w->getParent())
        shown = w->getOptions().visible;
    // The lay-in counts as the same only when last frame's held, it can be laid in again now, and
    // the covered pixels and colour are identical, compared bytewise.
    const bool same = shown && m_layInHolds && boardLayIn(*m_ingameWindow, now) &&
                      std::memcmp(&now.pixels, &m_layIn.pixels, sizeof(RECT)) == 0 && now.colour == m_layIn.colour;
    // A changed lay-in, or a board redrawn whole, is laid in whole. The caller then draws it over
    // the backdrop instead of in part.
    if (!same || !m_boardRedraw.partial()) {
        // Laid in whole over the backdrop: what the last lay-in left goes first.
        if (ScreenRules::holdsPixels(m_layIn.pixels))
            alsoCopied.push_back(m_layIn.pixels);
        return false;
    }
    // The screen's pixels whose filtering reads what the board drew again (two texels around it).
    const RECT& redrawn = m_boardScissor;
    if (ScreenRules::holdsPixels(redrawn)) {
        // Maps a texel to its screen position through the lay-in's scaling. Two texels of margin
        // cover filtering; one more pixel covers rounding. Example: at.x 100, scaling 1,
        // source.left 0 and redrawn.left 10 give floor(108) - 1 = 107.
        const auto x = [&now](LONG texel) {
            return now.at.x + static_cast<float>(texel - now.source.left) * now.scaling.x;
        };
        const auto y = [&now](LONG texel) {
            return now.at.y + static_cast<float>(texel - now.source.top) * now.scaling.y;
        };
        // Limited to the lay-in's pixels, so nothing outside the laid-in picture is copied back.
        const RECT r = ScreenRules::common(now.pixels, RECT{static_cast<LONG>(std::floor(x(redrawn.left - 2))) - 1,
                                                            static_cast<LONG>(std::floor(y(redrawn.top - 2))) - 1,
                                                            static_cast<LONG>(std::ceil(x(redrawn.right + 2))) + 1,
                                                            static_cast<LONG>(std::ceil(y(redrawn.bottom + 2))) + 1});
        if (ScreenRules::holdsPixels(r))
            alsoCopied.push_back(r);
    }
    // True: the picture is laid in only where copied back this frame.
    return true;
}

void ThreeMatchGame::drawIngamePicture(Ulvo::GUIWindow& window, const bool& inView)
{
    // Stored even when not in view, so other code can tell whether the picture was shown this
    // frame.
    m_ingamePictureInView = inView;
    Ulvo::D3DXSprite* sprite = m_gui->getSprite();
    // A picture that was never drawn into is not laid in.
    if (!inView || !sprite || !m_renderTarget || !m_renderTarget->isCreated())
        return;
    Ulvo::Texture2D* picture = m_renderTarget->getTexture();
    BoardLayIn layIn;
    const bool section = boardLayIn(window, layIn);
    // When only a section is drawn, the editor is still given where the whole picture would lie,
    // so picking maps over the full picture.
    showPictureAt(section ? wholePictureOf(layIn, picture->getRect()) : rounded(window.getScreenRect()));
    if (section) {
        const D3DXVECTOR2 centre(0.0f, 0.0f);
        IDirect3DDevice9* device = m_d3d->getDevice();
        ID3DXSprite* batch = *sprite->getD3DXSprite();
        // In part only when render planned it, the sprite is inside its batch, and this lay-in
        // matches the planned one exactly.
        const bool inPart = m_layInInPart && device && batch && sprite->isInBatch() &&
                            std::memcmp(&layIn.pixels, &m_layIn.pixels, sizeof(RECT)) == 0 &&
                            layIn.colour == m_layIn.colour;
        if (inPart) {
            // Only where the backdrop was copied back: elsewhere the last frame's pixels stand.
            ScopedScissor scissor(device);
            // Flushed first, so sprites already batched are drawn under the old scissor and not
            // cut by the new one.
            batch->Flush();
            for (const RECT& copied : m_levelBackdrop.copiedRects()) {
                // Each copied-back rectangle is limited to the lay-in's pixels and, if a scissor
                // was on, to that scissor.
                RECT r = ScreenRules::common(copied, layIn.pixels);
                if (scissor.wasOn())
                    r = ScreenRules::common(r, scissor.found());
                if (!ScreenRules::holdsPixels(r))
                    continue;
                scissor.clip(r);
                sprite->drawTexture2D(picture, &layIn.source, &layIn.scaling, &centre, 0.0f, &layIn.at, layIn.colour);
                // Flushed after each draw so it is drawn while its own scissor is set.
                batch->Flush();
            }
        } else {
            // Drawn whole over the backdrop.
            sprite->drawTexture2D(picture, &layIn.source, &layIn.scaling, &centre, 0.0f, &layIn.at, layIn.colour);
        }
        // Not reported as drawn over the level's backdrop: the next frame copies back and lays in
        // again only what changes (planBoardLayIn).
        m_layIn = layIn;
        // A lay-in planned in part but drawn whole went over pixels that were not copied back, so
        // it does not hold, and the next frame lays in whole.
        m_layInHolds = !m_layInInPart || inPart;
        // Lets render see that the lay-in was drawn; a frame without it clears m_layInHolds.
        m_layInDrawn = true;
        return;
    }
    // Without a section the whole target is scaled into the window's rectangle.
    const RECT destination = rounded(window.getScreenRect());
    const D3DCOLOR colour = D3DCOLOR_ARGB(alphaByte(window.getAlpha()), 255, 255, 255);
    sprite->drawRegion(picture, nullptr, destination, Ulvo::SDP_SCALE, Ulvo::SDP_SCALE, colour);
    // Reported one pixel wider on each side, so the backdrop copies back everything the filtered
    // edges touched.
    m_levelBackdrop.drawnOver(
        RECT{destination.left - 1, destination.top - 1, destination.right + 1, destination.bottom + 1});
}

void ThreeMatchGame::drawTooltipFrame(Ulvo::GUIWindow& window, bool&)
{
    // Both frames fade with the window's alpha.
    const double alpha = window.getAlpha();
    const Ulvo::FloatRect& rect = window.getScreenRect();
    // A black shadow at a quarter of the alpha, shifted five pixels, goes under the frame.
    m_globals->drawFrame(truncated(rect, 5.0f), 4, D3DCOLOR_ARGB(alphaByte(alpha * 0.25), 0, 0, 0), 0, 0, 0, 0, 0, 0);
    // Then the frame itself over the window's own rectangle, in a light colour and black.
    m_globals->drawFrame(truncated(rect), 4, D3DCOLOR_ARGB(alphaByte(alpha), 227, 227, 240),
                         D3DCOLOR_ARGB(alphaByte(alpha), 0, 0, 0), 0, 0, 0, 0, 0);
}

void ThreeMatchGame::fitHelpPage(Ulvo::GUIWindow& window)
{
    // Only labels are fitted. The flag stops a nested call while this one changes sizes and
    // updates client rectangles.
    auto* label = dynamic_cast<Ulvo::GUILabel*>(&window);
    if (m_inFitHelpPage || !label)
        return;
    Ulvo::GUIWindow* parent = label->getParent();
    // A parent with no height yet (zero, negative or NaN, as the negated test catches) is not laid
    // out, so fitting now would measure against nothing.
    if (parent && !(parent->getScreenRect().bottom - parent->getScreenRect().top > 0.0f))
        return;
    m_inFitHelpPage = true;
    RECT text;
    // calcTextRect measures the text as it would be drawn at the label's width.
    label->calcTextRect(text);
    // The pages stand one below the other: each keeps a paragraph's gap below its text.
    constexpr float kParagraphGap = 12.0f;
    // Example: text 300 wide and 90 high gives a size of 300 by 102.
    label->getGUIRect().size = Ulvo::GUIRectPoint(0.0f, 0.0f, static_cast<float>(text.right - text.left),
                                                  static_cast<float>(text.bottom - text.top) + kParagraphGap);
    // The label first, then its parent, so the parent lays out with the new size.
    label->updateClientRect();
    if (parent)
        parent->updateClientRect();
    m_inFitHelpPage = false;
}

// ---------------------------------------------------------------- town screen

void ThreeMatchGame::refreshBuildingButtons()
{
    GebaeudeManager& buildings = m_globals->getGebaeudeManager();
    // Place i shows building i; getGebaeude returns null past the last one.
    for (std::size_t i = 0; i < m_buildingButtons.size(); ++i) {
        Gebaeude* building = buildings.getGebaeude(static_cast<int>(i), 0);
        // A place past the last building (the last row not full) shows nothing and sells nothing.
        if (Ulvo::GUIWindow* picture = i < m_buildingPictures.size() ? m_buildingPictures[i] : nullptr) {
            // A place with a building shows its picture; a place without hides it.
            picture->getOptions().visible = building != nullptr;
            picture->takeCurrentState();
        }
        if (!building) {
            if (Ulvo::GUIWindow* button = m_buildingButtons[i]) {
                // Hidden and disabled, so an empty place can be neither seen nor clicked.
                button->getOptions().visible = false;
                button->getOptions().enabled = false;
                button->takeCurrentState();
            }
            continue;
        }
        // canBuild decides whether the buy button is enabled.
        const bool available = building->canBuild();
        if (Ulvo::GUIWindow* icon = i < m_buildingPreviews.size() ? m_buildingPreviews[i] : nullptr) {
            icon->getDrawOptions().setNormalTexture(building->getVorschau());
            // Full alpha only for a building that can be built and is not built yet; others show
            // at half.
            icon->getDrawOptions().alpha = available && !building->isBuilt() ? 1.0 : 0.5;
            icon->takeCurrentState();
        }
        if (Ulvo::GUIWindow* button = m_buildingButtons[i]) {
            // A built building's button is hidden, and one that cannot be built is disabled.
            button->getOptions().visible = !building->isBuilt();
            button->getOptions().enabled = available;
            button->takeCurrentState();
        }
    }
}

void ThreeMatchGame::onBuildingMarked(Ulvo::GUIWindow& window)
{
    // The preview itself keeps the building it shows, so that it stays open under the mouse.
    if (&window != m_previewWindow) {
        m_buildingUnderPointer = -1;
        // Only in the town screen; elsewhere no building is under the pointer.
        if (isLevelActive(L"THREEMATCH_BAUEN_MENU")) {
            // Buttons are searched first, then previews. Pictures are not searched, as they are
            // not connected to this signal.
            for (const std::vector<Ulvo::GUIWindow*>* list : {&m_buildingButtons, &m_buildingPreviews}) {
                const auto at = std::find(list->begin(), list->end(), &window);
                if (at != list->end()) {
                    // The place in the list is the building's index for getGebaeude.
                    m_buildingUnderPointer = static_cast<int>(at - list->begin());
                    break;
                }
            }
        }
    }
    Gebaeude* building =
        m_buildingUnderPointer >= 0 ? m_globals->getGebaeudeManager().getGebaeude(m_buildingUnderPointer, 0) : nullptr;
    // The preview opens only for a building not yet built; anything else closes it.
    if (m_previewWindow)
        m_previewWindow->startAnimationGoal(building && !building->isBuilt() ? L"AN" : L"AUS", 1.0);
}

void ThreeMatchGame::onBuildingUnmarked(Ulvo::GUIWindow&)
{
    // Any unmark closes the preview. The next mark opens it again.
    if (m_previewWindow)
        m_previewWindow->startAnimationGoal(L"AUS", 1.0);
}

void ThreeMatchGame::onBuildingClicked(Ulvo::GUIWindow& window, const bool&)
{
    // Each of the three windows of a place leads to the same place index.
    for (const std::vector<Ulvo::GUIWindow*>* list : {&m_buildingPictures, &m_buildingPreviews, &m_buildingButtons}) {
        const auto at = std::find(list->begin(), list->end(), &window);
        if (at == list->end())
            continue;
        const std::size_t place = static_cast<std::size_t>(at - list->begin());
        Ulvo::GUIWindow* button = place < m_buildingButtons.size() ? m_buildingButtons[place] : nullptr;
        // A disabled buy button makes the error sound. The purchase itself is not done here.
        if (button && !button->isEnabledInHierarchy())
            playSound(L"BAUEN_ERROR");
        return;
    }
}

void ThreeMatchGame::showBuildingPreview(Ulvo::GUIWindow&, const bool& inView)
{
    Gebaeude* building =
        m_buildingUnderPointer >= 0 ? m_globals->getGebaeudeManager().getGebaeude(m_buildingUnderPointer, 0) : nullptr;
    // Filled only while shown and with a building under the pointer.
    if (!inView || !building)
        return;
    setLabelText(findLabel(*m_gui, L"THREEMATCH_VORSCHAU_DESC"), building->getBeschreibung());
    setLabelText(findLabel(*m_gui, L"THREEMATCH_VORSCHAU_NAME"), building->getName());
    setPicture(m_gui->getWindow(L"THREEMATCH_VORSCHAU_IMAGE"), building->getVorschauBig());
    RohstoffManager& rohstoffe = m_globals->getRohstoffManager();
    // Every class is set to 0 first, so a class the building does not cost shows 0 instead of the
    // last building's figure.
    for (Rohstoffklasse* klasse : rohstoffe.getKlassen())
        showNumber(findLabel(*m_gui, windowName(L"THREEMATCH_VORSCHAU_", klasse->getName())), 0);
    // Then each cost overwrites its own class's number. A cost without a class is skipped.
    for (const Gebaeude::Kosten& kosten : building->getKosten()) {
        if (kosten.klasse)
            showNumber(findLabel(*m_gui, windowName(L"THREEMATCH_VORSCHAU_", kosten.klasse->getName())), kosten.anzahl);
    }
    // The items the building brings: the stone types it unlocks.
    const std::vector<Gebaeude::Freischaltung>& items = building->getUnlocks();
    Ulvo::TextManager* texts = m_engine->getTextManager();
    // Item windows are numbered from 0 and walked until one is missing. Windows past the
    // building's unlocks are hidden.
    for (std::size_t i = 0;; ++i) {
        Ulvo::GUIWindow* item = m_gui->getWindow(windowName(L"THREEMATCH_VORSCHAU_ITEM_", static_cast<int>(i)));
        if (!item)
            break;
        const bool shown = i < items.size();
        item->getOptions().visible = shown;
        if (!shown)
            continue;
        const Rohstoff* stone = items[i].rohstoff;
        // The stone's name, else the class's name, else empty.
        const std::wstring name = stone ? stone->getName() : items[i].klasse ? items[i].klasse->getName() : L"";
        const std::wstring text = texts->getTextString(name);
        // A name with no entry in the text manager is shown as it stands.
        setLabelText(labelOf(item), text.empty() ? name : text);
        // A class unlock with no stone gets no icon.
        item->getDrawOptions().setNormalTexture(stone ? stone->getIcon() : nullptr);
    }
}

// ---------------------------------------------------------------- result tallies

void ThreeMatchGame::showWinTally(Ulvo::GUIWindow&, const bool& inView)
{
    // Lines are only filled while the tally is drawn.
    if (!inView)
        return;
    const int lit = showTallyHead(*m_gui, L"THREEMATCH_WIN_", m_winTally, m_tallyMaster.value);
    const std::vector<Rohstoffklasse*>& klassen = m_globals->getRohstoffManager().getKlassen();
    // Class lines start at index 3 after the three head lines. The bound on m_winTally protects
    // against a tally built for fewer classes.
    for (std::size_t i = 0; i < klassen.size() && i + 3 < m_winTally.size(); ++i) {
        Ulvo::GUIWindow* line = m_gui->getWindow(windowName(L"THREEMATCH_WIN_", klassen[i]->getName()));
        if (!line)
            continue;
        // Each class line is lit by the same count as the head lines.
        showTallyLine(line, m_winTally[i + 3], static_cast<int>(i + 3) < lit, false);
        Ulvo::Texture2D* icon = klassen[i]->getVorschauIngame();
        // The in-game picture, or failing that the town picture.
        line->getDrawOptions().setNormalTexture(icon ? icon : klassen[i]->getVorschauBauen());
    }
}

void ThreeMatchGame::showLoseTally(Ulvo::GUIWindow&, const bool& inView)
{
    // The lose tally has only the three head lines.
    if (inView)
        showTallyHead(*m_gui, L"THREEMATCH_LOSE_", m_loseTally, m_tallyMaster.value);
}

// ---------------------------------------------------------------- minigames and catastrophes

void ThreeMatchGame::onMinispielClosed(Minispiel& game)
{
    MinispielManager* minigames = MinispielManager::getInstance();
    // A game whose result was taken is still on screen while it fades out: a late click on its
    // cancel button must not take the build's result away.
    if (minigames->getActiveMinispiel() != &game)
        return;
    // Cleared before the town screen shows, so the finished game no longer counts as active.
    minigames->setActiveMinispiel(nullptr);
    showMenu(L"THREEMATCH_BAUEN_MENU");
}

void ThreeMatchGame::onMinispielFailed(Minispiel&)
{
    // The build is not settled here; only the error sound plays.
    playSound(L"BAUEN_ERROR");
}

void ThreeMatchGame::onMinispielResult(Minispiel&, const float& score)
{
    MinispielManager* minigames = MinispielManager::getInstance();
    // Read while the finished game is still the active one, before the manager is reset and moves
    // on.
    const bool skipped = minigames->wasSkipped();
    minigames->setActiveMinispiel(nullptr);
    minigames->showScreen(false);
    // The next minigame is chosen at once, so the following build gets a different one.
    minigames->nextMinispiel();
    // A skipped game settles as skipped, whatever the score.
    settleBuilding(score, skipped ? Settling::Skipped : Settling::Played);
}

void ThreeMatchGame::settleBuilding(float score, Settling how)
{
    // The building the minigame was played for is built once, at the cost the score leaves.
    Gebaeude* building = m_lastBuilding;
    // Taken and cleared, so a second result settles nothing: with a null building there is no
    // refresh, log line or light show.
    m_lastBuilding = nullptr;
    // Worked out even with no building, so the result label always has figures.
    const TownRules::Settlement settled = TownRules::settleBuilding(building, score, m_globals->getSchwierigkeit());
    // Buttons are refreshed because the building is now built and the resources changed.
    if (building) {
        refreshBuildingButtons();
        Ulvo::mainLogger().log(100, Ulvo::LOG_TYPE_INFO, L"ThreeMatch: Gebaeude gebaut (",
                               how == Settling::Played    ? L"Minispiel gespielt"
                               : how == Settling::Skipped ? L"Minispiel uebersprungen"
                                                          : L"ohne Minispiel",
                               L"): ", std::to_wstring(settled.paid), L" von ", std::to_wstring(settled.amount),
                               L" Rohstoffen, ", std::to_wstring(settled.savedPercent), L" % gespart\n");
    }
    if (Ulvo::GUILabel* label = findLabel(*m_gui, L"THREEMATCHAUSWERTUNG_MINISPIEL_LABEL")) {
        // Bought without a minigame, or with it skipped, there is no score to speak of: only what
        // it cost.
        label->setTextId(how == Settling::Played    ? L"THREEMATCHAUSWERTUNG_MINISPIEL_LABEL"
                         : how == Settling::Skipped ? L"THREEMATCHAUSWERTUNG_UEBERSPRUNGEN_TEXT"
                                                    : L"THREEMATCHAUSWERTUNG_GEBAUT_TEXT");
        // The time left says how well the game went, the saving what it was worth, as the whole
        // resources paid make it.
        const int percent = settled.savedPercent;
        // Played: the first value is how far the game got. Otherwise the paid amount fills that
        // slot as well.
        if (how == Settling::Played)
            showFormatted(label, settled.saving.reached, settled.paid, settled.amount, percent);
        else
            showFormatted(label, settled.paid, settled.paid, settled.amount, percent);
    }

    LichterspielManager& lights = m_globals->getLichterspiele();
    // Any running light show stops, so only the win show runs over the result screen.
    lights.stop();
    if (building) {
        Lichterspiel* show = lights.find(L"THREEMATCH_MINI_WIN");
        // The win show takes the building's large picture when there is one.
        if (show && building->getVorschauBig())
            show->setBild(building->getVorschauBig());
        lights.start(L"THREEMATCH_MINI_WIN");
    }
    showMenu(L"THREEMATCHAUSWERTUNG_MINISPIEL_MENU");
}

void ThreeMatchGame::showKatastrophe()
{
    // The sound plays even when there is no catastrophe to show.
    playSound(L"Zorn_Sound");
    // Without a catastrophe in the data there is no picture or text to show.
    if (m_katastrophen.empty()) {
        // -1 marks that no catastrophe screen was filled.
        m_shownKatastrophe = -1;
        return;
    }
    // Each catastrophe in the list is equally likely, up to crt_rand's spread.
    m_shownKatastrophe = crt_rand() % static_cast<int>(m_katastrophen.size());
    showCatastropheScreen(m_shownKatastrophe);
}

void ThreeMatchGame::showCatastropheScreen(int index)
{
    // The index must lie within m_katastrophen; showKatastrophe passes only such.
    const Katastrophe& katastrophe = m_katastrophen[static_cast<std::size_t>(index)];
    setPicture(m_gui->getWindow(L"THREEMATCH_KATASTROPHE_BILD"), katastrophe.getTexture());
    Ulvo::GUILabel* text = findLabel(*m_gui, L"THREEMATCH_KATASTROPHE_TEXT");
    setLabelTextId(text, katastrophe.getTextId());
    // The losses fill the number in the catastrophe's text.
    showNumber(text, m_townRules.getCatastropheLosses());
}

void ThreeMatchGame::onRohstoffVorstellung(Rohstoff& stone)
{
    Profil* active = m_profiles->getActiveProfile();
    // Profiles that turned help off also skip stone introductions.
    if (active && (active->getShownHelp() & kHelpOff))
        return;
    // The introduction's text and the stone's icon are filled before the menu opens.
    setLabelTextId(findLabel(*m_gui, L"THREEMATCH_VORSTELLUNG_TEXT"), stone.getVorstellungTextId());
    setPicture(m_gui->getWindow(L"THREEMATCH_VORSTELLUNG_BILD"), stone.getIcon());
    showMenu(L"THREEMATCH_VORSTELLUNG_MENU");
}

// ---------------------------------------------------------------- help

bool ThreeMatchGame::showHelp(uint32_t bit)
{
    // A profile being created takes precedence, then the active one. With neither, the game's own
    // mask is used.
    Profil* owner = m_newProfile ? m_newProfile : m_profiles->getActiveProfile();
    uint32_t mask = owner ? owner->getShownHelp() : m_helpMask;
    // Returns false without showing when help is off or this bit was shown before.
    if ((mask & kHelpOff) || (mask & bit))
        return false;
    // Marked before showing, so a second call for the same situation returns false.
    mask |= bit;
    if (owner)
        owner->setShownHelp(mask);
    else
        m_helpMask = mask;
    // A profile screen's hint counts as read for the game, also when the profile it was shown
    // to is dropped.
    m_helpMask |= bit & kProfileScreenHelp;

    const wchar_t* id = nullptr;
    for (const HelpEntry& entry : kHelp) {
        if (entry.bit == bit)
            id = entry.id;
    }
    // Text and picture are set even when the menu waits for the introduction.
    Ulvo::GUILabel* text = findLabel(*m_gui, L"THREEMATCH_HELP_TEXT");
    if (id)
        setLabelTextId(text, id);
    else
        setLabelText(text, L"");
    // The help picture's texture has the same id as the text. With no id the picture is cleared.
    setPicture(m_gui->getWindow(L"THREEMATCH_HELP_BILD"), id ? m_d3d->getTextureManager()->getTexture2D(id) : nullptr);

    const Ulvo::GUIMenu* current = m_menus->getActiveMenu();
    // An introduction being shown, as a level or as the active menu, postpones the help.
    const bool introduction = isLevelActive(L"THREEMATCH_VORSTELLUNG_MENU") ||
                              (current && current->getName() == L"THREEMATCH_VORSTELLUNG_MENU");
    if (introduction) {
        // Shown when the introduction closes.
        m_helpWaiting = true;
        return true;
    }
    // Shown over the current screen and brought to the front.
    showMenu(L"THREEMATCH_HELP_MENU", false);
    if (Ulvo::GUIWindow* window = m_gui->getWindow(L"THREEMATCH_HELP_MENU"))
        window->bringToFront();
    // Cleared because the help is now shown.
    m_helpWaiting = false;
    return true;
}

void ThreeMatchGame::onBonusUsed(Bonus* bonus)
{
    // The first matching kind wins. A null bonus, or one of no listed kind, shows nothing.
    for (const BonusHelp& entry : kBonusHelp) {
        if (entry.is(bonus)) {
            showHelp(entry.bit);
            return;
        }
    }
}

// ---------------------------------------------------------------- window focus

void ThreeMatchGame::onActivate(const bool& active)
{
    Ulvo::PerfTimer* clock = m_engine->getPerfTimer();
    if (active) {
        // Focus back lifts only this slot's pause. A pause screen shown on losing focus stays
        // open.
        clock->setPause(kFocusPause, false);
        return;
    }
    Ulvo::GUIMenu* ingame = m_menus ? m_menus->getMenu(L"THREEMATCH_INGAME_MENU") : nullptr;
    Ulvo::GUIMenu* pause = m_menus ? m_menus->getMenu(L"THREEMATCH_INGAME_PAUSE_MENU") : nullptr;
    // A running level, with its pause menu present, swaps to that menu instead of pausing the
    // clock here.
    if (ingame && ingame->isActive() && pause) {
        // A running level goes to its pause screen, which stops the game clock itself.
        ingame->hide(1.0, true);
        pause->show(1.0, true, false);
        return;
    }
    // Otherwise the game clock is paused under the focus slot until focus comes back.
    clock->setPause(kFocusPause, true);
}

} // namespace ThreeMatch
