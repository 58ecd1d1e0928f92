// What drawing a line of text costs through a D3DX font, offscreen: with every glyph already on
// its page (a text drawn again), and with every glyph new (the first time a text shows: each is
// rendered by FreeType and put on the font's page). The new case starts each iteration with a
// fresh font whose page already exists, so that it times the glyphs alone. Each frame is waited
// for by reading one pixel back; the CPU column is the main thread's.
#include "RawDevice.h"

#include <d3d9.h>
#include <d3dx9font.h>

#include <benchmark/benchmark.h>

namespace {

constexpr UINT kWidth = 640;
constexpr UINT kHeight = 120;
const wchar_t kText[] = L"Sphinx of black quartz, judge my vow! 0123456789";

struct Scene {
    BenchSupport::RawDevice raw;
    IDirect3DSurface9* backBuffer = nullptr;
    ID3DXFont* font = nullptr;

    bool create()
    {
        if (!raw.create(L"UlvoBenchFonts", kWidth, kHeight))
            return false;
        raw.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        return backBuffer && newFont();
    }

    // A font with no glyph but the one that made its page.
    bool newFont()
    {
        if (font)
            font->Release();
        font = nullptr;
        if (FAILED(D3DXCreateFontW(raw.device, 28, 0, FW_NORMAL, 1, FALSE, DEFAULT_CHARSET, 0, 0, 0, L"Arial", &font)))
            return false;
        frame(L"_");
        return true;
    }

    void frame(const wchar_t* text)
    {
        raw.device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF204060, 1.0f, 0);
        raw.device->BeginScene();
        RECT rect{8, 8, static_cast<LONG>(kWidth) - 8, static_cast<LONG>(kHeight) - 8};
        font->DrawTextW(nullptr, text, -1, &rect, DT_LEFT | DT_TOP | DT_WORDBREAK, 0xFFFFFFFF);
        raw.device->EndScene();
        raw.finish(backBuffer);
    }

    ~Scene()
    {
        if (font)
            font->Release();
        if (backBuffer)
            backBuffer->Release();
    }
};

// Argument: 1 every glyph new, 0 every glyph cached, 2 a new font's first texts (its page made and
// the "_" that makes it drawn, then the line: what a menu's first frame pays per font).
void BM_TextGlyphs(benchmark::State& state)
{
    Scene scene;
    if (!scene.create()) {
        state.SkipWithError("no Direct3D device (offscreen GL unavailable)");
        return;
    }
    const bool fresh = state.range(0) != 0, withPage = state.range(0) == 2;
    scene.frame(kText);
    for (auto _ : state) {
        if (fresh) {
            if (!withPage)
                state.PauseTiming();
            if (!scene.newFont()) {
                state.SkipWithError("no font");
                return;
            }
            if (!withPage)
                state.ResumeTiming();
        }
        scene.frame(kText);
    }
}
BENCHMARK(BM_TextGlyphs)->ArgName("new")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
