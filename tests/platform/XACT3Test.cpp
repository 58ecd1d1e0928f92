// The XACT3 engine on FAudio with SDL's dummy audio driver: banks written by xactbuild,
// cues by name, notifications on the DoWork thread, variables, 3D positioning, bad input.
#include <xact3.h>
#include <xact3d3.h>
#include <objbase.h>

#include "support/TestSupport.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <sys/wait.h>

namespace fs = std::filesystem;
using TestSupport::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// A 16-bit PCM sine as a WAV file.
Bytes sineWav(int channels, int rate, double seconds, double hz)
{
    // Frame count is rate times duration, truncated: short.wav gets 22050 × 0.08 = 1764 frames and
    // long.wav 44100 × 0.5 = 22050 frames.
    const uint32_t frames = static_cast<uint32_t>(rate * seconds);
    // Each frame holds one 16-bit sample per channel, so mono short.wav needs 1764 × 1 × 2 = 3528
    // bytes and stereo long.wav needs 22050 × 2 × 2 = 88200 bytes.
    const uint32_t dataBytes = frames * channels * 2;
    // The header is given the final data size up front because the loop below only appends samples
    // after it.
    Bytes b = TestSupport::wavHeader(1, static_cast<uint16_t>(channels), static_cast<uint32_t>(rate), 16, dataBytes);
    // Every channel of a frame gets the same sample. The amplitude of 12000 stays inside the int16
    // range, and the cast through int16_t to uint16_t keeps the two's-complement bit pattern for
    // negative values.
    for (uint32_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            TestSupport::putLE16(
                b, static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(2 * M_PI * hz * f / rate))));
    return b;
}

// Input for xactbuild. The tests depend on its details: cue order makes blip, tune and quiet
// indices 0, 1 and 2; SoundVolume's max of 2 is the clamp target; Locked is readonly at 3; Pan is
// a cue variable, not a global one. Music is never declared here, yet tune uses it, because Music
// exists as built-in category 2 even without settings.
const char* kDescription = R"(settings test.xgs
category Sounds
variable MusicVolume initial 1
variable SoundVolume initial 0.5 min 0 max 2
variable Locked initial 3 min 0 max 10 readonly
variable Pan cue initial 0 min -1 max 1
wavebank Waves waves.xwb
wave shortWave short.wav
wave longWave long.wav
soundbank Sounds sounds.xsb
cue blip shortWave category Sounds volumevar SoundVolume
cue tune longWave category Music loop forever volumevar MusicVolume
cue quiet shortWave volume -12 pitch 200
)";

// Builds the test banks once per test binary with the real tool.
struct BankFiles {
    // Empty vectors mean the build failed; SetUp checks the sounds vector for that.
    Bytes settings, waves, sounds;
};

const BankFiles& bankFiles()
{
    // A function-local static runs the lambda once, on first use, for the whole binary. A failed
    // build is cached as empty vectors too, so every later test fails in SetUp instead of retrying
    // the tool.
    static BankFiles files = [] {
        BankFiles f;
        // The temporary directory lives only inside the lambda, after the output has been read
        // into memory.
        TempDir dir;
        TestSupport::writeBytes(dir / "short.wav", sineWav(1, 22050, 0.08, 880));
        TestSupport::writeBytes(dir / "long.wav", sineWav(2, 44100, 0.5, 440));
        TestSupport::writeText(dir / "banks.txt", kDescription);
        // Each path is wrapped in single quotes so that spaces in the temporary or binary
        // directory survive the shell.
        std::string command = "'" + (TestSupport::binDir() / "xactbuild").string() + "' '" +
                              (dir / "banks.txt").string() + "' '" + (dir / "out").string() + "'";
        int status = std::system(command.c_str());
        // std::system returns a wait status: a tool killed by a signal, or one exiting non-zero,
        // both leave f empty.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return f;
        f.settings = TestSupport::readBytes(dir / "out" / "test.xgs");
        f.waves = TestSupport::readBytes(dir / "out" / "waves.xwb");
        f.sounds = TestSupport::readBytes(dir / "out" / "sounds.xsb");
        return f;
    }();
    return files;
}

// One entry per callback. It copies the fields a test compares and adds the calling thread, so a
// test can check where delivery happened.
struct Received {
    XACTNOTIFICATIONTYPE type;
    IXACT3Cue* cue;
    IXACT3SoundBank* bank;
    XACTINDEX cueIndex;
    void* context;
    std::thread::id thread;
};
// The callback is a plain function, so results go through a global. SetUp and the callback test
// clear it before each run. It is appended without locking and read on the thread that calls
// DoWork.
std::vector<Received> g_received;

void recordNotification(const XACT_NOTIFICATION* n)
{
    g_received.push_back(
        {n->type, n->cue.pCue, n->cue.pSoundBank, n->cue.cueIndex, n->pvContext, std::this_thread::get_id()});
}

class XACT3Test : public ::testing::Test {
protected:
    // Any ASSERT failing here ends the test before its body runs.
    void SetUp() override
    {
        g_received.clear();
        const BankFiles& files = bankFiles();
        ASSERT_FALSE(files.sounds.empty()) << "xactbuild did not build the test banks";
        // The engine reads the buffers in place; each test keeps its own copies.
        m_settings = files.settings;
        m_waves = files.waves;
        m_sounds = files.sounds;
        // The engine is created first and only then initialized, because Initialize is what reads
        // the settings buffer and stores the callback.
        ASSERT_EQ(XACT3CreateEngine(0, &m_engine), S_OK);
        XACT_RUNTIME_PARAMETERS params{};
        params.pGlobalSettingsBuffer = m_settings.data();
        params.globalSettingsBufferSize = static_cast<DWORD>(m_settings.size());
        params.fnNotificationCallback = recordNotification;
        ASSERT_EQ(m_engine->Initialize(&params), S_OK);
    }

    // Only the engine is torn down; tests destroy their own cues, and shutting the engine down is
    // what expires any remaining bank and cue handles.
    void TearDown() override
    {
        if (m_engine) {
            m_engine->ShutDown();
            m_engine->Release();
        }
    }

    // The wave bank goes first; a sound bank can exist without it, but its cues cannot be prepared
    // until it is loaded.
    void loadBanks()
    {
        ASSERT_EQ(
            m_engine->CreateInMemoryWaveBank(m_waves.data(), static_cast<DWORD>(m_waves.size()), 0, 0, &m_waveBank),
            S_OK);
        ASSERT_EQ(m_engine->CreateSoundBank(m_sounds.data(), static_cast<DWORD>(m_sounds.size()), 0, 0, &m_soundBank),
                  S_OK);
    }

    // PERSIST keeps the registration alive after the first report. XACTINDEX_INVALID with no sound
    // bank asks for every cue's stop, unlike the narrow registration in
    // NarrowRegistrationsOnlyReportTheirCue. The context comes back as pvContext.
    void registerCueStop(void* context = nullptr)
    {
        XACT_NOTIFICATION_DESCRIPTION desc{};
        desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
        desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
        desc.cueIndex = XACTINDEX_INVALID;
        desc.pvContext = context;
        ASSERT_EQ(m_engine->RegisterNotification(&desc), S_OK);
    }

    // Calls DoWork until `done` or about two seconds pass (stretched on a busy machine, where the
    // mixer's thread lags behind).
    template <class Done> bool pump(Done done)
    {
        // DoWork runs before each check, so queued notifications are delivered before done() looks
        // at g_received. The result is false if time runs out.
        return TestSupport::waitPatiently(std::chrono::seconds(2), [&] {
            m_engine->DoWork();
            return done();
        });
    }
    // Waits for the mixer to end the cue; the bound only catches a hang.
    static bool stops(IXACT3Cue* cue)
    {
        // No DoWork here, so a test can watch the cue stop while keeping its notification queued
        // and undelivered.
        return TestSupport::waitPatiently(std::chrono::seconds(10),
                                          [cue] { return (state(cue) & XACT_STATE_STOPPED) != 0; });
    }

    // If GetState fails, s stays 0, and the cue reads as having no state flags at all.
    static DWORD state(IXACT3Cue* cue)
    {
        DWORD s = 0;
        cue->GetState(&s);
        return s;
    }

    // These buffers back the engine and banks. Members are destroyed only after TearDown has shut
    // the engine down, so they outlive it.
    Bytes m_settings, m_waves, m_sounds;
    IXACT3Engine* m_engine = nullptr;
    IXACT3WaveBank* m_waveBank = nullptr;
    IXACT3SoundBank* m_soundBank = nullptr;
};

// Categories 0 to 3 exist, so 4 is the first index SetVolume refuses.
TEST_F(XACT3Test, EngineStartsOnTheDummyDriverWithTheSettingsCategories)
{
    WAVEFORMATEXTENSIBLE mix{};
    ASSERT_EQ(m_engine->GetFinalMixFormat(&mix), S_OK);
    EXPECT_GE(mix.Format.nChannels, 1);
    EXPECT_GT(mix.Format.nSamplesPerSec, 0u);

    EXPECT_EQ(m_engine->GetCategory("Global"), 0);
    EXPECT_EQ(m_engine->GetCategory("Default"), 1);
    EXPECT_EQ(m_engine->GetCategory("Music"), 2);
    EXPECT_EQ(m_engine->GetCategory("Sounds"), 3);
    EXPECT_EQ(m_engine->GetCategory("Nothing"), XACTCATEGORY_INVALID);
    EXPECT_EQ(m_engine->GetCategory(nullptr), XACTCATEGORY_INVALID);
    EXPECT_EQ(m_engine->SetVolume(3, 0.5f), S_OK);
    EXPECT_EQ(m_engine->SetVolume(4, 0.5f), XACTENGINE_E_INVALIDCATEGORY);
    EXPECT_EQ(m_engine->Pause(XACTCATEGORY_INVALID, TRUE), XACTENGINE_E_INVALIDCATEGORY);

    // A second Initialize is refused even when given empty parameters.
    XACT_RUNTIME_PARAMETERS again{};
    EXPECT_EQ(m_engine->Initialize(&again), XACTENGINE_E_ALREADYINITIALIZED);
}

TEST_F(XACT3Test, CuesAreFoundByNameAndPlayUntilTheyEnd)
{
    loadBanks();
    XACTINDEX count = 0;
    ASSERT_EQ(m_soundBank->GetNumCues(&count), S_OK);
    EXPECT_EQ(count, 3);
    // Indices follow the order of the cue lines in kDescription, and name lookup is
    // case-sensitive, as "Blip" shows.
    EXPECT_EQ(m_soundBank->GetCueIndex("blip"), 0);
    EXPECT_EQ(m_soundBank->GetCueIndex("tune"), 1);
    EXPECT_EQ(m_soundBank->GetCueIndex("quiet"), 2);
    EXPECT_EQ(m_soundBank->GetCueIndex("Blip"), XACTINDEX_INVALID);
    EXPECT_EQ(m_soundBank->GetCueIndex(nullptr), XACTINDEX_INVALID);
    XACTINDEX waves = 0;
    ASSERT_EQ(m_waveBank->GetNumWaves(&waves), S_OK);
    EXPECT_EQ(waves, 2);

    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Prepare(m_soundBank->GetCueIndex("blip"), 0, 0, &cue), S_OK);
    ASSERT_NE(cue, nullptr);
    EXPECT_TRUE(state(cue) & XACT_STATE_PREPARED);
    ASSERT_EQ(cue->Play(), S_OK);
    // blip plays short.wav, 1764 frames at 22050 Hz, which is 80 ms.
    EXPECT_TRUE(pump([&] { return (state(cue) & XACT_STATE_STOPPED) != 0; })) << "an 80 ms cue never ended";
    EXPECT_EQ(cue->Destroy(), S_OK);
}

TEST_F(XACT3Test, CueStopIsDeliveredFromDoWorkOnTheCallingThread)
{
    loadBanks();
    int context = 0;
    registerCueStop(&context);
    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Play(0, 0, 0, &cue), S_OK);
    ASSERT_NE(cue, nullptr);

    // The cue ends on the mixer's side; nothing arrives until DoWork runs.
    ASSERT_TRUE(stops(cue));
    // The cue has already stopped on the mixer's side; this pause leaves time for a notification
    // that is not tied to DoWork to show up and fail the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(g_received.empty());

    ASSERT_TRUE(pump([] { return !g_received.empty(); }));
    const Received& r = g_received.front();
    EXPECT_EQ(r.type, XACTNOTIFICATIONTYPE_CUESTOP);
    EXPECT_EQ(r.cue, cue);
    EXPECT_EQ(r.bank, m_soundBank);
    EXPECT_EQ(r.cueIndex, 0);
    EXPECT_EQ(r.context, &context);
    // The callback ran on this thread, inside DoWork, not on the mixer's thread.
    EXPECT_EQ(r.thread, std::this_thread::get_id());
    cue->Destroy();
}

TEST_F(XACT3Test, StoppingALoopingCueReportsItsStop)
{
    loadBanks();
    registerCueStop();
    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Play(m_soundBank->GetCueIndex("tune"), 0, 0, &cue), S_OK);
    // Looping forever: still playing after more than its 0.5 s length.
    pump([] { return false; }); // about two seconds
    EXPECT_TRUE(state(cue) & XACT_STATE_PLAYING);
    EXPECT_TRUE(g_received.empty());

    ASSERT_EQ(cue->Stop(XACT_FLAG_CUE_STOP_IMMEDIATE), S_OK);
    ASSERT_TRUE(pump([] { return !g_received.empty(); }));
    EXPECT_EQ(g_received.front().cue, cue);
    cue->Destroy();
}

TEST_F(XACT3Test, DestroyedCuesReportNothingAfterwards)
{
    loadBanks();
    registerCueStop();
    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Play(0, 0, 0, &cue), S_OK);
    ASSERT_TRUE(stops(cue));
    // As in the delivery test, this pause lets the stop reach the queue before Destroy.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Its stop is queued; after Destroy the pointer means nothing and must not be handed out.
    cue->Destroy();
    // A full pump period, so a stale stop would have had its chance to arrive.
    pump([] { return false; });
    EXPECT_TRUE(g_received.empty());
}

// The callback receives no engine, so it reaches DoWork through this global, set before
// Initialize.
IXACT3Engine* g_reentrantEngine = nullptr;

// What a cue's owner does when told it stopped: let the cue go, and keep the engine running.
void destroyOnStop(const XACT_NOTIFICATION* n)
{
    recordNotification(n);
    if (n->type == XACTNOTIFICATIONTYPE_CUESTOP && n->cue.pCue) {
        // Destroy and a nested DoWork both run while the outer DoWork is still delivering, which
        // is the re-entrancy under test.
        n->cue.pCue->Destroy();
        g_reentrantEngine->DoWork();
    }
}

// This test has its own engine because it needs a different callback from the fixture's. Its
// buffers are locals declared before the engine, so they live until after Release.
TEST(XACT3CallbackTest, ACallbackMayDestroyItsCueAndCallDoWork)
{
    g_received.clear();
    Bytes settings = bankFiles().settings, waves = bankFiles().waves, sounds = bankFiles().sounds;
    ASSERT_FALSE(sounds.empty());
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    g_reentrantEngine = engine;
    XACT_RUNTIME_PARAMETERS params{};
    params.pGlobalSettingsBuffer = settings.data();
    params.globalSettingsBufferSize = static_cast<DWORD>(settings.size());
    params.fnNotificationCallback = destroyOnStop;
    ASSERT_EQ(engine->Initialize(&params), S_OK);
    IXACT3WaveBank* waveBank = nullptr;
    IXACT3SoundBank* soundBank = nullptr;
    ASSERT_EQ(engine->CreateInMemoryWaveBank(waves.data(), static_cast<DWORD>(waves.size()), 0, 0, &waveBank), S_OK);
    ASSERT_EQ(engine->CreateSoundBank(sounds.data(), static_cast<DWORD>(sounds.size()), 0, 0, &soundBank), S_OK);
    XACT_NOTIFICATION_DESCRIPTION desc{};
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    desc.cueIndex = XACTINDEX_INVALID;
    ASSERT_EQ(engine->RegisterNotification(&desc), S_OK);
    // Three instances of cue 0 stop at nearly the same time, so several stops can be pending when
    // the nested DoWork runs.
    IXACT3Cue* cues[3] = {};
    for (IXACT3Cue*& cue : cues)
        ASSERT_EQ(soundBank->Play(0, 0, 0, &cue), S_OK);
    TestSupport::waitPatiently(std::chrono::seconds(2), [engine] {
        engine->DoWork();
        return g_received.size() >= 3;
    });
    // The wait's result is ignored; this count is the real check. A nested DoWork that redelivered
    // a stop would push the count past 3.
    ASSERT_EQ(g_received.size(), 3u);
    // Each cue must appear exactly once: none lost, none doubled.
    for (IXACT3Cue* cue : cues)
        EXPECT_EQ(
            std::count_if(g_received.begin(), g_received.end(), [cue](const Received& r) { return r.cue == cue; }), 1);
    engine->ShutDown();
    engine->Release();
}

TEST_F(XACT3Test, NarrowRegistrationsOnlyReportTheirCue)
{
    loadBanks();
    XACT_NOTIFICATION_DESCRIPTION desc{};
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    // Naming both the bank and cue index 2 limits the registration to quiet.
    desc.pSoundBank = m_soundBank;
    desc.cueIndex = m_soundBank->GetCueIndex("quiet");
    ASSERT_EQ(m_engine->RegisterNotification(&desc), S_OK);

    IXACT3Cue* blip = nullptr;
    IXACT3Cue* quiet = nullptr;
    ASSERT_EQ(m_soundBank->Play(0, 0, 0, &blip), S_OK);
    ASSERT_EQ(m_soundBank->Play(2, 0, 0, &quiet), S_OK);
    // This pump already delivers notifications, so the next pump may return at once; it only adds
    // time for a late report.
    ASSERT_TRUE(pump([&] { return (state(blip) & XACT_STATE_STOPPED) && (state(quiet) & XACT_STATE_STOPPED); }));
    pump([] { return !g_received.empty(); });
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0].cue, quiet);
    blip->Destroy();
    quiet->Destroy();
}

TEST_F(XACT3Test, GlobalVariablesAreReadWrittenAndClamped)
{
    XACTVARIABLEINDEX sound = m_engine->GetGlobalVariableIndex("SoundVolume");
    ASSERT_NE(sound, XACTVARIABLEINDEX_INVALID);
    XACTVARIABLEVALUE v = -1.0f;
    ASSERT_EQ(m_engine->GetGlobalVariable(sound, &v), S_OK);
    // Initial value 0.5 from kDescription. Then 1.25 lies inside [0, 2] and is kept, while 7 is
    // clamped down to the max of 2.
    EXPECT_FLOAT_EQ(v, 0.5f);
    ASSERT_EQ(m_engine->SetGlobalVariable(sound, 1.25f), S_OK);
    ASSERT_EQ(m_engine->GetGlobalVariable(sound, &v), S_OK);
    EXPECT_FLOAT_EQ(v, 1.25f);
    ASSERT_EQ(m_engine->SetGlobalVariable(sound, 7.0f), S_OK);
    ASSERT_EQ(m_engine->GetGlobalVariable(sound, &v), S_OK);
    EXPECT_FLOAT_EQ(v, 2.0f);

    // SpeedOfSound is not in kDescription; it comes with the built settings, since an engine
    // without settings lacks it.
    XACTVARIABLEINDEX speed = m_engine->GetGlobalVariableIndex("SpeedOfSound");
    ASSERT_NE(speed, XACTVARIABLEINDEX_INVALID);
    ASSERT_EQ(m_engine->GetGlobalVariable(speed, &v), S_OK);
    EXPECT_FLOAT_EQ(v, 343.5f);

    XACTVARIABLEINDEX locked = m_engine->GetGlobalVariableIndex("Locked");
    ASSERT_NE(locked, XACTVARIABLEINDEX_INVALID);
    // Locked is readonly, so the write is refused and the value stays at its initial 3.
    EXPECT_EQ(m_engine->SetGlobalVariable(locked, 1.0f), XACTENGINE_E_INVALIDUSAGE);
    ASSERT_EQ(m_engine->GetGlobalVariable(locked, &v), S_OK);
    EXPECT_FLOAT_EQ(v, 3.0f);

    // Cue variables are not global ones; unknown indices are refused, not used.
    EXPECT_EQ(m_engine->GetGlobalVariableIndex("Pan"), XACTVARIABLEINDEX_INVALID);
    EXPECT_EQ(m_engine->GetGlobalVariableIndex("Distance"), XACTVARIABLEINDEX_INVALID);
    EXPECT_EQ(m_engine->GetGlobalVariableIndex(nullptr), XACTVARIABLEINDEX_INVALID);
    EXPECT_EQ(m_engine->SetGlobalVariable(XACTVARIABLEINDEX_INVALID, 1.0f), XACTENGINE_E_INVALIDVARIABLEINDEX);
    EXPECT_EQ(m_engine->GetGlobalVariable(500, &v), XACTENGINE_E_INVALIDVARIABLEINDEX);
}

TEST_F(XACT3Test, CueVariablesBelongToTheirCue)
{
    loadBanks();
    IXACT3Cue* a = nullptr;
    IXACT3Cue* b = nullptr;
    // Both cues are instances of tune (index 1); each should get its own copy of the Pan variable.
    ASSERT_EQ(m_soundBank->Prepare(1, 0, 0, &a), S_OK);
    ASSERT_EQ(m_soundBank->Prepare(1, 0, 0, &b), S_OK);
    XACTVARIABLEINDEX pan = a->GetVariableIndex("Pan");
    ASSERT_NE(pan, XACTVARIABLEINDEX_INVALID);
    EXPECT_EQ(a->GetVariableIndex("SoundVolume"), XACTVARIABLEINDEX_INVALID);
    ASSERT_EQ(a->SetVariable(pan, 0.75f), S_OK);
    XACTVARIABLEVALUE va = 0, vb = 1;
    ASSERT_EQ(a->GetVariable(pan, &va), S_OK);
    ASSERT_EQ(b->GetVariable(pan, &vb), S_OK);
    EXPECT_FLOAT_EQ(va, 0.75f);
    // b still holds Pan's initial 0 after a was changed to 0.75.
    EXPECT_FLOAT_EQ(vb, 0.0f);
    XACTVARIABLEINDEX instances = a->GetVariableIndex("NumCueInstances");
    ASSERT_NE(instances, XACTVARIABLEINDEX_INVALID);
    // NumCueInstances can be found by name but not written; a cue also refuses a global's index.
    EXPECT_EQ(a->SetVariable(instances, 3.0f), XACTENGINE_E_INVALIDVARIABLEINDEX);
    EXPECT_EQ(a->SetVariable(m_engine->GetGlobalVariableIndex("SoundVolume"), 1.0f), XACTENGINE_E_INVALIDVARIABLEINDEX);
    a->Destroy();
    b->Destroy();
}

TEST_F(XACT3Test, AnEmitterToTheRightIsLouderOnTheRight)
{
    X3DAUDIO_HANDLE handle;
    ASSERT_EQ(XACT3DInitialize(m_engine, handle), S_OK);
    WAVEFORMATEXTENSIBLE mix{};
    ASSERT_EQ(m_engine->GetFinalMixFormat(&mix), S_OK);
    // The checks below read matrix rows 0 and 1, so the mix needs at least two output channels.
    ASSERT_GE(mix.Format.nChannels, 2);

    X3DAUDIO_LISTENER listener{};
    listener.OrientFront = {0, 0, 1};
    listener.OrientTop = {0, 1, 0};
    X3DAUDIO_EMITTER emitter{};
    emitter.OrientFront = {0, 0, 1};
    emitter.OrientTop = {0, 1, 0};
    emitter.ChannelCount = 2;
    emitter.ChannelRadius = 1.0f;
    emitter.CurveDistanceScaler = 1.0f;
    emitter.DopplerScaler = 1.0f;
    // 16 floats cover 2 source channels times up to 8 output channels.
    float matrix[16] = {};
    float delays[2] = {};
    X3DAUDIO_DSP_SETTINGS dsp{};
    dsp.pMatrixCoefficients = matrix;
    dsp.pDelayTimes = delays;
    dsp.SrcChannelCount = 2;
    dsp.DstChannelCount = mix.Format.nChannels;

    // Output channel 0 is front left, 1 front right; the matrix holds one row of source
    // levels per output channel.
    auto sides = [&](float x) {
        // The listener is zero-initialized at the origin, facing +z with +y up, so x = 10 is 10
        // units to its right.
        emitter.Position = {x, 0, 0};
        EXPECT_EQ(XACT3DCalculate(handle, &listener, &emitter, &dsp), S_OK);
        float left = 0, right = 0;
        // Row-major indexing: the entry for output o and source s is matrix[o × SrcChannelCount +
        // s], summed over both sources per side.
        for (UINT32 s = 0; s < dsp.SrcChannelCount; ++s) {
            left += matrix[0 * dsp.SrcChannelCount + s];
            right += matrix[1 * dsp.SrcChannelCount + s];
        }
        return std::make_pair(left, right);
    };
    auto [rightL, rightR] = sides(10.0f);
    EXPECT_GT(rightR, rightL * 2.0f);
    EXPECT_NEAR(rightR, 2.0f, 1e-3f); // both source channels at full level, no distance fall-off
    EXPECT_NEAR(rightL, 0.0f, 1e-3f);
    // The emitter sits at (10, 0, 0) and the listener at the origin, so the distance is 10.
    EXPECT_NEAR(dsp.EmitterToListenerDistance, 10.0f, 1e-3f);
    auto [leftL, leftR] = sides(-10.0f);
    EXPECT_GT(leftL, leftR * 2.0f);

    // Applying sets the cue's matrix and the distance variable.
    loadBanks();
    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Prepare(0, 0, 0, &cue), S_OK);
    // sides(-10) left the matrix for the left side; this recomputes it for x = 10 before applying.
    sides(10.0f);
    ASSERT_EQ(XACT3DApply(&dsp, cue), S_OK);
    XACTVARIABLEVALUE distance = 0;
    // The Distance variable is looked up on the cue, not globally; it is not a global variable.
    ASSERT_EQ(cue->GetVariable(cue->GetVariableIndex("Distance"), &distance), S_OK);
    EXPECT_NEAR(distance, 10.0f, 1e-3f);
    // A mono wave under a stereo-source matrix plays.
    EXPECT_EQ(cue->Play(), S_OK);
    EXPECT_TRUE(pump([&] { return (state(cue) & XACT_STATE_STOPPED) != 0; }));
    cue->Destroy();

    EXPECT_EQ(XACT3DCalculate(handle, &listener, nullptr, &dsp), E_POINTER);
    dsp.SrcChannelCount = 1; // disagrees with the emitter
    // The emitter still has ChannelCount 2.
    EXPECT_EQ(XACT3DCalculate(handle, &listener, &emitter, &dsp), E_INVALIDARG);
}

TEST_F(XACT3Test, CuesNeedTheirWaveBankAndValidIndices)
{
    ASSERT_EQ(m_engine->CreateSoundBank(m_sounds.data(), static_cast<DWORD>(m_sounds.size()), 0, 0, &m_soundBank),
              S_OK);
    // A non-null sentinel proves that a failing Prepare writes nullptr rather than leaving the
    // output untouched.
    IXACT3Cue* cue = reinterpret_cast<IXACT3Cue*>(1);
    // Without the wave bank FAudio would look for it and crash; the wrapper refuses.
    EXPECT_EQ(m_soundBank->Prepare(0, 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
    EXPECT_EQ(cue, nullptr);
    EXPECT_EQ(m_soundBank->Play(0, 0, 0, nullptr), XACTENGINE_E_NOWAVEBANK);
    ASSERT_EQ(m_engine->CreateInMemoryWaveBank(m_waves.data(), static_cast<DWORD>(m_waves.size()), 0, 0, &m_waveBank),
              S_OK);
    // The bank has three cues (0 to 2), so 3 is just out of range.
    EXPECT_EQ(m_soundBank->Prepare(3, 0, 0, &cue), XACTENGINE_E_INVALIDCUEINDEX);
    EXPECT_EQ(m_soundBank->Prepare(XACTINDEX_INVALID, 0, 0, &cue), XACTENGINE_E_INVALIDCUEINDEX);
    EXPECT_EQ(m_soundBank->Stop(9, 0), XACTENGINE_E_INVALIDCUEINDEX);
    ASSERT_EQ(m_soundBank->Prepare(0, 0, 0, &cue), S_OK);

    // Destroying the wave bank ends the cue; its handle stays safe to use and destroy.
    ASSERT_EQ(cue->Play(), S_OK);
    ASSERT_EQ(m_waveBank->Destroy(), S_OK);
    // Nulled so nothing uses the destroyed bank again.
    m_waveBank = nullptr;
    EXPECT_EQ(cue->Play(), XACTENGINE_E_INVALIDUSAGE);
    DWORD s = 0;
    EXPECT_EQ(cue->GetState(&s), XACTENGINE_E_INVALIDUSAGE);
    EXPECT_EQ(cue->Destroy(), S_OK);
    EXPECT_EQ(m_soundBank->Prepare(0, 0, 0, &cue), XACTENGINE_E_NOWAVEBANK);
}

TEST_F(XACT3Test, FireAndForgetCuesAndSoundBankDestroyAreSafe)
{
    loadBanks();
    registerCueStop();
    // The fire-and-forget cue is blip. held is tune, which loops forever, so the first stop
    // reported must be blip's.
    ASSERT_EQ(m_soundBank->Play(0, 0, 0, nullptr), S_OK);
    IXACT3Cue* held = nullptr;
    ASSERT_EQ(m_soundBank->Play(1, 0, 0, &held), S_OK);
    pump([] { return !g_received.empty(); });
    // The unwrapped cue is reported without a handle.
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(g_received.front().cue, nullptr);
    EXPECT_EQ(g_received.front().bank, m_soundBank);

    // Destroying the sound bank expires the held cue's handle, as with the wave bank in the
    // previous test.
    ASSERT_EQ(m_soundBank->Destroy(), S_OK);
    m_soundBank = nullptr;
    DWORD s = 0;
    EXPECT_EQ(held->GetState(&s), XACTENGINE_E_INVALIDUSAGE);
    EXPECT_EQ(held->Destroy(), S_OK);
}

TEST_F(XACT3Test, ShutDownLeavesHandlesExpiredNotDangling)
{
    loadBanks();
    IXACT3Cue* cue = nullptr;
    ASSERT_EQ(m_soundBank->Play(1, 0, 0, &cue), S_OK);
    // The cue is tune, still looping, so ShutDown has to end live work.
    ASSERT_EQ(m_engine->ShutDown(), S_OK);
    EXPECT_EQ(cue->Stop(0), XACTENGINE_E_INVALIDUSAGE);
    EXPECT_EQ(m_soundBank->GetCueIndex("blip"), XACTINDEX_INVALID);
    EXPECT_EQ(m_engine->DoWork(), XACTENGINE_E_NOTINITIALIZED);
    EXPECT_EQ(m_engine->GetCategory("Music"), XACTCATEGORY_INVALID);
    // TearDown still calls ShutDown and Release on this engine afterwards.
    EXPECT_EQ(cue->Destroy(), S_OK);
}

TEST_F(XACT3Test, MalformedBanksAreRejected)
{
    // Sentinels: every refused bank must set its output back to nullptr.
    IXACT3SoundBank* bank = reinterpret_cast<IXACT3SoundBank*>(1);
    IXACT3WaveBank* waves = reinterpret_cast<IXACT3WaveBank*>(1);
    // Every truncation of either bank is refused without reading past the end.
    for (size_t n = 0; n < m_sounds.size(); n += (n < 300 ? 1 : 37)) {
        Bytes cut(m_sounds.begin(), m_sounds.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(m_engine->CreateSoundBank(cut.empty() ? nullptr : cut.data(), static_cast<DWORD>(n), 0, 0, &bank),
                  S_OK)
            << n;
        EXPECT_EQ(bank, nullptr);
    }
    for (size_t n = 0; n < 400; ++n) {
        Bytes cut(m_waves.begin(), m_waves.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_NE(
            m_engine->CreateInMemoryWaveBank(cut.empty() ? nullptr : cut.data(), static_cast<DWORD>(n), 0, 0, &waves),
            S_OK)
            << n;
        EXPECT_EQ(waves, nullptr);
    }
    // A wave that claims to lie past the end of the file.
    Bytes bad = m_waves;
    // A little-endian 32-bit offset read from bytes 20 to 23 of the wave bank.
    uint32_t metaOffset = bad[20] | (bad[21] << 8) | (bad[22] << 16) | (bad[23] << 24);
    bad[metaOffset + 12 + 3] = 0x7F; // play length
    EXPECT_EQ(m_engine->CreateInMemoryWaveBank(bad.data(), static_cast<DWORD>(bad.size()), 0, 0, &waves),
              XACTENGINE_E_INVALIDDATA);
    // A sound in a category the settings do not have.
    bad = m_sounds;
    // Read the same way from bytes 70 to 73 of the sound bank.
    uint32_t soundOffset = bad[70] | (bad[71] << 8) | (bad[72] << 16) | (bad[73] << 24);
    bad[soundOffset + 1] = 40;
    EXPECT_EQ(m_engine->CreateSoundBank(bad.data(), static_cast<DWORD>(bad.size()), 0, 0, &bank),
              XACTENGINE_E_INVALIDDATA);
    // A cue pointing at no sound.
    bad = m_sounds;
    // Bytes 34 to 37 give the offset; flipping the lowest bit of the byte after it changes the
    // value while keeping the rest of the bank intact.
    uint32_t cueOffset = bad[34] | (bad[35] << 8) | (bad[36] << 16) | (bad[37] << 24);
    bad[cueOffset + 1] ^= 0x01;
    EXPECT_EQ(m_engine->CreateSoundBank(bad.data(), static_cast<DWORD>(bad.size()), 0, 0, &bank),
              XACTENGINE_E_INVALIDDATA);
}

TEST(XACT3EngineTest, SettingsAreValidatedAndCallsBeforeInitializeFail)
{
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    XACTVARIABLEVALUE v;
    // Before Initialize, calls fail instead of using state that does not exist yet.
    EXPECT_EQ(engine->GetGlobalVariable(0, &v), XACTENGINE_E_NOTINITIALIZED);
    EXPECT_EQ(engine->DoWork(), XACTENGINE_E_NOTINITIALIZED);
    IXACT3SoundBank* bank = nullptr;
    uint8_t byte = 0;
    EXPECT_EQ(engine->CreateSoundBank(&byte, 1, 0, 0, &bank), XACTENGINE_E_NOTINITIALIZED);
    X3DAUDIO_HANDLE handle;
    EXPECT_TRUE(FAILED(XACT3DInitialize(engine, handle)));

    Bytes settings = bankFiles().settings;
    ASSERT_FALSE(settings.empty());
    settings.resize(settings.size() - 3); // cuts into the last variable name
    XACT_RUNTIME_PARAMETERS params{};
    params.pGlobalSettingsBuffer = settings.data();
    params.globalSettingsBufferSize = static_cast<DWORD>(settings.size());
    // Truncation is checked when Initialize parses the settings, not when the buffer is handed
    // over.
    EXPECT_EQ(engine->Initialize(&params), XACTENGINE_E_INVALIDDATA);
    // Release without ShutDown, on an engine that never initialized.
    engine->Release();
}

TEST(XACT3EngineTest, AManagedSettingsBufferBelongsToTheEngine)
{
    const Bytes& settings = bankFiles().settings;
    ASSERT_FALSE(settings.empty());
    void* buffer = CoTaskMemAlloc(settings.size());
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, settings.data(), settings.size());
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    XACT_RUNTIME_PARAMETERS params{};
    params.pGlobalSettingsBuffer = buffer;
    params.globalSettingsBufferSize = static_cast<DWORD>(settings.size());
    // With this flag the engine owns the CoTaskMemAlloc buffer, so the test never frees it.
    params.globalSettingsFlags = XACT_FLAG_GLOBAL_SETTINGS_MANAGEDATA;
    ASSERT_EQ(engine->Initialize(&params), S_OK);
    EXPECT_NE(engine->GetGlobalVariableIndex("MusicVolume"), XACTVARIABLEINDEX_INVALID);
    engine->ShutDown();
    engine->Release(); // frees the buffer; the leak checker of the sanitizer build sees it otherwise
}

TEST(XACT3EngineTest, WithoutSettingsTheBuiltInCategoriesExist)
{
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    XACT_RUNTIME_PARAMETERS params{};
    // Zeroed parameters mean no settings buffer and no callback.
    ASSERT_EQ(engine->Initialize(&params), S_OK);
    EXPECT_EQ(engine->GetCategory("Music"), 2);
    // SpeedOfSound exists only when it comes from a settings file.
    EXPECT_EQ(engine->GetGlobalVariableIndex("SpeedOfSound"), XACTVARIABLEINDEX_INVALID);
    // No callback was given, so there is nobody to notify.
    XACT_NOTIFICATION_DESCRIPTION desc{};
    desc.type = XACTNOTIFICATIONTYPE_CUESTOP;
    desc.flags = XACT_FLAG_NOTIFICATION_PERSIST;
    EXPECT_EQ(engine->RegisterNotification(&desc), XACTENGINE_E_NONOTIFICATIONCALLBACK);
    // 3D still starts, with the default speed of sound.
    X3DAUDIO_HANDLE handle;
    EXPECT_EQ(XACT3DInitialize(engine, handle), S_OK);
    engine->Release(); // shuts down on the way
}

TEST(XACT3EngineTest, TheEngineClassIsRegisteredWithCoCreateInstance)
{
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XACTEngine, nullptr, CLSCTX_INPROC_SERVER, IID_IXACT3Engine,
                               reinterpret_cast<void**>(&engine)),
              S_OK);
    XACT_RUNTIME_PARAMETERS params{};
    EXPECT_EQ(engine->Initialize(&params), S_OK);
    // 0 means this was the last reference.
    EXPECT_EQ(engine->Release(), 0u);
    // An interface the engine does not offer leaves nothing behind (the leak checker looks).
    const IID notOffered = {0x0bad0001, 0x5a11, 0x4d58, {0, 0, 0, 0, 0, 0, 0, 1}};
    // A non-null sentinel, so the check below proves the output is cleared on failure.
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(CLSID_XACTEngine, nullptr, CLSCTX_INPROC_SERVER, notOffered, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

TEST(XACT3EngineTest, NoAudioDeviceFailsInitializeCleanly)
{
    // An audio driver that does not exist leaves SDL without any output device.
    const char* old = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because setenv may reuse the storage getenv's pointer refers to.
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    IXACT3Engine* engine = nullptr;
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    XACT_RUNTIME_PARAMETERS params{};
    HRESULT hr = engine->Initialize(&params);
    // The old value is restored before any expectation, so later engines get the real driver even
    // if a check here fails.
    if (old)
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(hr, XACTENGINE_E_NORENDERER);
    // After a failed Initialize the engine behaves as uninitialized, yet ShutDown and Release
    // still succeed.
    EXPECT_EQ(engine->DoWork(), XACTENGINE_E_NOTINITIALIZED);
    EXPECT_EQ(engine->ShutDown(), S_OK);
    EXPECT_EQ(engine->Release(), 0u);

    // The driver comes back for the next engine.
    ASSERT_EQ(XACT3CreateEngine(0, &engine), S_OK);
    // The same zeroed parameters now succeed: the failure came from the driver, not from lasting
    // engine state.
    EXPECT_EQ(engine->Initialize(&params), S_OK);
    engine->Release();
}

} // namespace
