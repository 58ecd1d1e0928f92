// The Direct3D object: one adapter standing for SDL's display 0 and the GL driver.
#include "d3d9/Direct3D9.h"

#include "d3d9/Device.h"
#include "d3d9/Formats.h"
#include "window/WindowInternal.h"
#include "common/Diagnostics.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace D3D9Internal {

namespace {

// Sizes offered besides the desktop's own mode when SDL lists no more than one (a display with
// a single mode, or its offscreen driver), so mode choice has something to choose from; only
// those that fit inside the desktop.
const struct {
    UINT width, height;
} kCommonModes[] = {{640, 480},   {800, 600},  {1024, 768}, {1152, 864}, {1280, 720},  {1280, 800},  {1280, 960},
                    {1280, 1024}, {1366, 768}, {1440, 900}, {1600, 900}, {1600, 1200}, {1680, 1050}, {1920, 1080}};

// Maps an SDL bits-per-pixel count to a display format: anything above 16 (24 or 32) becomes
// X8R8G8B8, and 16 or less (15 or 16) becomes R5G6B5.
D3DFORMAT formatForBits(int bits)
{
    return bits > 16 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5;
}

// Display modes of a format: SDL's modes, 32-bit ones also offered in R5G6B5 (as Windows
// offers 16-bit modes on 32-bit displays). Full screen keeps the desktop's mode and scales the
// picture, so modes larger than the desktop are left out: the largest is the desktop's own.
std::vector<D3DDISPLAYMODE> modesFor(D3DFORMAT format)
{
    std::vector<D3DDISPLAYMODE> modes;
    // Only the two display formats get modes. Any other format, including D3DFMT_UNKNOWN, yields
    // an empty list, so GetAdapterModeCount reports 0 and EnumAdapterModes returns
    // D3DERR_NOTAVAILABLE.
    if (format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5)
        return modes;
    const D3DDISPLAYMODE desktop = desktopMode();
    // If the video subsystem cannot be started, the count stays 0 and the list is built only from
    // the desktop fallback and the common sizes below.
    int count = Win32Internal::ensureVideo() ? SDL_GetNumDisplayModes(0) : 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        // A mode SDL fails to report, or reports with a non-positive size, is skipped rather than
        // failing the whole enumeration.
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w <= 0 || mode.h <= 0)
            continue;
        int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        // Modes of 16 bits or less are kept for R5G6B5 but not for X8R8G8B8, while deeper modes
        // pass for both, which is how a 32-bit display also lists its sizes in R5G6B5.
        if (format == D3DFMT_X8R8G8B8 && bits <= 16)
            continue;
        if (static_cast<UINT>(mode.w) > desktop.Width || static_cast<UINT>(mode.h) > desktop.Height)
            continue;
        // SDL gives 0 when the rate is unknown; 60 is used instead so every listed mode has a
        // nonzero refresh rate.
        UINT refresh = mode.refresh_rate > 0 ? static_cast<UINT>(mode.refresh_rate) : 60;
        modes.push_back(D3DDISPLAYMODE{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h), refresh, format});
    }
    // With one mode or none, the common sizes are added. Example: a 1920x1080 desktop whose only
    // SDL mode is 1920x1080 at 60 Hz gives 1 + 14 = 15 entries; the common 1920x1080 at 60
    // duplicates SDL's, so 14 remain after the erase below.
    if (modes.size() <= 1) {
        // An empty list first gets the desktop mode itself, so the largest size offered is still
        // the desktop's, at its own refresh rate.
        if (modes.empty())
            modes.push_back(D3DDISPLAYMODE{desktop.Width, desktop.Height, desktop.RefreshRate, format});
        for (const auto& m : kCommonModes) {
            if (m.width <= desktop.Width && m.height <= desktop.Height)
                modes.push_back(D3DDISPLAYMODE{m.width, m.height, 60, format});
        }
    }
    // Sorting by width, then height, then refresh rate puts equal modes side by side, which
    // std::unique needs. It also fixes what an index means for EnumAdapterModes: index 0 is the
    // smallest mode and the last is the largest.
    std::sort(modes.begin(), modes.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
        if (a.Width != b.Width)
            return a.Width < b.Width;
        if (a.Height != b.Height)
            return a.Height < b.Height;
        return a.RefreshRate < b.RefreshRate;
    });
    // Duplicates come from SDL listing one size in several pixel formats that map to the same D3D
    // format, and from common sizes matching SDL's. Every entry carries the same format, so format
    // is left out of the comparison.
    modes.erase(std::unique(modes.begin(), modes.end(),
                            [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                                return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate;
                            }),
                modes.end());
    return modes;
}

} // namespace

// Reads SDL's desktop mode for display 0. If video is unavailable, SDL fails, or the size is
// non-positive, it returns the fixed fallback size at 60 Hz in X8R8G8B8, so callers always get a
// usable mode.
D3DDISPLAYMODE desktopMode()
{
    SDL_DisplayMode mode;
    if (Win32Internal::ensureVideo() && SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
        // A pixel format that SDL gives no bit count for reads as 0 bits and is treated as 32,
        // giving X8R8G8B8 rather than R5G6B5.
        int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        return D3DDISPLAYMODE{static_cast<UINT>(mode.w), static_cast<UINT>(mode.h),
                              mode.refresh_rate > 0 ? static_cast<UINT>(mode.refresh_rate) : 60,
                              formatForBits(bits > 0 ? bits : 32)};
    }
    return D3DDISPLAYMODE{Win32Internal::kFallbackDesktopWidth, Win32Internal::kFallbackDesktopHeight, 60,
                          D3DFMT_X8R8G8B8};
}

// Answers CheckDeviceFormat through ordered checks. Buffer resource types are settled first
// without consulting the format table. Formats not in the table then fail. Finally, each requested
// usage bit must be backed by the format's table entry.
bool formatSupported(DWORD usage, D3DRESOURCETYPE type, D3DFORMAT format)
{
    if (type == D3DRTYPE_VERTEXBUFFER)
        return format == D3DFMT_VERTEXDATA;
    if (type == D3DRTYPE_INDEXBUFFER)
        return isIndexFormat(format);
    const FormatInfo* info = formatInfo(format);
    if (!info)
        return false;
    // A render target cannot be a volume texture, even when the format itself can be rendered to.
    if (usage & D3DUSAGE_RENDERTARGET) {
        if (!info->renderTarget || type == D3DRTYPE_VOLUMETEXTURE)
            return false;
    }
    // Depth formats pass only when depth-stencil usage is requested, and then only for surfaces
    // and plain textures. Without that bit every depth format fails, so a depth format is never
    // reported as an ordinary texture.
    if (usage & D3DUSAGE_DEPTHSTENCIL) {
        if (!info->depth || type == D3DRTYPE_VOLUMETEXTURE || type == D3DRTYPE_CUBETEXTURE)
            return false;
    } else if (info->depth) {
        return false;
    }
    // sRGB read or write queries are refused for floating-point formats and allowed for the rest.
    if ((usage & (D3DUSAGE_QUERY_SRGBREAD | D3DUSAGE_QUERY_SRGBWRITE)) && info->floatingPoint)
        return false;
    // Post-pixel-shader blending is reported for exactly the formats that can be render targets.
    if ((usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) && !info->renderTarget)
        return false;
    return true;
}

void fillCaps(D3DCAPS9& caps)
{
    // Zeroing the whole struct first means every field not set below reports no capability, or a
    // limit of zero.
    std::memset(&caps, 0, sizeof caps);
    caps.DeviceType = D3DDEVTYPE_HAL;
    caps.AdapterOrdinal = 0;
    caps.Caps2 = D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANMANAGERESOURCE;
    caps.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                   D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY |
                   D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM |
                   D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT |
                   D3DDEVCAPS_CANBLTSYSTONONLOCAL | D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    caps.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                             D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                             D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_INDEPENDENTWRITEMASKS |
                             D3DPMISCCAPS_SEPARATEALPHABLEND | D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS |
                             D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
    caps.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_MIPMAPLODBIAS |
                      D3DPRASTERCAPS_ANISOTROPY | D3DPRASTERCAPS_COLORPERSPECTIVE | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS;
    caps.ZCmpCaps = caps.AlphaCmpCaps = 0xFF;
    caps.SrcBlendCaps = caps.DestBlendCaps = 0x3FFF;
    caps.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND;
    caps.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_PROJECTED |
                       D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP |
                       D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
    DWORD filters = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
                    D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
                    D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    caps.TextureFilterCaps = caps.CubeTextureFilterCaps = caps.VolumeTextureFilterCaps = filters;
    DWORD address = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_BORDER |
                    D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    caps.TextureAddressCaps = caps.VolumeTextureAddressCaps = address;
    caps.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP;
    // Texture size, light, clip plane, stream, vertex-shader constant and render-target limits
    // come from shared constants, so changing one of those constants also changes what
    // applications are told here.
    caps.MaxTextureWidth = caps.MaxTextureHeight = kMaxTextureSide;
    caps.MaxVolumeExtent = 2048;
    caps.MaxTextureRepeat = 8192;
    caps.MaxTextureAspectRatio = 8192;
    caps.MaxAnisotropy = 16;
    caps.MaxVertexW = 1e10f;
    caps.GuardBandLeft = caps.GuardBandTop = -32768.0f;
    caps.GuardBandRight = caps.GuardBandBottom = 32768.0f;
    caps.StencilCaps = 0x1FF;
    caps.FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS | D3DFVFCAPS_PSIZE;
    caps.TextureOpCaps = 0x03FFFFFF;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                                D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    caps.MaxActiveLights = kMaxLights;
    caps.MaxUserClipPlanes = kClipPlaneCount;
    caps.MaxVertexBlendMatrices = 4;
    caps.MaxPointSize = 256.0f;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.MaxStreams = kStreamCount;
    caps.MaxStreamStride = 255;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.MaxVertexShaderConst = kVSConstF;
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PixelShader1xMaxValue = 65504.0f;
    caps.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES |
                    D3DDEVCAPS2_VERTEXELEMENTSCANSHARESTREAMOFFSET;
    caps.NumberOfAdaptersInGroup = 1;
    caps.DeclTypes = 0x3FF;
    caps.NumSimultaneousRTs = kMaxRenderTargets;
    caps.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    // The brace order follows the D3D9 struct fields: Caps, DynamicFlowControlDepth, NumTemps,
    // StaticFlowControlDepth, plus NumInstructionSlots for the pixel-shader struct.
    caps.VS20Caps = D3DVSHADERCAPS2_0{D3DVS20CAPS_PREDICATION, 24, 32, 4};
    caps.PS20Caps = D3DPSHADERCAPS2_0{0x1F, 24, 32, 4, 512};
    caps.VertexTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    caps.MaxVShaderInstructionsExecuted = 65535;
    caps.MaxPShaderInstructionsExecuted = 65535;
    caps.MaxVertexShader30InstructionSlots = 32768;
    caps.MaxPixelShader30InstructionSlots = 32768;
}

// There is exactly one adapter, so every method below treats any ordinal other than 0 as an
// invalid call, or as no modes or no monitor.
UINT Direct3D9::GetAdapterCount()
{
    return 1;
}

// The flags argument is ignored; the identifier is the same whatever the caller requests.
HRESULT Direct3D9::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9* pIdentifier)
{
    if (Adapter != 0 || !pIdentifier)
        return D3DERR_INVALIDCALL;
    // Zeroing first leaves the vendor, device, subsystem and revision IDs at 0 and keeps every
    // string field terminated.
    std::memset(pIdentifier, 0, sizeof *pIdentifier);
    std::snprintf(pIdentifier->Driver, sizeof pIdentifier->Driver, "opengl");
    std::snprintf(pIdentifier->Description, sizeof pIdentifier->Description, "OpenGL 3.3 core adapter");
    std::snprintf(pIdentifier->DeviceName, sizeof pIdentifier->DeviceName, "\\\\.\\DISPLAY1");
    // DriverVersion packs four 16-bit parts, highest first. Here the top part is 9, the bottom
    // part is 1 and the two middle parts are 0.
    pIdentifier->DriverVersion.QuadPart = (9LL << 48) | (0LL << 32) | 1;
    pIdentifier->DeviceIdentifier = GUID{0x6f70656e, 0x676c, 0x0033, {0, 0, 0, 0, 0, 0, 0, 1}};
    pIdentifier->WHQLLevel = 1;
    return D3D_OK;
}

// The mode list is rebuilt on every call, as it is in EnumAdapterModes. The count and the indices
// agree only while SDL's mode list stays the same between the two calls.
UINT Direct3D9::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format)
{
    if (Adapter != 0)
        return 0;
    return static_cast<UINT>(modesFor(Format).size());
}

HRESULT Direct3D9::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
        return D3DERR_INVALIDCALL;
    std::vector<D3DDISPLAYMODE> modes = modesFor(Format);
    // A format with no modes gives D3DERR_NOTAVAILABLE. An out-of-range index on a supported
    // format gives D3DERR_INVALIDCALL instead.
    if (modes.empty())
        return D3DERR_NOTAVAILABLE;
    if (Mode >= modes.size())
        return D3DERR_INVALIDCALL;
    *pMode = modes[Mode];
    return D3D_OK;
}

HRESULT Direct3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode)
{
    if (Adapter != 0 || !pMode)
        return D3DERR_INVALIDCALL;
    *pMode = desktopMode();
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                   D3DFORMAT BackBufferFormat, BOOL bWindowed)
{
    if (Adapter != 0)
        return D3DERR_INVALIDCALL;
    if (DevType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // A2R10G10B10 is accepted as the adapter format only for full screen. A windowed request with
    // it fails just as an unknown display format does.
    if (!isDisplayFormat(AdapterFormat) || (AdapterFormat == D3DFMT_A2R10G10B10 && bWindowed))
        return D3DERR_NOTAVAILABLE;
    // An unknown back-buffer format is accepted only in windowed mode. Full screen with it returns
    // D3DERR_INVALIDCALL rather than D3DERR_NOTAVAILABLE.
    if (BackBufferFormat == D3DFMT_UNKNOWN)
        return bWindowed ? D3D_OK : D3DERR_INVALIDCALL;
    return isBackBufferFormat(BackBufferFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                     D3DRESOURCETYPE RType, D3DFORMAT CheckFormat)
{
    if (Adapter != 0)
        return D3DERR_INVALIDCALL;
    // The adapter format only has to be a display format; it puts no limit on which check formats
    // pass.
    if (DeviceType != D3DDEVTYPE_HAL || !isDisplayFormat(AdapterFormat))
        return D3DERR_NOTAVAILABLE;
    return formatSupported(Usage, RType, CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT Direct3D9::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL,
                                              D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels)
{
    if (Adapter != 0)
        return D3DERR_INVALIDCALL;
    // Zeroing the out value first means any failure after this point leaves the caller with zero
    // quality levels. An invalid adapter returns before this and leaves the value untouched.
    if (pQualityLevels)
        *pQualityLevels = 0;
    if (DeviceType != D3DDEVTYPE_HAL || !formatInfo(SurfaceFormat))
        return D3DERR_NOTAVAILABLE;
    // Render targets are single-sampled here.
    if (MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_NOTAVAILABLE;
    // D3DMULTISAMPLE_NONE reports exactly one quality level.
    if (pQualityLevels)
        *pQualityLevels = 1;
    return D3D_OK;
}

HRESULT Direct3D9::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                          D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat)
{
    if (Adapter != 0)
        return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL || !isDisplayFormat(AdapterFormat))
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* target = formatInfo(RenderTargetFormat);
    const FormatInfo* depth = formatInfo(DepthStencilFormat);
    // Any renderable format pairs with any depth format in the table. Sizes and bit depths are not
    // compared.
    if (!target || !target->renderTarget || !depth || !depth->depth)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D9::CheckDeviceFormatConversion(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SourceFormat,
                                               D3DFORMAT TargetFormat)
{
    if (Adapter != 0)
        return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    const FormatInfo* source = formatInfo(SourceFormat);
    const FormatInfo* target = formatInfo(TargetFormat);
    // Conversion is allowed between any two non-depth formats in the table, provided the target
    // can be rendered to. The source itself need not be renderable.
    if (!source || !target || source->depth || target->depth || !target->renderTarget)
        return D3DERR_NOTAVAILABLE;
    return D3D_OK;
}

HRESULT Direct3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps)
{
    if (Adapter != 0 || !pCaps)
        return D3DERR_INVALIDCALL;
    if (DeviceType != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    fillCaps(*pCaps);
    return D3D_OK;
}

HMONITOR Direct3D9::GetAdapterMonitor(UINT Adapter)
{
    if (Adapter != 0)
        return nullptr;
    // Returns display 0's monitor handle; any other ordinal gets null.
    return Win32Internal::monitorForDisplay(0);
}

HRESULT Direct3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                D3DPRESENT_PARAMETERS* pPresentationParameters,
                                IDirect3DDevice9** ppReturnedDeviceInterface)
{
    // Only a null output pointer is rejected here. The adapter, device type, window and
    // presentation parameters go to Device::create without being checked. The output is cleared
    // before creation, so a failed call leaves the caller a null pointer.
    if (!ppReturnedDeviceInterface)
        return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    Device* device = nullptr;
    HRESULT hr =
        Device::create(this, Adapter, DeviceType, hFocusWindow, BehaviorFlags, pPresentationParameters, &device);
    // The new device is handed to the caller only when Device::create succeeds; its HRESULT is
    // returned either way.
    if (SUCCEEDED(hr))
        *ppReturnedDeviceInterface = device;
    return hr;
}

} // namespace D3D9Internal

IDirect3D9* Direct3DCreate9(UINT SDKVersion)
{
    // Requires the exact SDK version constant. Any other value logs the mismatch and returns null.
    if (SDKVersion != D3D_SDK_VERSION) {
        Diagnostics::error("Direct3DCreate9", "SDK version %u is not %u", SDKVersion, D3D_SDK_VERSION);
        return nullptr;
    }
    // Video must be started before adapter queries can reach SDL. If it cannot start, null is
    // returned with no diagnostic logged here.
    if (!Win32Internal::ensureVideo())
        return nullptr;
    return new D3D9Internal::Direct3D9();
}
