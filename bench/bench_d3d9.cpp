// Textured, blended 16x16 quads drawn through DrawIndexedPrimitive from a dynamic vertex buffer
// (NOOVERWRITE appends, DISCARD when full) into a 256x256 render target, offscreen. Each
// iteration ends with a read-back, so the figure includes the rasterising, not just queuing.
#include "RawDevice.h"

#include <d3d9.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// Screen-space vertices (XYZRHW, so no transform runs); the field order must match kFvf's:
// position, diffuse colour, then one texture coordinate pair.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT kTarget = 256;
constexpr UINT kQuadsPerIteration = 4096;
// Equal to kQuadsPerIteration, so one iteration's quads exactly fill the buffer and every
// iteration after the first begins with a DISCARD.
constexpr UINT kBufferQuads = 4096;

struct Scene {
    BenchSupport::RawDevice raw;
    // Bound to raw.device, so it reads the pointer raw.create fills in; raw is declared first, so
    // it exists when this reference is bound.
    IDirect3DDevice9*& device = raw.device;
    IDirect3DTexture9* sprite = nullptr;
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    IDirect3DVertexBuffer9* vertices = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    std::vector<Vertex> quads;

    bool create()
    {
        if (!raw.create(L"UlvoBenchD3D9", kTarget, kTarget))
            return false;
        if (FAILED(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &sprite, nullptr)))
            return false;
        D3DLOCKED_RECT locked{};
        sprite->LockRect(0, &locked, nullptr, 0);
        // Rows are addressed by Pitch, not by 16 * 4 bytes, since locked rows may be padded; alpha
        // runs 0 to 240 along the diagonal, so blending shows.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    D3DCOLOR_ARGB((x + y) * 8, x * 16, y * 16, 128);
        sprite->UnlockRect(0);
        if (FAILED(device->CreateTexture(kTarget, kTarget, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &target, nullptr)))
            return false;
        target->GetSurfaceLevel(0, &targetSurface);
        if (FAILED(device->CreateVertexBuffer(kBufferQuads * 4 * sizeof(Vertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                              kFvf, D3DPOOL_DEFAULT, &vertices, nullptr)))
            return false;
        if (FAILED(device->CreateIndexBuffer(kBufferQuads * 6 * sizeof(DWORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX32,
                                             D3DPOOL_MANAGED, &indices, nullptr)))
            return false;
        void* data = nullptr;
        indices->Lock(0, 0, &data, 0);
        DWORD* index = static_cast<DWORD*>(data);
        // Quad q owns vertices 4q to 4q+3 (top-left, top-right, bottom-left, bottom-right) and
        // gets triangles (0,1,2) and (2,1,3); quad 2 gives 8,9,10,10,9,11. The indices are
        // absolute, so a draw picks its quads by start index alone.
        for (DWORD q = 0; q < kBufferQuads; ++q) {
            const DWORD corners[6] = {0, 1, 2, 2, 1, 3};
            for (int i = 0; i < 6; ++i)
                *index++ = q * 4 + corners[i];
        }
        indices->Unlock();
        // Quads scattered over the target, as a sprite layer would place them.
        unsigned seed = 12345;
        // A fixed seed and a linear congruential step give the same layout every run.
        auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) & 0x7FFF;
        };
        for (UINT q = 0; q < kQuadsPerIteration; ++q) {
            // Modulo 240 keeps the 16-pixel quad inside the 256 target; the half-pixel shift puts
            // texel centres on pixel centres.
            float x = static_cast<float>(next() % (kTarget - 16)) - 0.5f;
            float y = static_cast<float>(next() % (kTarget - 16)) - 0.5f;
            D3DCOLOR color = D3DCOLOR_ARGB(255, 128 + next() % 128, 128 + next() % 128, 255);
            quads.push_back(Vertex{x, y, 0.5f, 1.0f, color, 0.0f, 0.0f});
            quads.push_back(Vertex{x + 16, y, 0.5f, 1.0f, color, 1.0f, 0.0f});
            quads.push_back(Vertex{x, y + 16, 0.5f, 1.0f, color, 0.0f, 1.0f});
            quads.push_back(Vertex{x + 16, y + 16, 0.5f, 1.0f, color, 1.0f, 1.0f});
        }
        // All state is set once here; the timed loop changes none of it.
        device->SetRenderTarget(0, targetSurface);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTexture(0, sprite);
        device->SetFVF(kFvf);
        device->SetStreamSource(0, vertices, 0, sizeof(Vertex));
        device->SetIndices(indices);
        return true;
    }

    ~Scene()
    {
        // Runs before raw's destructor, so these go before the device does.
        for (IUnknown* object : std::initializer_list<IUnknown*>{indices, vertices, targetSurface, target, sprite})
            if (object)
                object->Release();
    }

    // Waits for the drawing to finish by reading one pixel of it back.
    void finish() { raw.finish(targetSurface); }
};

void BM_TexturedQuadsDynamicBuffer(benchmark::State& state)
{
    Scene scene;
    if (!scene.create()) {
        state.SkipWithError("no Direct3D device (offscreen GL unavailable)");
        return;
    }
    // Quads per draw call: 1, 16 or 256 give 4096, 256 or 16 draws per iteration.
    const UINT perDraw = static_cast<UINT>(state.range(0));
    UINT used = 0; // quads written into the vertex buffer since the last DISCARD
    for (auto _ : state) {
        scene.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        scene.device->BeginScene();
        for (UINT first = 0; first < kQuadsPerIteration; first += perDraw) {
            UINT count = std::min(perDraw, kQuadsPerIteration - first);
            DWORD flags = D3DLOCK_NOOVERWRITE;
            // With 256 per draw, the first iteration ends at used = 4096; the next lock sees 4096
            // + 256 > 4096 and discards, starting again at 0.
            if (used + count > kBufferQuads) {
                flags = D3DLOCK_DISCARD;
                used = 0;
            }
            void* data = nullptr;
            UINT bytes = count * 4 * sizeof(Vertex);
            // NOOVERWRITE promises not to touch vertices that queued draws still read, so the lock
            // need not wait for them.
            scene.vertices->Lock(used * 4 * sizeof(Vertex), bytes, &data, flags);
            std::memcpy(data, &scene.quads[first * 4], bytes);
            scene.vertices->Unlock();
            // Base vertex 0 with first index used * 6 matches the absolute indices written in
            // create; the vertex range covers only this call's quads.
            scene.device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, used * 4, count * 4, used * 6, count * 2);
            used += count;
        }
        scene.device->EndScene();
        scene.finish();
    }
    // Shown as quads per second: "370k/s" is 370 quads per millisecond.
    state.counters["quads"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kQuadsPerIteration, benchmark::Counter::kIsRate);
    // Rounded up: 4096 quads at 16 per draw are 256 draws.
    state.counters["draws_per_frame"] = static_cast<double>((kQuadsPerIteration + perDraw - 1) / perDraw);
}
// Wall-clock time, so the wait in the read-back is counted.
BENCHMARK(BM_TexturedQuadsDynamicBuffer)->Arg(1)->Arg(16)->Arg(256)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
