// What a screen of blended sprite pixels costs through the D3DX sprite, offscreen at 1024x768: a
// picture of the target's size laid over the target kLayers times per frame, with a texture of
// one level or a full chain, drawn 1:1 or slightly minified (as the level lays its picture into
// its window), with the sprite's states or with some changed after Begin: no mip filter, no alpha
// test, or the texture alone (what a white sprite colour amounts to) without either. Each frame
// is waited for by reading one pixel back; process_ms is the processor time of all threads.
// SPRITE_PIXELS_FRAME=<prefix> writes each case's target (raw B, G, R, A rows) to
// <prefix>-<levels>-<scale>-<change>.raw, so that the cases' pixels can be compared.
#include "RawDevice.h"

#include <d3d9.h>
#include <d3dx9core.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <initializer_list>

namespace {

constexpr UINT kWidth = 1024;
constexpr UINT kHeight = 768;
constexpr int kLayers = 4;

double seconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What is changed after the sprite's Begin.
enum Change { kNone, kMipNone, kNoAlphaTest, kTextureOnly };

struct Scene {
    BenchSupport::RawDevice raw;
    IDirect3DDevice9*& device = raw.device;
    IDirect3DTexture9* pictures[2] = {}; // one level, full chain
    IDirect3DTexture9* target = nullptr;
    IDirect3DSurface9* targetSurface = nullptr;
    ID3DXSprite* sprite = nullptr;

    bool create()
    {
        if (!raw.create(L"UlvoBenchSpritePixels", kWidth, kHeight))
            return false;
        for (int p = 0; p < 2; ++p) {
            if (FAILED(device->CreateTexture(kWidth, kHeight, p == 0 ? 1 : 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                             &pictures[p], nullptr)))
                return false;
            for (DWORD level = 0; level < pictures[p]->GetLevelCount(); ++level) {
                D3DSURFACE_DESC desc{};
                pictures[p]->GetLevelDesc(level, &desc);
                D3DLOCKED_RECT locked{};
                pictures[p]->LockRect(level, &locked, nullptr, 0);
                // Stripes of colour with soft and clear alpha, as sprites' pictures have.
                for (UINT y = 0; y < desc.Height; ++y)
                    for (UINT x = 0; x < desc.Width; ++x)
                        reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                            D3DCOLOR_ARGB(((x / 8 + y / 8) % 3) * 127, x & 255, y & 255, 128);
                pictures[p]->UnlockRect(level);
            }
        }
        if (FAILED(device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                         &target, nullptr)))
            return false;
        target->GetSurfaceLevel(0, &targetSurface);
        device->SetRenderTarget(0, targetSurface);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        return SUCCEEDED(D3DXCreateSprite(device, &sprite));
    }

    ~Scene()
    {
        for (IUnknown* object :
             std::initializer_list<IUnknown*>{sprite, targetSurface, target, pictures[0], pictures[1]})
            if (object)
                object->Release();
    }

    bool writeTarget(const char* path)
    {
        IDirect3DSurface9* memory = nullptr;
        if (FAILED(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &memory,
                                                       nullptr)))
            return false;
        bool written = false;
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(device->GetRenderTargetData(targetSurface, memory)) &&
            SUCCEEDED(memory->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            if (FILE* file = std::fopen(path, "wb")) {
                written = true;
                for (UINT y = 0; y < kHeight; ++y)
                    written = written && std::fwrite(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch, 4,
                                                     kWidth, file) == kWidth;
                written = std::fclose(file) == 0 && written;
            }
            memory->UnlockRect();
        }
        memory->Release();
        return written;
    }

    void frame(IDirect3DTexture9* picture, float scale, Change change)
    {
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
        device->BeginScene();
        sprite->Begin(D3DXSPRITE_ALPHABLEND);
        if (change == kMipNone || change == kTextureOnly)
            device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        if (change == kNoAlphaTest || change == kTextureOnly)
            device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        if (change == kTextureOnly) {
            device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
            device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        D3DXMATRIX transform;
        D3DXMatrixScaling(&transform, scale, scale, 1.0f);
        sprite->SetTransform(&transform);
        const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
        for (int layer = 0; layer < kLayers; ++layer)
            sprite->Draw(picture, nullptr, nullptr, &at, 0xFFFFFFFF);
        sprite->End();
        device->EndScene();
        raw.finish(targetSurface);
    }
};

// Arguments: levels (0 one, 1 a full chain), scale in percent, the change after Begin.
void BM_SpritePixels(benchmark::State& state)
{
    Scene scene;
    if (!scene.create()) {
        state.SkipWithError("no Direct3D device (offscreen GL unavailable)");
        return;
    }
    IDirect3DTexture9* picture = scene.pictures[state.range(0)];
    const float scale = static_cast<float>(state.range(1)) / 100.0f;
    const auto change = static_cast<Change>(state.range(2));
    for (int i = 0; i < 3; ++i)
        scene.frame(picture, scale, change);
    const char* prefix = std::getenv("SPRITE_PIXELS_FRAME");
    if (prefix && *prefix) {
        char name[512];
        std::snprintf(name, sizeof name, "%s-%d-%d-%d.raw", prefix, static_cast<int>(state.range(0)),
                      static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
        if (!scene.writeTarget(name)) {
            state.SkipWithError("the target could not be written");
            return;
        }
    }
    const double process = seconds(CLOCK_PROCESS_CPUTIME_ID);
    for (auto _ : state)
        scene.frame(picture, scale, change);
    state.counters["process_ms"] =
        (seconds(CLOCK_PROCESS_CPUTIME_ID) - process) / static_cast<double>(state.iterations()) * 1e3;
}
BENCHMARK(BM_SpritePixels)
    ->ArgsProduct({{0, 1}, {100, 93}, {kNone, kMipNone, kNoAlphaTest, kTextureOnly}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
