#pragma once
// One pixel read back through system memory: the drawing benchmarks wait for the rasteriser with
// it, as a frame is not finished until a pixel of it can be read.
#include <d3d9.h>

#include <initializer_list>

namespace BenchSupport {

struct PixelProbe {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* memory = nullptr;

    PixelProbe() = default;
    PixelProbe(const PixelProbe&) = delete;
    PixelProbe& operator=(const PixelProbe&) = delete;
    ~PixelProbe() { release(); }

    bool create(IDirect3DDevice9* device, D3DFORMAT format = D3DFMT_A8R8G8B8)
    {
        device->CreateRenderTarget(1, 1, format, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr);
        device->CreateOffscreenPlainSurface(1, 1, format, D3DPOOL_SYSTEMMEM, &memory, nullptr);
        return target && memory;
    }

    // Waits until the drawing into `from` has finished by reading its first pixel back.
    void wait(IDirect3DDevice9* device, IDirect3DSurface9* from)
    {
        const RECT first{0, 0, 1, 1};
        device->StretchRect(from, &first, target, nullptr, D3DTEXF_POINT);
        device->GetRenderTargetData(target, memory);
    }

    // Before the device goes.
    void release()
    {
        for (IDirect3DSurface9** surface : {&memory, &target})
            if (*surface) {
                (*surface)->Release();
                *surface = nullptr;
            }
    }
};

} // namespace BenchSupport
