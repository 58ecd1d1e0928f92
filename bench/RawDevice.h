#pragma once
// The platform's Direct3D device without the engine, for the benchmarks that time the layer's own
// drawing: a popup window of the given size on the offscreen driver (unless another is set), a
// windowed device presenting without waiting, and a one-pixel probe through which a frame is waited
// for by reading it back.
#include <d3d9.h>
#include <windows.h>

#include "PixelProbe.h"

#include <cstdlib>
#include <initializer_list>

namespace BenchSupport {

struct RawDevice {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    PixelProbe probe;

    RawDevice() = default;
    RawDevice(const RawDevice&) = delete;
    RawDevice& operator=(const RawDevice&) = delete;

    // False when no device can be had (offscreen GL unavailable).
    bool create(const wchar_t* className, UINT width, UINT height)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = windowProc;
        wc.lpszClassName = className;
        RegisterClassExW(&wc);
        window = CreateWindowExW(0, className, L"bench", WS_POPUP, 0, 0, static_cast<int>(width),
                                 static_cast<int>(height), nullptr, nullptr, nullptr, nullptr);
        d3d = window ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            return false;
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = width;
        params.BackBufferHeight = height;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.hDeviceWindow = window;
        params.Windowed = TRUE;
        params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                     &params, &device)))
            return false;
        return probe.create(device);
    }

    void finish(IDirect3DSurface9* target) { probe.wait(device, target); }

    // The caller releases what it made on the device first.
    ~RawDevice()
    {
        probe.release();
        for (IUnknown* object : {static_cast<IUnknown*>(device), static_cast<IUnknown*>(d3d)})
            if (object)
                object->Release();
        if (window)
            DestroyWindow(window);
    }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

} // namespace BenchSupport
