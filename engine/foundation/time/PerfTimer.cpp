/*
 * Measures real time between update steps with the performance counter or the millisecond tick
 * count, and derives game time from it, scaled by a user factor and held at zero while any of 32
 * pause bits is set. setPause banks the ticks run so far when the clock stops and restarts the run
 * when it resumes, so update counts only unpaused ticks since the previous step. update then emits
 * both frame times and advances the owned count-downs, which slots may add or remove during that
 * same pass.
 */
#include "foundation/time/PerfTimer.h"

#include <windows.h>

#include <algorithm>
#include <sstream>

namespace Ulvo {

CountDown::CountDown(double remaining, double speedFactor) : m_speedFactor(speedFactor), m_remaining(remaining) {}

PerfTimer::PerfTimer(bool highResolution)
{
    // The number in each entry matches the parameters its handler reads: a flag and a slot for the
    // pause, one factor for the other.
    static const ConsoleCommandEntry<PerfTimer> kCommands[] = {
        {L"TIME_Pause", 2, L"TIME_Pause 0/1 Pauseslot; pausiert oder aktiviert den Pauseslot",
         &PerfTimer::consolePause},
        {L"TIME_UserTimeFaktor", 1,
         L"TIME_UserTimeFaktor faktor; multipliziert die echtzeit mit dem faktor um die spielzeit zu berechnen",
         &PerfTimer::consoleUserTimeFactor},
    };
    registerCommands(kCommands);

    LARGE_INTEGER frequency;
    // A zero frequency would give an infinite tick length, so it falls back too. Example:
    // 10,000,000 counts per second gives 1e-7 seconds per tick.
    if (highResolution && QueryPerformanceFrequency(&frequency) && frequency.QuadPart > 0) {
        m_highResolution = true;
        m_tickLength = 1.0 / static_cast<double>(frequency.QuadPart);
    } else {
        m_highResolution = false;
        m_tickLength = 0.001;
    }
    // All three readings start equal, so the first update measures from construction.
    m_lastReading = readCounter();
    m_currentReading = m_lastReading;
    m_runStart = m_lastReading;
}

PerfTimer::~PerfTimer()
{
    for (CountDown* countDown : m_countDowns)
        delete countDown;
    m_countDowns.clear();
}

int64_t PerfTimer::readCounter() const
{
    if (m_highResolution) {
        LARGE_INTEGER counter;
        if (QueryPerformanceCounter(&counter))
            return counter.QuadPart;
        // A failed read repeats the previous reading, so that step's frame time is zero rather
        // than a jump.
        return m_lastReading;
    }
    return static_cast<int64_t>(GetTickCount());
}

// Example of the wrap: from 0xFFFFFFF0 to 0x10 gives 0x20, that is 32 ms.
int64_t PerfTimer::ticksBetween(int64_t from, int64_t to) const
{
    // The millisecond tick count is 32 bits wide and wraps after 49.7 days.
    if (!m_highResolution)
        return static_cast<int64_t>(static_cast<uint32_t>(to - from));
    return to - from;
}

void PerfTimer::consolePause(TypedConsoleCommand& line)
{
    // Parameter 0 is the 0/1 flag and parameter 1 the slot, as the help text orders them; the
    // answer is empty.
    setPause(static_cast<uint8_t>(line.getParamInt(1)), line.getParamBool(0));
    line.setAnswer(std::wstring());
}

void PerfTimer::consoleUserTimeFactor(TypedConsoleCommand& line)
{
    m_userTimeFactor = line.getParamDouble(0);
    std::wostringstream answer;
    answer << L"Zeitfaktor: " << m_userTimeFactor;
    line.setAnswer(answer.str());
}

void PerfTimer::update()
{
    m_currentReading = readCounter();
    m_realFrameTime = static_cast<double>(ticksBetween(m_lastReading, m_currentReading)) * m_tickLength;

    if (m_pauseSlots == 0) {
        // Banked ticks plus those since the last resume or step. Example: step at 0 ms, pause at 5
        // ms, resume at 20 ms, step at 30 ms gives 5 + 10 = 15 ms of game time at factor 1.
        const int64_t running = std::max<int64_t>(0, m_runTicks + ticksBetween(m_runStart, m_currentReading));
        m_gameFrameTime = m_userTimeFactor * (static_cast<double>(running) * m_tickLength);
        m_gameTime += m_gameFrameTime;
    } else {
        m_gameFrameTime = 0.0;
    }
    // Reset even while paused; setPause sets the run start again when the last slot clears.
    m_runTicks = 0;
    m_runStart = m_currentReading;
    m_realTime += m_realFrameTime;
    m_lastReading = m_currentReading;

    onGameFrameTime.emit(m_gameFrameTime);
    onRealFrameTime.emit(m_realFrameTime);

    // Slots may add or remove count-downs meanwhile: removals only null their
    // entry until the pass is over, additions join this pass at the end.
    ++m_updateDepth;
    // Indexed and sized anew each turn, because an addition by a slot may reallocate the vector.
    for (std::size_t i = 0; i < m_countDowns.size(); ++i) {
        CountDown* countDown = m_countDowns[i];
        if (!countDown || countDown->m_paused)
            continue;
        countDown->m_remaining -= countDown->m_speedFactor * m_gameFrameTime;
        countDown->onStep.emit(*countDown);
        if (!m_countDowns[i])
            continue; // removed (and deleted) by a slot
        if (countDown->m_remaining <= 0.0) {
            // Unlisted before its signal, so a slot calling removeCountDown on it finds nothing
            // and returns false.
            m_countDowns[i] = nullptr;
            countDown->emit(*countDown);
            delete countDown;
        }
    }
    // Only the outermost update compacts, so a nested update from a slot leaves the outer loop's
    // indices valid.
    if (--m_updateDepth == 0)
        m_countDowns.erase(std::remove(m_countDowns.begin(), m_countDowns.end(), nullptr), m_countDowns.end());
}

bool PerfTimer::isPaused(uint8_t slot) const
{
    // Example: slot 33 tests the same bit as slot 1.
    return (m_pauseSlots & (1u << (slot % 32))) != 0;
}

void PerfTimer::setPause(uint8_t slot, bool paused)
{
    const uint32_t bit = 1u << (slot % 32);
    const uint32_t oldSlots = m_pauseSlots;
    m_pauseSlots = paused ? (oldSlots | bit) : (oldSlots & ~bit);
    // Game time runs only between a resume and the next pause or step.
    if (oldSlots == 0 && m_pauseSlots != 0)
        m_runTicks += ticksBetween(m_runStart, readCounter());
    else if (oldSlots != 0 && m_pauseSlots == 0)
        m_runStart = readCounter();
    // Setting a slot already set, or clearing one already clear, emits nothing.
    if ((oldSlots != 0) != (m_pauseSlots != 0)) {
        onPauseSlotChanged.emit(slot, m_pauseSlots == 0);
        onPausedChanged.emit(m_pauseSlots != 0);
    } else if (oldSlots != m_pauseSlots) {
        onPauseSlotChanged.emit(slot, m_pauseSlots == 0);
    }
}

bool PerfTimer::addCountDown(CountDown* countDown)
{
    // The linear search keeps each pointer listed once.
    if (!countDown || std::find(m_countDowns.begin(), m_countDowns.end(), countDown) != m_countDowns.end())
        return false;
    m_countDowns.push_back(countDown);
    return true;
}

bool PerfTimer::removeCountDown(CountDown* countDown)
{
    if (!countDown)
        return false;
    auto found = std::find(m_countDowns.begin(), m_countDowns.end(), countDown);
    if (found == m_countDowns.end())
        return false;
    // Inside update the entry is only nulled so the loop's indices stay put; the pass compacts it
    // afterwards.
    if (m_updateDepth > 0)
        *found = nullptr;
    else
        m_countDowns.erase(found);
    countDown->onCancelled.emit(*countDown);
    delete countDown;
    return true;
}

} // namespace Ulvo
