#pragma once
// What the loaded scenes together may hold: objects, copies, the bytes their grids, meshes and
// pictures take, and what every frame draws of them. Every object a scene file makes pays from one
// budget for the whole process, so a second file gets only what the first left; what an object
// paid goes back when it leaves the object manager. A hostile file (dozens of terrains at their
// largest, thousands of arrangements of thousands of copies, forests of millions of trees) is cut
// where the budget ends; what was left out is said in one log line when the file is done. A
// termination signal ends the budget at once, so the game serves it within a second also while a
// scene loads. Outside a scene file's loading everything is let in and nothing is counted.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace Ulvo {

class NamedObject;

class SceneBudget {
public:
    struct Cost {
        // Objects the scene made, plain ones and copies alike, however deep they are nested:
        // every one is updated and looked at for drawing every frame, which their bytes do not
        // bound (hundreds of thousands of small copies fit in memory, but every frame visits them).
        uint64_t objects = 0;
        // Each kind counts what it really allocates for the object: its vertices, indices and
        // other arrays on the processor, and every buffer and texture as deviceBytes says; every
        // object and copy what it holds itself (BaseObjekt::heldBytes), not what copies share.
        uint64_t bytes = 0;
        // What every frame draws of it, in tree slices (one upright double-sided quad each): a
        // forest pays its trees times their slices; every object and copy kObjectDraw besides.
        uint64_t drawn = 0;
    };
    // The frame's bound, beside the byte cap: what one frame draws of all loaded scenes together,
    // 100,000 tree slices (a forest of 50,000 trees of two slices), where every object and copy
    // counts as two slices, so that no loaded scene makes a frame take much over a second and a
    // termination signal or the window's close, served between frames, ends the game within two.
    // Measured with the software rasteriser on a busy machine: a slice costs some 10 us a frame,
    // a copy of a plain mesh (its own draw) some 23 us; a million slices took over 30 s a frame.
    static constexpr uint64_t kFrameLimit = 100000;
    static constexpr uint64_t kObjectDraw = 2;
    // The cap, and what it means: the objects of all loaded scenes together hold at most a
    // gigabyte beyond what the game holds without them (the peak while a scene loads included),
    // and a loading at the cap ends within seconds. A gigabyte is two grid terrains of the
    // largest size, or a clipmap of the largest side with eight levels, or some 350,000 copies
    // of a plain object (about 3 KB each), of which the frame's bound lets in 50,000 (each counts
    // two of its 100,000 slices; fewer beside a forest). The object ceiling of 65,536 is never
    // reached under that bound: it stays as a guard should the frame's bound be raised.
    static constexpr Cost kSceneLimit{65536, uint64_t(1) << 30, kFrameLimit};

    // What a buffer or texture of `bytes` costs: the render layer keeps its own copy (what a lock
    // reads and writes) beside the driver's, and a software driver keeps its copy in this process.
    static constexpr uint64_t deviceBytes(uint64_t bytes) { return 2 * bytes; }

    // A scene file starts: nothing refused yet; what earlier files hold stays paid.
    void begin();
    // The file is done: the line for what was refused, then everything is let in again.
    void end();
    // Takes the cost for `holder` (the object that keeps what it buys) when all of it fits what
    // is left; false (counted under `what`) when not.
    bool charge(const Cost& cost, const std::wstring& what, const void* holder);
    // What is not an object (a scene's render targets, read after its objects) pays its bytes
    // here, whenever it is asked; false when they do not fit, which the caller says itself (it is
    // not among the objects left out).
    bool chargeBytes(uint64_t bytes, const void* holder);
    // How many of `each` still fit what is left (0 once the budget has ended; no limit outside a
    // scene file's loading), so that a forest keeps as many trees as a frame has room for.
    uint64_t fitting(const Cost& each) const;
    // Of `reserved` bytes paid for `holder` before it was made, `actual` are kept: the rest goes
    // back, or what is more is charged; false (counted under `what`) when that does not fit.
    bool settle(uint64_t reserved, uint64_t actual, const std::wstring& what, const void* holder);
    // What `holder` paid goes back (it left the scene, or was never kept).
    void release(const void* holder);
    // An object is always its named part, whichever class asks, so its deletion finds its charges.
    bool charge(const Cost& cost, const std::wstring& what, const NamedObject* holder)
    {
        return charge(cost, what, static_cast<const void*>(holder));
    }
    void release(const NamedObject* holder) { release(static_cast<const void*>(holder)); }
    // What was paid for `from` (a place holder while the object is made) is now held by `to`.
    void transfer(const void* from, const void* to);
    // Objects a refusal left out beyond what the refused charge counts: the nested parts and the
    // rest of an arrangement it cut off, or an object refused what it cannot be made without.
    void leaveOut(uint64_t objects)
    {
        if (m_active)
            m_leftOut += objects;
    }
    // Trees a forest asked for that the frame's bound (or the bytes left) did not let in.
    void leaveOutTrees(uint64_t trees)
    {
        if (m_active)
            m_treesLeftOut += trees;
    }
    // A scene's render pass whose targets did not fit what is left (its passes are read after
    // its objects, once the file's objects are done: counted for that file until the next begins).
    void leaveOutPass() { ++m_passesLeftOut; }
    // True once a termination signal arrived: the loading stops before `what` (counted as left
    // out while a scene file loads), so the game can end.
    bool stopping(const std::wstring& what);
    // Whether a termination signal arrived: long work (a terrain's levels, its smoothing passes)
    // stops between two steps.
    static bool terminationPending();
    // Called at every such look, before it looks: a test raises the signal at a chosen step of the
    // work there rather than after a time. None by default.
    static void setLookHook(void (*hook)());

    // The objects and bytes all loaded scenes may use from now on (the frame's limit stays).
    void setLimit(const Cost& limit)
    {
        m_limit.objects = limit.objects;
        m_limit.bytes = limit.bytes;
    }
    // What a frame of all loaded scenes may draw from now on.
    void setFrameLimit(uint64_t drawn) { m_limit.drawn = drawn; }

    bool active() const { return m_active; }
    const Cost& used() const { return m_used; }
    uint32_t refused() const { return m_refused; }
    // Objects and copies (nested parts included) the last scene file asked for and did not get.
    uint64_t leftOut() const { return m_leftOut; }
    // Whether the first refusal that left objects out found room for their count and bytes but
    // not for drawing them in a frame: the frame's bound, not the memory, left them out.
    bool objectsLeftOutByFrame() const { return m_objectsByFrame; }
    // Trees and render passes of the last scene file left out, beside the objects.
    uint64_t treesLeftOut() const { return m_treesLeftOut; }
    uint32_t passesLeftOut() const { return m_passesLeftOut; }

private:
    // What a frame draws of `cost`: its own slices and a draw for each object.
    static uint64_t frameCost(const Cost& cost);
    bool hasRoom(const Cost& cost) const;
    void take(const Cost& cost, const void* holder);

    bool m_active = false;
    bool m_ended = false;
    Cost m_limit = kSceneLimit;
    Cost m_used{};
    std::unordered_map<const void*, Cost> m_held;
    uint32_t m_refused = 0;
    uint64_t m_leftOut = 0;
    uint64_t m_treesLeftOut = 0;
    bool m_objectsCauseKnown = false;
    bool m_objectsByFrame = false;
    uint32_t m_passesLeftOut = 0;
    std::wstring m_firstRefused;
};

} // namespace Ulvo
