/*
 * Keeps a scene-loading budget of object count, bytes and a per-frame draw cost, charged against
 * limits while a load is active. Charge refuses what does not fit or arrives after a termination
 * request, remembering the first refused item and how many objects were left out. Each taken cost
 * is also booked under its holder pointer, so settle, release and transfer can later give it back
 * or move it. End logs the totals and any refusals.
 */
#include "scene/SceneBudget.h"

#include "foundation/logging/Logger.h"

#include <platform_app.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace Ulvo {

// Resets only the refusal record; m_used and m_held survive, so costs still held from earlier
// loads keep counting against the limits.
void SceneBudget::begin()
{
    m_active = true;
    m_refused = 0;
    m_leftOut = 0;
    m_treesLeftOut = 0;
    m_objectsCauseKnown = false;
    m_objectsByFrame = false;
    m_passesLeftOut = 0;
    m_ended = false;
    m_firstRefused.clear();
}

void SceneBudget::end()
{
    if (m_active)
        mainLogger().log(25, LOG_TYPE_INFO, L"Ulvo::SceneBudget: the loaded scenes hold ",
                         std::to_wstring(m_used.objects), L" objects and ", std::to_wstring(m_used.bytes >> 20),
                         L" MB\n");
    // Refused bytes alone (a smaller blend map, a forest's trees) leave no object out, only a part.
    if (m_active && m_refused > 0)
        mainLogger().log(50, LOG_TYPE_ERROR, L"Ulvo::SceneBudget: ",
                         m_ended ? L"the game is ending" : L"the scene asks for more than a scene may hold", L"; ",
                         m_leftOut > 0 ? std::to_wstring(m_leftOut) + L" objects or copies from \""
                                       : L"parts of the objects from \"",
                         m_firstRefused, L"\" on are left out\n");
    m_active = false;
}

// For example, drawn 100 with 3 objects costs 100 + 3 * kObjectDraw.
uint64_t SceneBudget::frameCost(const Cost& cost)
{
    // Saturates, so a huge count cannot wrap round into a small one.
    if (cost.objects > (UINT64_MAX - cost.drawn) / kObjectDraw)
        return UINT64_MAX;
    return cost.drawn + cost.objects * kObjectDraw;
}

bool SceneBudget::hasRoom(const Cost& cost) const
{
    // Each count is compared as what is left, so a huge cost cannot wrap round.
    const uint64_t frameUsed = frameCost(m_used);
    // frameUsed is checked against the limit before it is subtracted, so that subtraction cannot
    // wrap either.
    return cost.objects <= m_limit.objects - m_used.objects && cost.bytes <= m_limit.bytes - m_used.bytes &&
           frameUsed <= m_limit.drawn && frameCost(cost) <= m_limit.drawn - frameUsed;
}

void SceneBudget::take(const Cost& cost, const void* holder)
{
    m_used.objects += cost.objects;
    m_used.bytes += cost.bytes;
    m_used.drawn += cost.drawn;
    // A holder seen for the first time gets a zeroed entry here.
    Cost& held = m_held[holder];
    held.objects += cost.objects;
    held.bytes += cost.bytes;
    held.drawn += cost.drawn;
}

bool SceneBudget::charge(const Cost& cost, const std::wstring& what, const void* holder)
{
    if (!m_active)
        return true;
    m_ended = m_ended || terminationPending();
    const bool fits = !m_ended && hasRoom(cost);
    if (!fits) {
        if (m_refused++ == 0)
            m_firstRefused = what;
        // Decided once, by the first refused cost that carries objects: true when its objects and
        // bytes would have fitted, so only the frame cost refused it.
        if (cost.objects > 0 && !m_objectsCauseKnown) {
            m_objectsCauseKnown = true;
            m_objectsByFrame = !m_ended && cost.objects <= m_limit.objects - m_used.objects &&
                               cost.bytes <= m_limit.bytes - m_used.bytes;
        }
        m_leftOut += cost.objects;
        return false;
    }
    take(cost, holder);
    return true;
}

bool SceneBudget::chargeBytes(uint64_t bytes, const void* holder)
{
    // Unlike charge, this ignores m_active and termination and never records a refusal.
    if (!hasRoom({0, bytes, 0}))
        return false;
    take({0, bytes, 0}, holder);
    return true;
}

uint64_t SceneBudget::fitting(const Cost& each) const
{
    if (!m_active)
        return UINT64_MAX;
    // The charge that follows asks for a termination; this only looks at what is left.
    if (m_ended)
        return 0;
    // A per-item cost of zero never limits; limit 10, used 4 and one 2 give room for 3.
    const auto room = [](uint64_t limit, uint64_t used, uint64_t one) {
        return one == 0 ? UINT64_MAX : used >= limit ? 0 : (limit - used) / one;
    };
    return std::min({room(m_limit.objects, m_used.objects, each.objects), room(m_limit.bytes, m_used.bytes, each.bytes),
                     room(m_limit.drawn, frameCost(m_used), frameCost(each))});
}

bool SceneBudget::settle(uint64_t reserved, uint64_t actual, const std::wstring& what, const void* holder)
{
    if (!m_active)
        return true;
    // A larger actual size is charged like any new cost and can be refused.
    if (actual > reserved)
        return charge({0, actual - reserved}, what, holder);
    const auto found = m_held.find(holder);
    if (found == m_held.end())
        return true;
    // The return is capped at what the holder still holds: reserved 100, actual 70, held 50 gives
    // back 30.
    const uint64_t back = std::min(reserved - actual, found->second.bytes);
    found->second.bytes -= back;
    m_used.bytes -= back;
    return true;
}

void SceneBudget::release(const void* holder)
{
    const auto found = m_held.find(holder);
    if (found == m_held.end())
        return;
    const Cost& held = found->second;
    m_used.objects -= held.objects;
    m_used.bytes -= held.bytes;
    m_used.drawn -= held.drawn;
    m_held.erase(found);
}

// Only the bookkeeping moves; m_used stays the same, so a later release of the new holder frees
// the combined cost.
void SceneBudget::transfer(const void* from, const void* to)
{
    const auto found = m_held.find(from);
    if (found == m_held.end() || from == to)
        return;
    const Cost moved = found->second;
    m_held.erase(found);
    Cost& held = m_held[to];
    held.objects += moved.objects;
    held.bytes += moved.bytes;
    held.drawn += moved.drawn;
}

// While a load is active, the interrupted item counts as one object left out and as a refusal.
bool SceneBudget::stopping(const std::wstring& what)
{
    if (!terminationPending())
        return false;
    if (m_active) {
        m_ended = true;
        if (m_refused++ == 0)
            m_firstRefused = what;
        ++m_leftOut;
    }
    return true;
}

namespace {

std::atomic<void (*)()> s_lookHook{nullptr};

} // namespace

bool SceneBudget::terminationPending()
{
    // The hook runs before each platform check, from both charge and stopping.
    if (void (*hook)() = s_lookHook.load(std::memory_order_relaxed))
        hook();
    return PlatformTerminationPending();
}

void SceneBudget::setLookHook(void (*hook)())
{
    s_lookHook.store(hook);
}

} // namespace Ulvo
