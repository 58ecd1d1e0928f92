/*
 * Tests PerfTimer on the platform's virtual clock: each test builds a timer, advances the virtual
 * clock and calls update(), then checks real and game frame times, pause slots, the user time
 * factor and the count-downs the timer drives on game time. ClockRecorder turns every signal it
 * receives into a line of text, so the order of emissions is checked with a single vector
 * comparison. The fixture switches the virtual clock on before each test and off after it, so no
 * test sees real time passing. Console commands go through the dispatcher singleton and are judged
 * by the answer text they leave.
 */
#include "foundation/console/ConsoleDispatcher.h"
#include "foundation/time/PerfTimer.h"

#include <platform_test.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ulvo;

namespace {

// Each slot appends one line to events in the order the signals fire. onRunOut writes "out 1" when
// the remaining time has reached zero or below, because std::to_string turns the bool into an int.
class ClockRecorder : public sigslot::has_slots<> {
public:
    // std::to_string prints a double with six decimals, so 0.25 is recorded as "game 0.250000".
    void onGame(double t) { events.push_back("game " + std::to_string(t)); }
    void onReal(double t) { events.push_back("real " + std::to_string(t)); }
    void onPaused(bool paused) { events.push_back(std::string("paused ") + (paused ? "1" : "0")); }
    // The " none" suffix is appended when the second argument is set; in PauseSlotSignals that
    // happens when the last paused slot is released.
    void onSlot(uint8_t slot, bool none) { events.push_back("slot " + std::to_string(slot) + (none ? " none" : "")); }
    void onRunOut(CountDown& c) { events.push_back("out " + std::to_string(c.getRemaining() <= 0.0)); }
    void onStep(CountDown&) { events.push_back("step"); }
    void onCancelled(CountDown&) { events.push_back("cancelled"); }

    std::vector<std::string> events;
};

class PerfTimerTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformUseVirtualClock(true); }
    void TearDown() override { PlatformUseVirtualClock(false); }

    // The virtual clock counts microseconds, so the milliseconds are multiplied by 1000;
    // step(timer, 100) adds 100000 µs, which is 0.1 s. update() must follow, or the timer never
    // sees the advance.
    static void step(PerfTimer& timer, uint64_t milliseconds)
    {
        PlatformAdvanceVirtualClock(milliseconds * 1000);
        timer.update();
    }

    // The answer is preset before execution and whatever is left afterwards is returned. An
    // expected empty string therefore shows that the command replaced the preset text.
    static std::wstring run(const std::wstring& text)
    {
        TypedConsoleCommand line(text);
        line.setAnswer(L"Befehl nicht gefunden!");
        ConsoleDispatcher::getInstance()->execute(line);
        return line.getAnswer();
    }
};

using Events = std::vector<std::string>;

} // namespace

TEST_F(PerfTimerTest, MeasuresFrameTimesWithEitherCounter)
{
    PerfTimer fine(true);
    PerfTimer coarse(false);
    EXPECT_TRUE(fine.isHighResolution());
    EXPECT_FALSE(coarse.isHighResolution());
    // The coarse counter ticks in milliseconds, so its tick length is 0.001 s.
    EXPECT_DOUBLE_EQ(coarse.getTickLength(), 0.001);

    ClockRecorder recorder;
    fine.onGameFrameTime.connect(&recorder, &ClockRecorder::onGame);
    fine.onRealFrameTime.connect(&recorder, &ClockRecorder::onReal);

    // 250000 µs is 0.25 s. Both timers measure from their construction, so each reports a first
    // frame of 0.25 s.
    PlatformAdvanceVirtualClock(250000);
    fine.update();
    coarse.update();
    EXPECT_NEAR(fine.getRealFrameTime(), 0.25, 1e-9);
    EXPECT_NEAR(fine.getFrameTime(), 0.25, 1e-9);
    EXPECT_NEAR(coarse.getRealFrameTime(), 0.25, 1e-9);
    // One update emits the game frame time before the real one.
    EXPECT_EQ(recorder.events, (Events{"game 0.250000", "real 0.250000"}));

    step(fine, 100);
    // Real and game time both accumulate: 0.25 + 0.1 = 0.35. With no pause and a factor of 1 they
    // stay equal.
    EXPECT_NEAR(fine.getRealTime(), 0.35, 1e-9);
    EXPECT_NEAR(fine.getGameTime(), 0.35, 1e-9);
}

TEST_F(PerfTimerTest, PauseSlotSignals)
{
    PerfTimer timer(true);
    ClockRecorder recorder;
    timer.onPausedChanged.connect(&recorder, &ClockRecorder::onPaused);
    timer.onPauseSlotChanged.connect(&recorder, &ClockRecorder::onSlot);

    timer.setPause(3, true);
    timer.setPause(5, true);
    timer.setPause(5, true); // no change, no signal
    // Setting the first slot emits the slot signal and then the paused signal. Setting a second
    // slot emits only its slot signal, because the timer is already paused.
    EXPECT_EQ(recorder.events, (Events{"slot 3", "paused 1", "slot 5"}));

    recorder.events.clear();
    timer.setPause(3, false);
    // Slot 5 still holds the pause, so releasing slot 3 leaves the paused state unchanged.
    EXPECT_EQ(recorder.events, (Events{"slot 3"}));
    timer.setPause(5, false);
    EXPECT_EQ(recorder.events, (Events{"slot 3", "slot 5 none", "paused 0"}));

    // Slots count modulo 32.
    timer.setPause(35, true);
    // 35 % 32 = 3, so slot 35 sets bit 3 and the mask reads 1 << 3 = 8.
    EXPECT_TRUE(timer.isPaused(3));
    EXPECT_EQ(timer.getPauseSlots(), 1u << 3);
    timer.setPause(3, false);
    EXPECT_FALSE(timer.isPaused(35));
}

TEST_F(PerfTimerTest, PauseAndFactorShapeGameTime)
{
    PerfTimer timer(true);
    ClockRecorder recorder;
    timer.onPausedChanged.connect(&recorder, &ClockRecorder::onPaused);
    CountDown* countDown = new CountDown(1.0);
    timer.addCountDown(countDown);

    timer.setPause(0, true);
    // While paused, 0.5 s of real time passes but the frame time is zero. Game time stays at 0 and
    // the count-down keeps its full second.
    step(timer, 500);
    EXPECT_NEAR(timer.getRealTime(), 0.5, 1e-9);
    EXPECT_EQ(timer.getFrameTime(), 0.0);
    EXPECT_EQ(timer.getGameTime(), 0.0);
    EXPECT_DOUBLE_EQ(countDown->getRemaining(), 1.0);
    timer.setPause(0, false);

    timer.setUserTimeFactor(2.0);
    // A factor of 2 doubles each step: 0.1 s real becomes 0.2 s game time, so the count-down falls
    // from 1.0 to 0.8.
    step(timer, 100);
    EXPECT_NEAR(timer.getFrameTime(), 0.2, 1e-9);
    EXPECT_NEAR(countDown->getRemaining(), 0.8, 1e-9);

    recorder.events.clear();
    // A factor of 0 freezes game time without pausing. Real time grows to 0.5 + 0.1 + 0.1 = 0.7
    // while game time stays at 0.2, and no paused signal fires.
    timer.setUserTimeFactor(0.0);
    step(timer, 100);
    EXPECT_EQ(timer.getFrameTime(), 0.0);
    EXPECT_NEAR(timer.getRealTime(), 0.7, 1e-9);
    EXPECT_NEAR(timer.getGameTime(), 0.2, 1e-9);
    EXPECT_TRUE(recorder.events.empty());
}

// A loop that takes no steps while paused (a full-screen window in the background) must not hand
// the whole time away to the game on the first step back: only what passed since the resume.
TEST_F(PerfTimerTest, TimeSpentPausedBetweenStepsIsNoGameTime)
{
    // Both the high-resolution and the millisecond counter must give the same result.
    for (const bool highResolution : {true, false}) {
        PerfTimer timer(highResolution);
        CountDown* countDown = new CountDown(60.0);
        timer.addCountDown(countDown);
        step(timer, 100);
        timer.setPause(21, true);
        // 30000000 µs is 30 s spent paused between two steps.
        PlatformAdvanceVirtualClock(30000000);
        timer.setPause(21, false);
        step(timer, 40);
        // The real frame spans 30 s + 0.04 s = 30.04 s, but game time gains only the 0.04 s after
        // the resume. That gives 0.1 + 0.04 = 0.14 in total, and the count-down reads 60 − 0.14 =
        // 59.86.
        EXPECT_NEAR(timer.getRealFrameTime(), 30.04, 1e-6) << highResolution;
        EXPECT_NEAR(timer.getFrameTime(), 0.04, 1e-6) << highResolution;
        EXPECT_NEAR(timer.getGameTime(), 0.14, 1e-6) << highResolution;
        EXPECT_NEAR(countDown->getRemaining(), 59.86, 1e-6) << highResolution;

        // Paused and resumed twice between the same two steps: both stretches of running count.
        timer.setPause(1, true);
        PlatformAdvanceVirtualClock(5000000);
        timer.setPause(1, false);
        PlatformAdvanceVirtualClock(20000);
        timer.setPause(1, true);
        PlatformAdvanceVirtualClock(3000000);
        timer.setPause(1, false);
        step(timer, 10);
        // Only the running stretches count: 20000 µs = 0.02 s between the two pauses, plus the
        // 0.01 s step, makes 0.03 s. The 5 s and 3 s paused stretches add nothing.
        EXPECT_NEAR(timer.getFrameTime(), 0.03, 1e-6) << highResolution;
    }
}

TEST_F(PerfTimerTest, CountDownsRunOnGameTime)
{
    PerfTimer timer(true);
    ClockRecorder recorder;
    // Here the second argument halves the rate: 1.0 − 1.5 × 0.5 = 0.25 after the first step, then
    // 0.25 − 0.5 × 0.5 = 0 after the second.
    CountDown* slow = new CountDown(1.0, 0.5);
    CountDown* held = new CountDown(0.1);
    CountDown* cancelled = new CountDown(5.0);
    slow->connect(&recorder, &ClockRecorder::onRunOut);
    slow->onStep.connect(&recorder, &ClockRecorder::onStep);
    cancelled->onCancelled.connect(&recorder, &ClockRecorder::onCancelled);
    // A paused count-down stays in the list but keeps its 0.1 s.
    held->setPaused(true);
    ASSERT_TRUE(timer.addCountDown(slow));
    ASSERT_TRUE(timer.addCountDown(held));
    ASSERT_TRUE(timer.addCountDown(cancelled));
    // A count-down that is already present, or a null pointer, is refused with false.
    EXPECT_FALSE(timer.addCountDown(slow));
    EXPECT_FALSE(timer.addCountDown(nullptr));

    step(timer, 1500);
    EXPECT_NEAR(slow->getRemaining(), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(held->getRemaining(), 0.1);
    step(timer, 500);
    // Each update emits one "step"; reaching zero then emits the run-out, and the expired
    // count-down leaves the list.
    EXPECT_EQ(recorder.events, (Events{"step", "step", "out 1"}));
    EXPECT_EQ(timer.getCountDowns(), (std::vector<CountDown*>{held, cancelled}));

    // Removing a listed count-down emits its onCancelled and returns true. A second removal finds
    // nothing and returns false.
    EXPECT_TRUE(timer.removeCountDown(cancelled));
    EXPECT_FALSE(timer.removeCountDown(cancelled));
    EXPECT_EQ(recorder.events.back(), "cancelled");
    EXPECT_EQ(timer.getCountDowns(), (std::vector<CountDown*>{held}));
    // The held one goes with the clock, silently.
}

namespace {

// Removes another count-down (and tries itself) from inside the run-out signal.
class Remover : public sigslot::has_slots<> {
public:
    // The timer refuses to remove the count-down that is running out, but removes the other one
    // and accepts a new one during the same update.
    void onRunOut(CountDown& self)
    {
        selfRemoved = timer->removeCountDown(&self);
        otherRemoved = timer->removeCountDown(other);
        timer->addCountDown(new CountDown(0.01));
    }
    PerfTimer* timer = nullptr;
    CountDown* other = nullptr;
    // It starts true, so the test passes only if the slot actually ran and stored false.
    bool selfRemoved = true;
    bool otherRemoved = false;
};

} // namespace

TEST_F(PerfTimerTest, SlotsMayChangeTheListDuringAnUpdate)
{
    PerfTimer timer(true);
    Remover remover;
    remover.timer = &timer;
    CountDown* first = new CountDown(0.05);
    remover.other = new CountDown(0.05);
    first->connect(&remover, &Remover::onRunOut);
    timer.addCountDown(first);
    timer.addCountDown(remover.other);

    // 100 ms exceeds both 0.05 s count-downs and the 0.01 s one added by the slot.
    step(timer, 100);
    EXPECT_FALSE(remover.selfRemoved);
    EXPECT_TRUE(remover.otherRemoved);
    // The one added in the slot joined the same pass and ran out too.
    EXPECT_TRUE(timer.getCountDowns().empty());
}

TEST_F(PerfTimerTest, ConsoleCommands)
{
    PerfTimer timer(true);
    // Command names match regardless of case. Without a slot argument, the command answers with
    // its usage and pauses nothing.
    EXPECT_EQ(run(L"time_pause 1"), L"TIME_Pause 0/1 Pauseslot; pausiert oder aktiviert den Pauseslot");
    EXPECT_EQ(timer.getPauseSlots(), 0u);

    EXPECT_EQ(run(L"TIME_Pause 1 263"), L""); // 263 narrows to slot 7
    // 263 − 256 = 7 once the value is cut to a byte, and 7 is below 32, so the modulo keeps it at
    // 7.
    EXPECT_TRUE(timer.isPaused(7));
    run(L"TIME_Pause 0 7");
    EXPECT_EQ(timer.getPauseSlots(), 0u);

    EXPECT_EQ(run(L"TIME_UserTimeFaktor"),
              L"TIME_UserTimeFaktor faktor; multipliziert die echtzeit mit dem faktor um die spielzeit zu berechnen");
    // The answer echoes the factor that was set.
    EXPECT_EQ(run(L"time_usertimefaktor 2.5"), L"Zeitfaktor: 2.5");
    EXPECT_DOUBLE_EQ(timer.getUserTimeFactor(), 2.5);
}
