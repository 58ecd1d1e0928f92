// The sound system on the shipped data: start-up with and without an audio
// output, loading the sound configuration, muting while the window is
// inactive, and the life of played cues (stop reports, 3D refresh, the
// engine cues of released handles).
#include "devices/sound/PlayingSoundCue.h"
#include "devices/sound/SoundVariable.h"
#include "devices/sound/Soundbank.h"
#include "devices/sound/Wavebank.h"
#include "engine/UlvoEngine.h"

#include "SoundTestSupport.h"
#include "support/LogCapture.h"

#include <platform_test.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Ulvo;
using SoundTesting::pump;

namespace {

// Counts a cue's stopped signals and the thread they ran on.
class StopProbe : public sigslot::has_slots<sigslot::single_threaded> {
public:
    // Counts each stopped signal and keeps the id of the thread that sent the latest one, so tests
    // can check the count and compare the thread with the test's main thread.
    void onStopped(PlayingSoundCue&)
    {
        ++count;
        thread = std::this_thread::get_id();
    }
    int count = 0;
    std::thread::id thread;
};

// Builds an engine stop report by hand: zeroed so every other field is empty, typed as a cue stop
// and pointing at the cue's engine cue (null for a null cue). Passing it to
// SoundInterface::onNotification imitates the engine, including repeated reports and reports the
// engine would not send.
XACT_NOTIFICATION cueStop(PlayingSoundCue* cue)
{
    XACT_NOTIFICATION note;
    std::memset(&note, 0, sizeof(note));
    note.type = XACTNOTIFICATIONTYPE_CUESTOP;
    note.cue.pCue = cue ? cue->getCue() : nullptr;
    return note;
}

// Loads XML from inline markup rather than a file path, with 1 where the file loads pass 0. A
// parse failure is recorded as a non-fatal test failure and the empty root is still returned, so
// the test goes on.
XMLNode parse(const std::wstring& text)
{
    XMLNode root;
    EXPECT_TRUE(XMLNode::load(&root, text, 1));
    return root;
}

// Reads the variable straight from the XACT engine, not from the GlobalSoundVariable wrapper, so
// tests can check that a change reached the engine. Without an engine it returns -1, which no test
// expects.
float engineValue(SoundInterface* sound, const char* name)
{
    IXACT3Engine* engine = sound->getXACT3Engine();
    XACTVARIABLEVALUE value = -1.0f;
    if (engine)
        engine->GetGlobalVariable(engine->GetGlobalVariableIndex(name), &value);
    return value;
}

// Returns 0 when there is no cue or no engine cue, so any test of a state flag then reads as not
// set.
DWORD cueState(PlayingSoundCue* cue)
{
    DWORD state = 0;
    if (cue && cue->getCue())
        cue->getCue()->GetState(&state);
    return state;
}

// The cue names the game plays from the effects bank; each must have an index in the shipped bank
// and must start.
const char* const kGameCues[] = {
    "klick_menu", "win",         "lose",          "richtig",   "falsch",     "spreng_blob",
    "platzen",    "donner",      "bomb",          "finish",    "punkte",     "pfeife",
    "rohstoffe",  "FUELL_ADDED", "FUELL_REMOVED", "ZORN_FULL", "Zorn_Sound", "BAUEN_ERROR",
};

class SoundInterfaceTest : public SoundTesting::SoundFixture {};

} // namespace

TEST_F(SoundInterfaceTest, DummyOutputStartsTheEngineWithEveryCueOfTheGame)
{
    ASSERT_TRUE(start());
    EXPECT_TRUE(sound->isAvailable());
    EXPECT_TRUE(sound->has3D());
    // The engine is already running, so a second init reports success without starting again.
    EXPECT_TRUE(sound->init(params.get())); // a second start is a no-op
    ASSERT_TRUE(loadShipped());

    Soundbank* effects = sound->getDefaultSoundbank();
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->getName(), L"Soundbank_Effects");
    ASSERT_NE(effects->getXACTSoundBank(), nullptr);
    for (const char* cue : kGameCues) {
        // Widening char by char works because every name in kGameCues is ASCII.
        const std::wstring name(cue, cue + std::strlen(cue));
        EXPECT_NE(effects->getCueIndex(name), XACTINDEX_INVALID) << cue;
    }
    EXPECT_EQ(effects->getCueIndex(L"nicht_da"), XACTINDEX_INVALID);
    // An unknown name gives no index, and playing it returns null rather than an empty cue.
    EXPECT_EQ(effects->play2DByName(L"nicht_da", true), nullptr);

    Soundbank* music = sound->getSoundbank(L"Soundbank_Music");
    ASSERT_NE(music, nullptr);
    EXPECT_NE(music->getCueIndex(L"MUSIK"), XACTINDEX_INVALID);
    ASSERT_NE(sound->getWavebank(L"Wavebank_Effects"), nullptr);
    EXPECT_NE(sound->getWavebank(L"Wavebank_Effects")->getXACTWaveBank(), nullptr);
    EXPECT_NE(sound->getWavebank(L"Wavebank_Music")->getXACTWaveBank(), nullptr);

    // Every cue really plays (its waves are found at play time).
    for (const char* cue : kGameCues) {
        PlayingSoundCue* played = effects->play2DByName(std::wstring(cue, cue + std::strlen(cue)), true);
        ASSERT_NE(played, nullptr) << cue;
        EXPECT_FALSE(played->isStopped());
        // Releasing a playing 2D cue drops the caller's only reference while its sound plays on.
        played->Release();
    }
    PlayingSoundCue* theme = music->play2DByName(L"MUSIK", true);
    ASSERT_NE(theme, nullptr);
    theme->Release();

    GlobalSoundVariable* volume = sound->getGlobalVariable(L"MusicVolume");
    ASSERT_NE(volume, nullptr);
    // 75 is the value set by the shipped sounds.snd; engineValue shows the engine received the
    // same value.
    EXPECT_FLOAT_EQ(volume->getValue(), 75.0f);
    EXPECT_FLOAT_EQ(engineValue(sound, "MusicVolume"), 75.0f);
    EXPECT_NE(sound->getGlobalVariable(L"SoundVolume"), nullptr);
    // The shipped configuration has two volume-off records; the mute test adds a third.
    EXPECT_EQ(sound->getVolumeOffRecords().size(), 2u);
    // About ten update steps, so the cues released above are handled before shutdown.
    pump(20);
}

TEST_F(SoundInterfaceTest, WithoutAnyAudioDeviceTheProgramRunsSilent)
{
    // An SDL driver that does not exist, so no audio device can open.
    setenv("SDL_AUDIODRIVER", "no_such_audio_driver", 1);
    // The start succeeds so the program goes on, but there is no engine.
    ASSERT_TRUE(prepare());
    {
        LogCapture logs; // its own working folder: the settings are read before
        ASSERT_TRUE(sound->init(params.get()));
        const std::string log = logs.text("SoundInterface.log");
        // The log states that the sound system is being ignored rather than failing the start.
        EXPECT_NE(log.find(" wird ignoriert!"), std::string::npos) << log;
        // The shipped settings are sound; only a missing device stopped the engine.
        EXPECT_EQ(log.find("Global sound settings"), std::string::npos) << log;
    }
    EXPECT_FALSE(sound->isAvailable());
    EXPECT_FALSE(sound->has3D());
    EXPECT_FALSE(SoundInterface::isEngineRunning());
    // The COM buffer from attachGlobalSettings is released even though no engine took it, and the
    // pointer is cleared.
    EXPECT_EQ(params->m_runtime_params.pGlobalSettingsBuffer, nullptr); // freed, not leaked

    // Loading still succeeds, but it creates no banks and no variables.
    ASSERT_TRUE(loadShipped());
    EXPECT_EQ(sound->getDefaultSoundbank(), nullptr);
    EXPECT_EQ(sound->getSoundbank(L"Soundbank_Music"), nullptr);
    EXPECT_EQ(sound->getGlobalVariable(L"MusicVolume"), nullptr);
    // Update and the activation signals must do nothing harmful when there is no engine.
    sound->update();
    UlvoEngine::getInstance()->onActivate.emit(false);
    UlvoEngine::getInstance()->onActivate.emit(true);

    // Starting with no parameters fails.
    EXPECT_FALSE(sound->init(nullptr));
}

TEST_F(SoundInterfaceTest, DuplicateNamesKeepTheFirstAndBrokenBanksPlayNothing)
{
    ASSERT_TRUE(start());
    // Holds two banks both named "Leer", one whose file is a wave bank, one with no FILE node, and
    // two variables named "V". The second "Leer" and the second "V" are the duplicates that must
    // be ignored.
    XMLNode root = parse(LR"(<SOUNDS DEFAULT_SOUNDBANK="Leer">
        <WAVE_BANK NAME="Wavebank_Effects"><FILE FILENAME="data\Sounds\effects.xwb"/></WAVE_BANK>
        <SOUND_BANK NAME="Leer"><FILE FILENAME="data\Sounds\fehlt.xsb"/></SOUND_BANK>
        <SOUND_BANK NAME="Leer" UPDATE_TICKS="7"><FILE FILENAME="data\Sounds\effects.xsb"/></SOUND_BANK>
        <SOUND_BANK NAME="Kaputt" UPDATE_TICKS="0"><FILE FILENAME="data\Sounds\effects.xwb"/></SOUND_BANK>
        <SOUND_BANK NAME="OhneDatei"/>
        <GLOBAL_VARIABLE NAME="V" VAR_NAME="SoundVolume" VAR_VALUE="12.5"/>
        <GLOBAL_VARIABLE NAME="V" VAR_NAME="MusicVolume" VAR_VALUE="99"/>
    </SOUNDS>)");
    sound->load(&root);

    // Three banks: the first "Leer", "Kaputt" and "OhneDatei". The later "Leer" node is dropped.
    ASSERT_EQ(sound->getSoundbanks().size(), 3u);
    Soundbank* empty = sound->getSoundbank(L"Leer");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(sound->getDefaultSoundbank(), empty);
    EXPECT_EQ(empty->getXACTSoundBank(), nullptr); // the first node, whose file is missing
    // The kept first "Leer" node gives no UPDATE_TICKS, so it gets 100; the 7 of the dropped
    // duplicate is never read.
    EXPECT_EQ(empty->getUpdateTicks(), 100u);
    EXPECT_EQ(sound->getSoundbank(L"Kaputt")->getXACTSoundBank(), nullptr); // not a sound bank
    // An explicit 0 is kept rather than replaced by the 100.
    EXPECT_EQ(sound->getSoundbank(L"Kaputt")->getUpdateTicks(), 0u);

    // None of the three banks has an engine sound bank, so every play returns null and no cue is
    // counted.
    for (Soundbank* bank : sound->getSoundbanks()) {
        EXPECT_EQ(bank->getCueIndex(L"klick_menu"), XACTINDEX_INVALID);
        EXPECT_EQ(bank->play2DByName(L"klick_menu", true), nullptr);
        EXPECT_EQ(bank->play2D(0, nullptr, true), nullptr);
        EXPECT_EQ(bank->play3D(0, D3DXVECTOR3(1.0f, 0.0f, 0.0f)), nullptr);
        EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    }

    GlobalSoundVariable* variable = sound->getGlobalVariable(L"V");
    ASSERT_NE(variable, nullptr);
    // The first "V" wins: it sets SoundVolume to 12.5, and the duplicate's 99 never reaches
    // MusicVolume.
    EXPECT_FLOAT_EQ(variable->getValue(), 12.5f);
    EXPECT_FLOAT_EQ(engineValue(sound, "SoundVolume"), 12.5f);
    EXPECT_NE(engineValue(sound, "MusicVolume"), 99.0f);
}

TEST_F(SoundInterfaceTest, DeactivationMutesTheVolumeOffVariablesUntilReactivation)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    // A record whose variable does not exist is skipped every time.
    XMLNode extra = parse(LR"(<SOUNDS><VOLUME_OFF_VARIABLE NAME="Gibtsnicht" VOLUME_OFF="3"/></SOUNDS>)");
    sound->load(&extra);
    // 2 shipped records plus the one for "Gibtsnicht" gives 3.
    ASSERT_EQ(sound->getVolumeOffRecords().size(), 3u);

    GlobalSoundVariable* music = sound->getGlobalVariable(L"MusicVolume");
    GlobalSoundVariable* effects = sound->getGlobalVariable(L"SoundVolume");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effects, nullptr);
    ASSERT_TRUE(SUCCEEDED(music->setValue(60.0f)));
    ASSERT_TRUE(SUCCEEDED(effects->setValue(40.0f)));

    sigslot::signal1<const bool&>& activation = UlvoEngine::getInstance()->onActivate;
    // Deactivation saves each existing variable's value and sets it to 0, both in the wrapper and
    // in the engine.
    activation.emit(false);
    EXPECT_FLOAT_EQ(music->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(effects->getValue(), 0.0f);
    EXPECT_FLOAT_EQ(engineValue(sound, "MusicVolume"), 0.0f);
    EXPECT_FLOAT_EQ(engineValue(sound, "SoundVolume"), 0.0f);

    // A second deactivation must not save the muted value.
    activation.emit(false);
    // The second deactivation left record 0 muted without saving over its 60; had it saved the 0,
    // reactivation below would restore 0. Record 2 is never muted because its variable does not
    // exist.
    EXPECT_TRUE(sound->getVolumeOffRecords()[0].muted);
    EXPECT_FALSE(sound->getVolumeOffRecords()[2].muted);

    // Reactivation restores the saved 60 and 40.
    activation.emit(true);
    EXPECT_FLOAT_EQ(music->getValue(), 60.0f);
    EXPECT_FLOAT_EQ(effects->getValue(), 40.0f);
    EXPECT_FLOAT_EQ(engineValue(sound, "MusicVolume"), 60.0f);
    EXPECT_FLOAT_EQ(engineValue(sound, "SoundVolume"), 40.0f);

    // Activating again changes nothing; a later change is what gets saved next.
    ASSERT_TRUE(SUCCEEDED(music->setValue(30.0f)));
    // The records are no longer muted, so this activation leaves the newly set 30 alone. The
    // deactivate and activate that follow save 30 and restore 30.
    activation.emit(true);
    EXPECT_FLOAT_EQ(music->getValue(), 30.0f);
    activation.emit(false);
    activation.emit(true);
    EXPECT_FLOAT_EQ(engineValue(sound, "MusicVolume"), 30.0f);
}

TEST_F(SoundInterfaceTest, PreparedCuePlaysOnlyWhenStarted)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);

    // false prepares the cue without starting it.
    PlayingSoundCue* cue = bank->play2DByName(L"pfeife", false);
    ASSERT_NE(cue, nullptr);
    // The name is built from the cue's number.
    EXPECT_EQ(cue->getName(), L"PlayingSoundCue_" + std::to_wstring(cue->getNumber()));
    // Only the caller holds this cue, since 2D cues are kept in no bank list.
    EXPECT_EQ(cue->getRefCount(), 1);
    EXPECT_TRUE(cue->isStopped());
    // A cue that was only prepared reports both stopped and start-failed.
    EXPECT_TRUE(cue->hasStartFailed());
    EXPECT_TRUE(cueState(cue) & XACT_STATE_PREPARED);
    pump(20);
    // Twenty milliseconds of updates do not start a prepared cue.
    EXPECT_FALSE(cueState(cue) & XACT_STATE_PLAYING);

    ASSERT_TRUE(cue->start());
    EXPECT_FALSE(cue->isStopped());
    EXPECT_FALSE(cue->hasStartFailed());
    EXPECT_TRUE(cueState(cue) & XACT_STATE_PLAYING);

    StopProbe probe;
    cue->stopped.connect(&probe, &StopProbe::onStopped);
    // The second stop on an already stopped cue does not emit stopped again, so the probe counts
    // 1.
    cue->stop();
    cue->stop();
    EXPECT_EQ(probe.count, 1);
    EXPECT_TRUE(cue->isStopped());
    // A 2D cue is in no list, so the engine's report changes nothing.
    XACT_NOTIFICATION note = cueStop(cue);
    SoundInterface::onNotification(&note);
    EXPECT_EQ(probe.count, 1);
    cue->Release();
}

TEST_F(SoundInterfaceTest, EachThreeDCueLeavesItsBankOnItsOwnStopReport)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);

    Playing3DSoundCue* first = bank->play3DByName(L"donner", D3DXVECTOR3(2.0f, 0.0f, 0.0f));
    Playing3DSoundCue* second = bank->play3DByName(L"donner", D3DXVECTOR3(-2.0f, 0.0f, 0.0f));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One reference is the caller's and one is held by the bank's list of playing 3D cues.
    EXPECT_EQ(first->getRefCount(), 2); // the caller's and the bank's
    EXPECT_EQ(bank->getPlayingCueCount(), 2u);
    EXPECT_EQ(bank->play3DByName(L"nicht_da", D3DXVECTOR3(0.0f, 0.0f, 0.0f)), nullptr);

    StopProbe one, two;
    first->stopped.connect(&one, &StopProbe::onStopped);
    second->stopped.connect(&two, &StopProbe::onStopped);

    // The engine ends the second cue: its report removes that entry only.
    ASSERT_TRUE(SUCCEEDED(second->getCue()->Stop(XACT_FLAG_CUE_STOP_IMMEDIATE)));
    // Waits up to about half a second for the engine's report to arrive through update.
    for (int i = 0; i < 100 && two.count == 0; ++i)
        pump(5);
    EXPECT_EQ(two.count, 1);
    EXPECT_EQ(one.count, 0);
    EXPECT_TRUE(second->isStopped());
    EXPECT_TRUE(second->hasStartFailed());
    EXPECT_FALSE(first->isStopped());
    EXPECT_EQ(bank->getPlayingCueCount(), 1u);
    // The bank dropped its reference when the report removed the entry, leaving only the caller's.
    EXPECT_EQ(second->getRefCount(), 1);
    XACT_NOTIFICATION note = cueStop(second);
    SoundInterface::onNotification(&note); // a repeated report finds nothing
    EXPECT_EQ(two.count, 1);

    // A stop report for a cue the engine still plays is not believed.
    note = cueStop(first);
    // The engine still plays the first cue, so this report is ignored: no signal, and the bank
    // keeps the entry.
    SoundInterface::onNotification(&note);
    EXPECT_EQ(one.count, 0);
    EXPECT_FALSE(first->isStopped());
    EXPECT_EQ(bank->getPlayingCueCount(), 1u);

    // stop() reports once; the engine's report at the end of the release only
    // drops the entry.
    first->stop();
    // stop() emits at once; the engine's report at the end of the release must not emit a second
    // time.
    EXPECT_EQ(one.count, 1);
    // Up to about one second for the engine's report to remove the entry.
    for (int i = 0; i < 200 && bank->getPlayingCueCount() > 0; ++i)
        pump(5);
    EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(first->getRefCount(), 1);
    first->Release();
    second->Release();
}

TEST_F(SoundInterfaceTest, EngineStopReportsRunTheReceiversOnTheMainThread)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);

    // A real cue to its end: the engine's report arrives through update.
    Playing3DSoundCue* click = bank->play3DByName(L"klick_menu", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    ASSERT_NE(click, nullptr);
    StopProbe real;
    click->stopped.connect(&real, &StopProbe::onStopped);
    // Lets the click end by itself, waiting up to about one second of updates for its report.
    for (int i = 0; i < 100 && real.count == 0; ++i)
        pump(10);
    EXPECT_EQ(real.count, 1);
    // The receiver ran on the thread that called update, here the test thread.
    EXPECT_EQ(real.thread, std::this_thread::get_id());
    EXPECT_TRUE(click->isStopped());
    EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    click->Release();

    // A report from another thread waits for the next update.
    Playing3DSoundCue* thunder = bank->play3DByName(L"donner", D3DXVECTOR3(0.0f, 0.0f, 1.0f));
    ASSERT_NE(thunder, nullptr);
    StopProbe probe;
    thunder->stopped.connect(&probe, &StopProbe::onStopped);
    ASSERT_TRUE(SUCCEEDED(thunder->getCue()->Stop(XACT_FLAG_CUE_STOP_IMMEDIATE)));
    XACT_NOTIFICATION note = cueStop(thunder);
    // A report from another thread is only queued: no signal, and the entry stays until the next
    // update.
    std::thread other([&note] { SoundInterface::onNotification(&note); });
    other.join();
    EXPECT_EQ(probe.count, 0);
    EXPECT_EQ(bank->getPlayingCueCount(), 1u);
    // This update, on the main thread, delivers the queued report.
    sound->update();
    EXPECT_EQ(probe.count, 1);
    EXPECT_EQ(probe.thread, std::this_thread::get_id());
    EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    thunder->Release();
}

TEST_F(SoundInterfaceTest, ThreeDCuesEndedWithoutAReportStillLeaveTheirBank)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);
    // Unregisters the persistent cue-stop notification for all cues, so the engine sends no report
    // and the bank must notice the ended cue by itself.
    XACT_NOTIFICATION_DESCRIPTION desc;
    std::memset(&desc, 0, sizeof(desc));
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    desc.cueIndex = XACTINDEX_INVALID;
    ASSERT_TRUE(SUCCEEDED(sound->getXACT3Engine()->UnRegisterNotification(&desc)));

    Playing3DSoundCue* click = bank->play3DByName(L"klick_menu", D3DXVECTOR3(1.0f, 0.0f, 0.0f));
    ASSERT_NE(click, nullptr);
    StopProbe probe;
    click->stopped.connect(&probe, &StopProbe::onStopped);
    // Released at once, so the bank's reference is the only one left.
    click->Release();
    for (int i = 0; i < 100 && bank->getPlayingCueCount() > 0; ++i)
        pump(10);
    EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    // The stopped signal still fires exactly once without any report.
    EXPECT_EQ(probe.count, 1);
    pump(20);
    EXPECT_EQ(bank->getRetiredCueCount(), 0u); // and its engine cue is gone
}

TEST_F(SoundInterfaceTest, ReleasedCuesEndOnlyAfterTheirSound)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    Soundbank* music = sound->getSoundbank(L"Soundbank_Music");
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(music, nullptr);

    // The game lets go of every 2D cue at once: the sound must go on, and its
    // engine cue must be destroyed afterwards rather than kept for good.
    for (int i = 0; i < 20; ++i) {
        PlayingSoundCue* cue = bank->play2DByName(L"klick_menu", true);
        ASSERT_NE(cue, nullptr);
        cue->Release();
    }
    PlayingSoundCue* prepared = bank->play2DByName(L"win", false);
    ASSERT_NE(prepared, nullptr);
    prepared->Release();
    // 20 clicks plus the prepared "win": released cues are kept as retired until their sound ends.
    EXPECT_EQ(bank->getRetiredCueCount(), 21u);
    PlayingSoundCue* theme = music->play2DByName(L"MUSIK", true);
    ASSERT_NE(theme, nullptr);
    // Kept so the state can be read after the release; it stays valid while the music bank still
    // holds the cue as retired.
    IXACT3Cue* themeCue = theme->getCue();
    theme->Release();

    // Up to about one second for every click and "win" to end and be destroyed.
    for (int i = 0; i < 100 && bank->getRetiredCueCount() > 0; ++i)
        pump(10);
    EXPECT_EQ(bank->getRetiredCueCount(), 0u);
    // The endless music loop still plays.
    EXPECT_EQ(music->getRetiredCueCount(), 1u);
    DWORD state = 0;
    ASSERT_TRUE(SUCCEEDED(themeCue->GetState(&state)));
    EXPECT_TRUE(state & XACT_STATE_PLAYING);
}

TEST_F(SoundInterfaceTest, MovedEmittersAreHeardAtTheNextRefresh)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    // A bank with UPDATE_TICKS 0, built from the music sound bank, whose 3D cues are refreshed on
    // every update.
    XMLNode fast = parse(LR"(<SOUNDS><SOUND_BANK NAME="Schnell" UPDATE_TICKS="0">
        <FILE FILENAME="data\Sounds\music.xsb"/></SOUND_BANK></SOUNDS>)");
    sound->load(&fast);
    Soundbank* bank = sound->getDefaultSoundbank();
    Soundbank* quick = sound->getSoundbank(L"Schnell");
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(quick, nullptr);

    // A virtual clock, so that when the default bank's refresh falls due is set by the test alone.
    PlatformUseVirtualClock(true);
    Playing3DSoundCue* cue = bank->play3DByName(L"donner", D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    Playing3DSoundCue* loop = quick->play3DByName(L"MUSIK", D3DXVECTOR3(3.0f, 0.0f, 0.0f));
    ASSERT_NE(cue, nullptr);
    ASSERT_NE(loop, nullptr);
    // The listener stands at the origin, so (3,0,0) gives a distance of 3 at play time.
    EXPECT_NEAR(cue->getDSPSettings().EmitterToListenerDistance, 3.0f, 1e-4f);

    sound->update(); // the first refresh is due at once
    cue->setPosition(D3DXVECTOR3(0.0f, 0.0f, 6.0f));
    loop->setPosition(D3DXVECTOR3(0.0f, 0.0f, 6.0f));
    sound->update();
    // The move to (0,0,6) is not heard yet: the default bank's next refresh is not due.
    EXPECT_NEAR(cue->getDSPSettings().EmitterToListenerDistance, 3.0f, 1e-4f);
    EXPECT_NEAR(loop->getDSPSettings().EmitterToListenerDistance, 6.0f, 1e-4f); // refreshed every update

    // At 99 000 the refresh is still not due; the next 1000 make it due and the distance becomes
    // 6.
    PlatformAdvanceVirtualClock(99 * 1000);
    sound->update();
    EXPECT_NEAR(cue->getDSPSettings().EmitterToListenerDistance, 3.0f, 1e-4f);
    PlatformAdvanceVirtualClock(1000);
    sound->update();
    EXPECT_NEAR(cue->getDSPSettings().EmitterToListenerDistance, 6.0f, 1e-4f);
    // Back to the real clock, so later tests are not held by it.
    PlatformUseVirtualClock(false);

    cue->stop();
    loop->stop();
    cue->Release();
    loop->Release();
}

TEST_F(SoundInterfaceTest, WithoutThreeDStateCuesPlayInTwoD)
{
    // Started without 3D: the engine runs, but has3D() is false.
    ASSERT_TRUE(start(false));
    EXPECT_TRUE(sound->isAvailable());
    EXPECT_FALSE(sound->has3D());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);
    Playing3DSoundCue* cue = bank->play3DByName(L"pfeife", D3DXVECTOR3(5.0f, 0.0f, 0.0f));
    ASSERT_NE(cue, nullptr);
    EXPECT_FALSE(cue->isStopped());
    // The cue plays as 2D, so the bank keeps no entry or reference for it.
    EXPECT_EQ(cue->getRefCount(), 1);
    EXPECT_EQ(bank->getPlayingCueCount(), 0u);
    sound->update();
    cue->Release();
}

TEST_F(SoundInterfaceTest, ShutdownEndsCuesThatAreStillHeld)
{
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    Soundbank* bank = sound->getDefaultSoundbank();
    ASSERT_NE(bank, nullptr);
    PlayingSoundCue* held = bank->play2DByName(L"donner", true);
    ASSERT_NE(held, nullptr);
    GlobalSoundVariable* volume = sound->getGlobalVariable(L"SoundVolume");
    ASSERT_NE(volume, nullptr);
    // The extra reference keeps the variable alive past shutdown.
    volume->AddRef();

    // Shutdown goes ahead while a cue and a variable are still held.
    sound->shutdown();
    EXPECT_FALSE(sound->isAvailable());
    EXPECT_EQ(sound->getDefaultSoundbank(), nullptr);
    // A holder that outlives the engine may still call and let go safely.
    EXPECT_FALSE(held->start());
    held->stop();
    held->Release();
    // After shutdown, setting a value fails with E_FAIL instead of reaching an engine.
    EXPECT_EQ(volume->setValue(1.0f), E_FAIL);
    volume->Release();

    // And the sound system starts again.
    ASSERT_TRUE(start());
    ASSERT_TRUE(loadShipped());
    EXPECT_NE(sound->getDefaultSoundbank(), nullptr);
}
