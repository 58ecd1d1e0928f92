// Textures, surfaces and volumes.
#include "d3d9/Resources.h"

#include "d3d9/Device.h"
#include "d3d9/MipChain.h"
#include "common/Diagnostics.h"
#include <platform_app.h>

#include <algorithm>

using namespace GLFn;

namespace D3D9Internal {

namespace {

// Default and managed pools get GL storage; system-memory and scratch resources live in memory
// only.
bool gpuPool(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED;
}

// Managed levels whose GL storage holds exactly the bytes locked (8-bit ARGB and luminance with
// alpha, and 8-bit RGB whose padding bytes read back unchanged) need no memory copy once filled;
// other formats keep theirs, as GL may not give their bytes back unchanged.
bool releasesMemoryAfterFill(D3DPOOL pool, D3DFORMAT format)
{
    // X8R8G8B8 is listed, but Image::readsBackAsStored still keeps the copy of any fill whose
    // padding bytes are not 0xFF.
    return pool == D3DPOOL_MANAGED && (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8L8);
}

RECT wholeRect(UINT width, UINT height)
{
    return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

// A null rect means the whole level. Negative or empty rects are rejected here, while bounds
// against the level are left to Image::validBox. For example, {2,3,10,8} becomes the box
// {2,3,10,8,0,1}.
bool rectToBox(const RECT* rect, UINT width, UINT height, D3DBOX& box)
{
    RECT r = rect ? *rect : wholeRect(width, height);
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top)
        return false;
    box = D3DBOX{static_cast<UINT>(r.left),
                 static_cast<UINT>(r.top),
                 static_cast<UINT>(r.right),
                 static_cast<UINT>(r.bottom),
                 0,
                 1};
    return true;
}

// On failure the caller's rect is cleared to pitch 0 and null bits. On success only the row pitch
// is passed on, as a rect has no slices.
HRESULT lockImageRect(Image& image, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags)
{
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (!rectToBox(rect, image.width(), image.height(), box))
        return D3DERR_INVALIDCALL;
    D3DLOCKED_BOX out{};
    HRESULT hr = image.lock(&box, flags, &out);
    if (FAILED(hr)) {
        locked->Pitch = 0;
        locked->pBits = nullptr;
        return hr;
    }
    locked->Pitch = out.RowPitch;
    locked->pBits = out.pBits;
    return D3D_OK;
}

// Texture creation rules shared by the three texture types; D3D_OK or the failure to report.
HRESULT checkTextureArguments(Device* device, DWORD usage, D3DFORMAT format, D3DPOOL pool, bool volume,
                              const FormatInfo*& info)
{
    // The checks run in order, and the first failure is returned. An unknown format is logged. A
    // block format needs S3TC support and otherwise gives NOTAVAILABLE. Dynamic usage cannot be
    // managed.
    info = formatInfo(format);
    if (!info) {
        Diagnostics::error("Direct3D", "texture format %u is not supported", static_cast<unsigned>(format));
        return D3DERR_INVALIDCALL;
    }
    if (isCompressed(*info) && !device->features().s3tc)
        return D3DERR_NOTAVAILABLE;
    if (pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    // Render targets and depth textures must be in the default pool, must not be volumes, and need
    // a format that supports that use.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) {
        if (pool != D3DPOOL_DEFAULT || volume)
            return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_RENDERTARGET) && !info->renderTarget)
            return D3DERR_INVALIDCALL;
        if ((usage & D3DUSAGE_DEPTHSTENCIL) && !info->depth)
            return D3DERR_INVALIDCALL;
    }
    // A depth format used without DEPTHSTENCIL is accepted only in the scratch pool.
    if (info->depth && !(usage & D3DUSAGE_DEPTHSTENCIL) && pool != D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// `levels` is how many levels are exposed for locking; `glLevels` is how many GL stores. With
// AUTOGENMIPMAP, one level is exposed and GL gets the full chain. Otherwise a request of 0 means
// the full chain and a request of 3 gives 3 and 3.
HRESULT levelCounts(UINT requested, DWORD usage, UINT width, UINT height, UINT depth, UINT& levels, UINT& glLevels)
{
    UINT full = mipLevelCount(width, height, depth);
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (requested > 1)
            return D3DERR_INVALIDCALL;
        levels = 1;
        glLevels = full;
        return D3D_OK;
    }
    if (requested > full)
        return D3DERR_INVALIDCALL;
    levels = glLevels = requested == 0 ? full : requested;
    return D3D_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// BaseTextureObject

BaseTextureObject::BaseTextureObject(Device* device, D3DRESOURCETYPE type, const FormatInfo* info, D3DFORMAT format,
                                     DWORD usage, D3DPOOL pool, UINT levels, UINT glLevels)
    : ObjectBase(device, pool)
    , m_type(type)
    , m_info(info)
    , m_format(format)
    , m_usage(usage)
    , m_levels(levels)
    , m_glLevels(glLevels)
{
}

BaseTextureObject::~BaseTextureObject()
{
    // Deleting the GL texture also zeroes m_texture, which the level images see through the
    // pointer they were given.
    releaseGL();
}

bool BaseTextureObject::createGL(GLenum bindTarget, UINT width, UINT height, UINT depth, bool contentFollows)
{
    m_bindTarget = bindTarget;
    m_device->makeCurrent();
    // Errors left over from earlier calls are drained, so the single check after allocation
    // reflects only this texture.
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &m_texture);
    m_device->bindUploadTexture(bindTarget, m_texture);
    // The base level comes from the current LOD, so a texture remade after an eviction keeps the
    // LOD set on it.
    glTexParameteri(bindTarget, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(m_lod)); // kept over an eviction
    glTexParameteri(bindTarget, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_glLevels - 1));
    glTexParameteriv(bindTarget, GL_TEXTURE_SWIZZLE_RGBA, m_info->swizzle);
    const FormatInfo& f = *m_info;
    // A texture nothing is written into must read as 0 in every run, and the driver hands out
    // storage as it finds it (a render target too). Where GL clears a texture itself, the levels
    // are made without data and cleared in place; otherwise one block of zeros as large as the
    // first level is handed in for every level and face.
    const bool clearInPlace = !contentFollows && !isCompressed(f) && m_device->features().clearTexture;
    std::vector<uint8_t> zeros;
    // The zero block is sized for level 0 (times the depth for a volume), which is large enough
    // for every smaller level and face that reuses it.
    if (isCompressed(f) || !(contentFollows || clearInPlace))
        zeros.assign(static_cast<size_t>(levelBytes(f, width, height)) * (bindTarget == GL_TEXTURE_3D ? depth : 1), 0);
    const void* clear = contentFollows || clearInPlace ? nullptr : zeros.data();
    // A cube map allocates its six faces at each level, targets counting up from positive X.
    int faces = bindTarget == GL_TEXTURE_CUBE_MAP ? 6 : 1;
    for (UINT level = 0; level < m_glLevels; ++level) {
        GLsizei w = static_cast<GLsizei>(mipSize(width, level));
        GLsizei h = static_cast<GLsizei>(mipSize(height, level));
        GLsizei d = static_cast<GLsizei>(mipSize(depth, level));
        for (int face = 0; face < faces; ++face) {
            GLenum target = bindTarget == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : bindTarget;
            if (bindTarget == GL_TEXTURE_3D) {
                if (isCompressed(f)) {
                    glCompressedTexImage3D(target, static_cast<GLint>(level), f.internalFormat, w, h, d, 0,
                                           static_cast<GLsizei>(static_cast<size_t>(levelBytes(f, w, h)) * d),
                                           zeros.data());
                } else {
                    glTexImage3D(target, static_cast<GLint>(level), static_cast<GLint>(f.internalFormat), w, h, d, 0,
                                 f.glFormat, f.glType, clear);
                }
            } else if (isCompressed(f)) {
                glCompressedTexImage2D(target, static_cast<GLint>(level), f.internalFormat, w, h, 0,
                                       static_cast<GLsizei>(levelBytes(f, w, h)), zeros.data());
            } else {
                glTexImage2D(target, static_cast<GLint>(level), static_cast<GLint>(f.internalFormat), w, h, 0,
                             f.glFormat, f.glType, clear);
            }
        }
        // Every face (and slice) of the level at once; no data given means zeros.
        if (clearInPlace)
            glClearTexImage(m_texture, static_cast<GLint>(level), f.glFormat, f.glType, nullptr);
    }
    // One check covers every level and face. On failure the texture name stays set, and the
    // caller's Release frees it.
    GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        Diagnostics::error("Direct3D", "GL could not allocate a %ux%ux%u texture of format %u (error 0x%x)", width,
                           height, depth, static_cast<unsigned>(m_format), error);
        return false;
    }
    return true;
}

void BaseTextureObject::releaseGL()
{
    // The device's GL state is told of the deletion so it drops the name from what it tracks.
    if (m_texture && m_device) {
        m_device->makeCurrent();
        glDeleteTextures(1, &m_texture);
        m_device->glState().textureDeleted(m_texture);
    }
    m_texture = 0;
}

void BaseTextureObject::resolveMips()
{
    // The flag is cleared before the storage check, so a texture without storage does not stay
    // dirty.
    if (!m_mipsDirty)
        return;
    m_mipsDirty = false;
    if (!m_texture || !m_device)
        return;
    m_device->makeCurrent();
    m_device->bindUploadTexture(m_bindTarget, m_texture);
    // Level 0 is bound here, and halveOnProcessor reads through that binding.
    if (!halveOnProcessor())
        glGenerateMipmap(m_bindTarget);
}

// Mips are built on the processor only for plain 2D textures of 8-bit four-channel formats at LOD
// 0 that are neither render targets nor dynamic, and only when halvesExactly and the texel limit
// allow. Otherwise the caller falls back to glGenerateMipmap.
bool BaseTextureObject::halveOnProcessor()
{
    const D3DFORMAT format = m_format;
    const bool bytes = format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8B8G8R8 ||
                       format == D3DFMT_X8B8G8R8;
    if (m_type != D3DRTYPE_TEXTURE || !bytes || m_lod != 0 || (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)))
        return false;
    const Texture* self = static_cast<const Texture*>(this);
    uint32_t width = self->width(), height = self->height();
    if (!halvesExactly(width, height) || size_t(width) * height > kProcessorMipTexels)
        return false;
    const FormatInfo& f = *m_info;
    std::vector<uint8_t> level(size_t(width) * height * 4), next;
    glGetTexImage(GL_TEXTURE_2D, 0, f.glFormat, f.glType, level.data());
    // Each pass halves the previous result and clamps each side to 1. An 8x2 level gives 4x1, then
    // 2x1, then 1x1, and stops once both sides are 1 or the GL levels run out.
    for (UINT index = 1; index < m_glLevels && (width > 1 || height > 1); ++index) {
        next.resize(size_t(std::max(1u, width / 2)) * std::max(1u, height / 2) * 4);
        halveLevel(level.data(), width, height, next.data());
        width = std::max(1u, width / 2);
        height = std::max(1u, height / 2);
        glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(index), 0, 0, static_cast<GLsizei>(width),
                        static_cast<GLsizei>(height), f.glFormat, f.glType, next.data());
        // The halved level becomes the source of the next pass, and the old buffer is reused for
        // the next result.
        level.swap(next);
    }
    return true;
}

DWORD BaseTextureObject::setLod(DWORD lod)
{
    DWORD old = m_lod;
    // Only managed textures have an LOD; for the others 0 is returned and nothing changes.
    if (pool() != D3DPOOL_MANAGED)
        return 0;
    // The LOD is clamped to the last exposed level: with 5 levels, a request of 9 sets 4. The
    // previous value is returned.
    m_lod = std::min<DWORD>(lod, m_levels - 1);
    if (m_texture && m_device) {
        m_device->makeCurrent();
        m_device->bindUploadTexture(m_bindTarget, m_texture);
        glTexParameteri(m_bindTarget, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(m_lod));
    }
    return old;
}

HRESULT BaseTextureObject::setAutoGenFilter(D3DTEXTUREFILTERTYPE filter)
{
    if (!autoGenMips())
        return D3DERR_INVALIDCALL;
    if (filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR && filter != D3DTEXF_NONE && filter != D3DTEXF_ANISOTROPIC)
        return D3DERR_INVALIDCALL;
    // NONE is accepted but stored as LINEAR; any filter not listed is rejected.
    m_autoGenFilter = filter == D3DTEXF_NONE ? D3DTEXF_LINEAR : filter;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Surface

Surface::Surface(Device* device, Kind kind, D3DPOOL pool, bool implicit)
    : ObjectBase(device, pool, nullptr, implicit), m_kind(kind)
{
}

Surface::Surface(Device* device, BaseTextureObject* texture, IUnknown* container, Image* image, D3DFORMAT format,
                 DWORD usage, UINT, UINT)
    : ObjectBase(device, texture->pool(), texture)
    , m_kind(Kind::TextureLevel)
    , m_texture(texture)
    , m_container(container)
    , m_image(image)
{
    m_desc.Format = format;
    m_desc.Type = D3DRTYPE_SURFACE;
    m_desc.Usage = usage;
    m_desc.Pool = texture->pool();
    m_desc.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_desc.MultiSampleQuality = 0;
    m_desc.Width = image->width();
    m_desc.Height = image->height();
    // Default-pool levels lock only when the texture is dynamic.
    m_lockable = texture->pool() != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
}

Surface* Surface::create(Device* device, Kind kind, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                         bool lockable, D3DMULTISAMPLE_TYPE multiSample, DWORD quality, bool implicit)
{
    const FormatInfo* info = formatInfo(format);
    // A surface is refused for an unknown format, a zero or too-large side, an unknown pool, any
    // multisampling, or a block format without S3TC support.
    if (!info || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        pool > D3DPOOL_SCRATCH)
        return nullptr;
    if (multiSample != D3DMULTISAMPLE_NONE || quality != 0)
        return nullptr;
    if (isCompressed(*info) && !device->features().s3tc)
        return nullptr;
    DWORD usage = 0;
    switch (kind) {
    case Kind::RenderTarget:
        if (!info->renderTarget)
            return nullptr;
        usage = D3DUSAGE_RENDERTARGET;
        break;
    case Kind::DepthStencil:
        if (!info->depth)
            return nullptr;
        usage = D3DUSAGE_DEPTHSTENCIL;
        // A depth-stencil surface is lockable only if its format is, whatever the caller asked.
        lockable = info->lockable;
        break;
    case Kind::OffscreenPlain:
        if (info->depth && pool != D3DPOOL_SCRATCH)
            return nullptr;
        lockable = true;
        break;
    case Kind::TextureLevel:
        // Texture levels are made only by their texture, through the other constructor.
        return nullptr;
    }
    Surface* surface = new Surface(device, kind, pool, implicit);
    surface->m_desc = D3DSURFACE_DESC{format, D3DRTYPE_SURFACE, usage, pool, multiSample, quality, width, height};
    surface->m_lockable = lockable;
    // Only the default pool gets its own GL texture. Other pools keep the texels in the image's
    // memory.
    bool onGpu = pool == D3DPOOL_DEFAULT;
    surface->m_ownImage = std::make_unique<Image>(device, info, width, height, 1, !onGpu);
    surface->m_image = surface->m_ownImage.get();
    if (onGpu) {
        device->makeCurrent();
        while (glGetError() != GL_NO_ERROR) {}
        glGenTextures(1, &surface->m_ownTexture);
        device->bindUploadTexture(GL_TEXTURE_2D, surface->m_ownTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, info->swizzle);
        // A block format is given zeros, because its storage is specified with data; other formats
        // are made without data.
        if (isCompressed(*info)) {
            std::vector<uint8_t> zeros(levelBytes(*info, width, height), 0);
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, info->internalFormat, static_cast<GLsizei>(width),
                                   static_cast<GLsizei>(height), 0, static_cast<GLsizei>(zeros.size()), zeros.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(info->internalFormat), static_cast<GLsizei>(width),
                         static_cast<GLsizei>(height), 0, info->glFormat, info->glType, nullptr);
        }
        if (glGetError() != GL_NO_ERROR) {
            Diagnostics::error("Direct3D", "GL could not allocate a %ux%u surface of format %u", width, height,
                               static_cast<unsigned>(format));
            delete surface;
            return nullptr;
        }
        // The image uploads to and reads from the surface's own texture from now on.
        surface->m_image->setGL(&surface->m_ownTexture, GL_TEXTURE_2D, GL_TEXTURE_2D, 0);
    }
    return surface;
}

Surface::~Surface()
{
    releaseGL();
}

void Surface::releaseGL()
{
    if (m_ownTexture && m_device) {
        m_device->makeCurrent();
        glDeleteTextures(1, &m_ownTexture);
        m_device->glState().textureDeleted(m_ownTexture);
    }
    m_ownTexture = 0;
    // The own image is detached from the device, so later calls on it make no GL calls.
    if (m_ownImage)
        m_ownImage->detach();
}

bool Surface::hasInterface(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DSurface9;
}

HRESULT Surface::GetContainer(REFIID riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    // A texture level answers with its texture; any other surface answers with the device.
    if (m_container)
        return m_container->QueryInterface(riid, ppContainer);
    if (m_device)
        return m_device->QueryInterface(riid, ppContainer);
    *ppContainer = nullptr;
    return E_NOINTERFACE;
}

HRESULT Surface::GetDesc(D3DSURFACE_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

HRESULT Surface::LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    // A surface that cannot be locked fails and clears the caller's rect.
    if (!m_lockable) {
        if (pLockedRect)
            *pLockedRect = D3DLOCKED_RECT{0, nullptr};
        return D3DERR_INVALIDCALL;
    }
    if (m_texture) {
        // A texture whose content is deferred gets it before the lock, so the lock sees the
        // texels. Write locks are also reported to the texture.
        m_texture->ensureContent();
        if (!(Flags & D3DLOCK_READONLY))
            m_texture->contentWritten();
    }
    return lockImageRect(*m_image, pLockedRect, pRect, Flags);
}

HRESULT Surface::UnlockRect()
{
    HRESULT hr = m_image->unlock();
    // Only a change to level 0 marks the mips dirty, since generated levels derive from it.
    if (SUCCEEDED(hr) && m_texture && m_image->glLevel() == 0)
        m_texture->markMipsDirty();
    return hr;
}

HRESULT Surface::GetDC(HDC* phdc)
{
    // Device contexts are not supported; the out handle is cleared and the call fails.
    if (phdc)
        *phdc = nullptr;
    return D3DERR_INVALIDCALL;
}

HRESULT Surface::ReleaseDC(HDC)
{
    return D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------------------------
// Texture

Texture::Texture(Device* device, const FormatInfo* info, D3DFORMAT format, DWORD usage, D3DPOOL pool, UINT levels,
                 UINT glLevels, UINT width, UINT height)
    : BaseTextureObject(device, D3DRTYPE_TEXTURE, info, format, usage, pool, levels, glLevels)
    , m_width(width)
    , m_height(height)
{
}

Texture::~Texture()
{
    // Surfaces go before images, because each surface points at an image held in m_images.
    m_surfaces.clear();
    m_images.clear();
}

HRESULT Texture::create(Device* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                        D3DPOOL pool, Texture** out, bool contentFollows)
{
    *out = nullptr;
    if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = nullptr;
    HRESULT hr = checkTextureArguments(device, usage, format, pool, false, info);
    if (FAILED(hr))
        return hr;
    UINT count = 0, glCount = 0;
    if (FAILED(levelCounts(levels, usage, width, height, 1, count, glCount)))
        return D3DERR_INVALIDCALL;
    Texture* texture = new Texture(device, info, format, usage, pool, count, glCount, width, height);
    // Every pool but the default one keeps a memory copy of its levels.
    bool keep = pool != D3DPOOL_DEFAULT;
    // A managed texture whose content follows gets no GL storage now. Its first use runs
    // m_pendingContent, which restores the levels' cleared copies and then makes storage that
    // expects data.
    const bool awaiting = contentFollows && pool == D3DPOOL_MANAGED;
    if (awaiting) {
        texture->m_bindTarget = GL_TEXTURE_2D;
        texture->m_madeAwaitingContent = true;
        texture->m_pendingContent = [texture, width, height]() {
            for (auto& image : texture->m_images)
                image->restoreMemoryForFill();
            if (texture->m_device)
                texture->createGL(GL_TEXTURE_2D, width, height, 1, true);
        };
    } else if (gpuPool(pool) && !texture->createGL(GL_TEXTURE_2D, width, height, 1)) {
        // Release destroys the half-made texture. The caller gets null and an out-of-memory
        // result.
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    for (UINT level = 0; level < glCount; ++level) {
        // Levels GL makes itself (automatic mipmaps) are never locked: no memory copy for them.
        const bool keepLevel = keep && (level < count || !gpuPool(pool));
        auto image = std::make_unique<Image>(device, info, mipSize(width, level), mipSize(height, level), 1, keepLevel,
                                             awaiting);
        if (gpuPool(pool))
            image->setGL(&texture->m_texture, GL_TEXTURE_2D, GL_TEXTURE_2D, static_cast<GLint>(level));
        if (releasesMemoryAfterFill(pool, format))
            image->releaseMemoryAfterFill();
        // Only exposed levels get a surface, so m_surfaces[level] and m_images[level] match for
        // those levels.
        if (level < count)
            texture->m_surfaces.push_back(std::make_unique<Surface>(
                device, texture, static_cast<IDirect3DTexture9*>(texture), image.get(), format,
                usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP), 0,
                level));
        texture->m_images.push_back(std::move(image));
    }
    *out = texture;
    return D3D_OK;
}

void Texture::deferContent(std::function<void()> fill, std::function<void()> ahead)
{
    if (!fill)
        return;
    m_contentAhead = std::move(ahead);
    // A texture made awaiting its content has no storage yet, as if evicted.
    const bool awaiting = m_madeAwaitingContent && contentPending();
    m_madeAwaitingContent = false;
    // The fill runs at once for textures that are not managed, have no device, or have neither
    // storage nor pending content. ensureContent runs first so that any earlier pending content is
    // in place.
    if (pool() != D3DPOOL_MANAGED || !m_device || (!m_texture && !awaiting)) {
        ensureContent();
        fill();
        return;
    }
    // Otherwise the fill is kept and the storage dropped; the fill then runs whenever the content
    // is next needed.
    m_refill = std::move(fill);
    evict();
}

void Texture::readyContentAhead()
{
    // The early step runs only while the content is still pending.
    if (contentPending() && m_contentAhead)
        m_contentAhead();
}

bool Texture::canEvict() const
{
    // Eviction needs a fill to redo the content, storage to free, no fill still owed, and no level
    // locked.
    if (!m_refill || !m_texture || contentPending())
        return false;
    for (const auto& image : m_images) {
        if (image->isLocked())
            return false;
    }
    return true;
}

void Texture::evict()
{
    // After this, every level's glTexture() reads 0 until createGL runs again.
    releaseGL();
    for (auto& image : m_images)
        image->dropMemoryUntilFill();
    m_pendingContent = [this]() {
        for (auto& image : m_images)
            image->restoreMemoryForFill();
        // Each level gets its cleared copy back before the new storage is made. Without a device,
        // a fill or storage, the content is left as is.
        if (!m_device || !m_refill || !createGL(GL_TEXTURE_2D, m_width, m_height, 1, true))
            return;
        std::function<void()> fill = m_refill; // the fill's own locks must not forget it
        // m_filling stays set for as long as the fill runs.
        m_filling = true;
        fill();
        m_filling = false;
    };
}

void Texture::detachChildren()
{
    // Surfaces and images are both cut from the device, so none of them issues GL calls
    // afterwards.
    for (auto& surface : m_surfaces)
        surface->detach();
    for (auto& image : m_images)
        image->detach();
}

bool Texture::hasInterface(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
           riid == IID_IDirect3DTexture9;
}

HRESULT Texture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    // Only exposed levels have a description.
    if (!pDesc || Level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->GetDesc(pDesc);
}

HRESULT Texture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel)
{
    if (!ppSurfaceLevel)
        return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    // The surface may be copied from or handed to D3DX: it shows the texels.
    ensureContent();
    *ppSurfaceLevel = m_surfaces[Level].get();
    addRef();
    return D3D_OK;
}

HRESULT Texture::LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags)
{
    if (Level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->LockRect(pLockedRect, pRect, Flags);
}

HRESULT Texture::UnlockRect(UINT Level)
{
    if (Level >= m_surfaces.size())
        return D3DERR_INVALIDCALL;
    return m_surfaces[Level]->UnlockRect();
}

HRESULT Texture::AddDirtyRect(const RECT* pDirtyRect)
{
    // Deferred content is made first, whatever the pool.
    ensureContent();
    // Locks upload as they end; a region locked with D3DLOCK_NO_DIRTY_UPDATE is sent here.
    if (pool() != D3DPOOL_MANAGED)
        return D3D_OK;
    D3DBOX box;
    if (!rectToBox(pDirtyRect, m_width, m_height, box))
        return D3DERR_INVALIDCALL;
    for (UINT level = 0; level < m_levels; ++level) {
        // Each level's box is the rect scaled down, with the right and bottom rounded up and kept
        // at least 1. At level 2, the rect {5,3,11,7} gives {1,0,3,2}, which is then clamped to
        // the level's size.
        D3DBOX scaled{box.Left >> level,
                      box.Top >> level,
                      std::max(1u, (box.Right + (1u << level) - 1) >> level),
                      std::max(1u, (box.Bottom + (1u << level) - 1) >> level),
                      0,
                      1};
        Image& image = *m_images[level];
        scaled.Right = std::min(scaled.Right, image.width());
        scaled.Bottom = std::min(scaled.Bottom, image.height());
        // For block formats the start is moved back to a block edge.
        if (isCompressed(info())) {
            scaled.Left &= ~3u;
            scaled.Top &= ~3u;
        }
        // Boxes left empty after clamping are skipped.
        if (scaled.Left < scaled.Right && scaled.Top < scaled.Bottom)
            image.upload(&scaled);
    }
    // Generated levels are rebuilt from level 0 at their next resolve.
    markMipsDirty();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// CubeTexture

CubeTexture::CubeTexture(Device* device, const FormatInfo* info, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         UINT levels, UINT glLevels, UINT edge)
    : BaseTextureObject(device, D3DRTYPE_CUBETEXTURE, info, format, usage, pool, levels, glLevels), m_edge(edge)
{
}

CubeTexture::~CubeTexture()
{
    m_surfaces.clear();
    m_images.clear();
}

HRESULT CubeTexture::create(Device* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            CubeTexture** out)
{
    *out = nullptr;
    if (edge == 0 || edge > kMaxTextureSide)
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = nullptr;
    // A cube texture never waits for its content: its GL storage is made at once.
    HRESULT hr = checkTextureArguments(device, usage, format, pool, false, info);
    if (FAILED(hr))
        return hr;
    UINT count = 0, glCount = 0;
    if (FAILED(levelCounts(levels, usage, edge, edge, 1, count, glCount)))
        return D3DERR_INVALIDCALL;
    CubeTexture* texture = new CubeTexture(device, info, format, usage, pool, count, glCount, edge);
    bool keep = pool != D3DPOOL_DEFAULT;
    if (gpuPool(pool) && !texture->createGL(GL_TEXTURE_CUBE_MAP, edge, edge, 1)) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    for (UINT face = 0; face < 6; ++face) {
        for (UINT level = 0; level < glCount; ++level) {
            UINT size = mipSize(edge, level);
            // Every level, generated ones included, keeps a copy in pools other than the default
            // one, and every level gets a surface.
            auto image = std::make_unique<Image>(device, info, size, size, 1, keep);
            if (gpuPool(pool))
                image->setGL(&texture->m_texture, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                             static_cast<GLint>(level));
            if (releasesMemoryAfterFill(pool, format))
                image->releaseMemoryAfterFill();
            texture->m_surfaces.push_back(std::make_unique<Surface>(
                device, texture, static_cast<IDirect3DCubeTexture9*>(texture), image.get(), format,
                usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP),
                face, level));
            texture->m_images.push_back(std::move(image));
        }
    }
    *out = texture;
    return D3D_OK;
}

void CubeTexture::detachChildren()
{
    for (auto& surface : m_surfaces)
        surface->detach();
    for (auto& image : m_images)
        image->detach();
}

bool CubeTexture::hasInterface(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
           riid == IID_IDirect3DCubeTexture9;
}

Surface* CubeTexture::face(UINT face, UINT level)
{
    if (face >= 6 || level >= m_levels)
        return nullptr;
    // The images are stored face by face, each face holding every GL level. With 4 GL levels, face
    // 2 at level 1 is index 9. Levels past the exposed count are refused.
    return m_surfaces[face * m_glLevels + level].get();
}

HRESULT CubeTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc)
{
    Surface* surface = face(0, Level);
    if (!pDesc || !surface)
        return D3DERR_INVALIDCALL;
    return surface->GetDesc(pDesc);
}

HRESULT CubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES FaceType, UINT Level, IDirect3DSurface9** ppCubeMapSurface)
{
    if (!ppCubeMapSurface)
        return D3DERR_INVALIDCALL;
    // The caller's pointer is set before the check, so a bad face or level leaves it null.
    Surface* surface = face(static_cast<UINT>(FaceType), Level);
    *ppCubeMapSurface = surface;
    if (!surface)
        return D3DERR_INVALIDCALL;
    addRef();
    return D3D_OK;
}

HRESULT CubeTexture::LockRect(D3DCUBEMAP_FACES FaceType, UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect,
                              DWORD Flags)
{
    Surface* surface = face(static_cast<UINT>(FaceType), Level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->LockRect(pLockedRect, pRect, Flags);
}

HRESULT CubeTexture::UnlockRect(D3DCUBEMAP_FACES FaceType, UINT Level)
{
    Surface* surface = face(static_cast<UINT>(FaceType), Level);
    if (!surface)
        return D3DERR_INVALIDCALL;
    return surface->UnlockRect();
}

HRESULT CubeTexture::AddDirtyRect(D3DCUBEMAP_FACES FaceType, const RECT*)
{
    // Faces past the sixth are refused in every pool.
    if (static_cast<UINT>(FaceType) >= 6)
        return D3DERR_INVALIDCALL;
    if (pool() != D3DPOOL_MANAGED)
        return D3D_OK;
    // The rect is ignored: every exposed level of the face is uploaded whole.
    for (UINT level = 0; level < m_levels; ++level)
        m_images[static_cast<UINT>(FaceType) * m_glLevels + level]->upload();
    markMipsDirty();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Volume and VolumeTexture

Volume::Volume(Device* device, VolumeTexture* texture, Image* image, D3DFORMAT format, DWORD usage, D3DPOOL pool)
    : ObjectBase(device, pool, texture), m_texture(texture), m_image(image)
{
    // The description comes from the level's image.
    m_desc = D3DVOLUME_DESC{format, D3DRTYPE_VOLUME, usage, pool, image->width(), image->height(), image->depth()};
}

bool Volume::hasInterface(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DVolume9;
}

HRESULT Volume::GetContainer(REFIID riid, void** ppContainer)
{
    if (!ppContainer)
        return D3DERR_INVALIDCALL;
    return static_cast<IDirect3DVolumeTexture9*>(m_texture)->QueryInterface(riid, ppContainer);
}

HRESULT Volume::GetDesc(D3DVOLUME_DESC* pDesc)
{
    if (!pDesc)
        return D3DERR_INVALIDCALL;
    *pDesc = m_desc;
    return D3D_OK;
}

HRESULT Volume::LockBox(D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    if (!pLockedVolume)
        return D3DERR_INVALIDCALL;
    // A default-pool volume locks only when dynamic.
    if (m_desc.Pool == D3DPOOL_DEFAULT && !(m_desc.Usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    return m_image->lock(pBox, Flags, pLockedVolume);
}

HRESULT Volume::UnlockBox()
{
    HRESULT hr = m_image->unlock();
    // Only a change to level 0 marks the mips dirty.
    if (SUCCEEDED(hr) && m_image->glLevel() == 0)
        m_texture->markMipsDirty();
    return hr;
}

VolumeTexture::VolumeTexture(Device* device, const FormatInfo* info, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                             UINT levels, UINT glLevels)
    : BaseTextureObject(device, D3DRTYPE_VOLUMETEXTURE, info, format, usage, pool, levels, glLevels)
{
}

VolumeTexture::~VolumeTexture()
{
    m_volumes.clear();
    m_images.clear();
}

HRESULT VolumeTexture::create(Device* device, UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, VolumeTexture** out)
{
    *out = nullptr;
    if (width == 0 || height == 0 || depth == 0)
        return D3DERR_INVALIDCALL;
    const FormatInfo* info = nullptr;
    HRESULT hr = checkTextureArguments(device, usage, format, pool, true, info);
    if (FAILED(hr))
        return hr;
    UINT count = 0, glCount = 0;
    // Level counts follow the same rules as 2D textures, now across the depth as well.
    if (FAILED(levelCounts(levels, usage, width, height, depth, count, glCount)))
        return D3DERR_INVALIDCALL;
    VolumeTexture* texture = new VolumeTexture(device, info, format, usage, pool, count, glCount);
    bool keep = pool != D3DPOOL_DEFAULT;
    // A volume texture's GL storage is made at once; its content is never deferred.
    if (gpuPool(pool) && !texture->createGL(GL_TEXTURE_3D, width, height, depth)) {
        texture->Release();
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    for (UINT level = 0; level < glCount; ++level) {
        auto image = std::make_unique<Image>(device, info, mipSize(width, level), mipSize(height, level),
                                             mipSize(depth, level), keep);
        if (gpuPool(pool))
            image->setGL(&texture->m_texture, GL_TEXTURE_3D, GL_TEXTURE_3D, static_cast<GLint>(level));
        if (releasesMemoryAfterFill(pool, format))
            image->releaseMemoryAfterFill();
        // A volume's usage keeps only the DYNAMIC bit, which is what LockBox checks.
        if (level < count)
            texture->m_volumes.push_back(
                std::make_unique<Volume>(device, texture, image.get(), format, usage & D3DUSAGE_DYNAMIC, pool));
        texture->m_images.push_back(std::move(image));
    }
    *out = texture;
    return D3D_OK;
}

void VolumeTexture::detachChildren()
{
    for (auto& volume : m_volumes)
        volume->detach();
    for (auto& image : m_images)
        image->detach();
}

bool VolumeTexture::hasInterface(REFIID riid) const
{
    return riid == IID_IUnknown || riid == IID_IDirect3DResource9 || riid == IID_IDirect3DBaseTexture9 ||
           riid == IID_IDirect3DVolumeTexture9;
}

HRESULT VolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc)
{
    if (!pDesc || Level >= m_volumes.size())
        return D3DERR_INVALIDCALL;
    return m_volumes[Level]->GetDesc(pDesc);
}

HRESULT VolumeTexture::GetVolumeLevel(UINT Level, IDirect3DVolume9** ppVolumeLevel)
{
    if (!ppVolumeLevel)
        return D3DERR_INVALIDCALL;
    *ppVolumeLevel = nullptr;
    if (Level >= m_volumes.size())
        return D3DERR_INVALIDCALL;
    *ppVolumeLevel = m_volumes[Level].get();
    addRef();
    return D3D_OK;
}

HRESULT VolumeTexture::LockBox(UINT Level, D3DLOCKED_BOX* pLockedVolume, const D3DBOX* pBox, DWORD Flags)
{
    if (Level >= m_volumes.size())
        return D3DERR_INVALIDCALL;
    return m_volumes[Level]->LockBox(pLockedVolume, pBox, Flags);
}

HRESULT VolumeTexture::UnlockBox(UINT Level)
{
    if (Level >= m_volumes.size())
        return D3DERR_INVALIDCALL;
    return m_volumes[Level]->UnlockBox();
}

HRESULT VolumeTexture::AddDirtyBox(const D3DBOX*)
{
    if (pool() != D3DPOOL_MANAGED)
        return D3D_OK;
    // The box is ignored: every exposed level is uploaded whole.
    for (UINT level = 0; level < m_levels; ++level)
        m_images[level]->upload();
    markMipsDirty();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------

BaseTextureObject* textureObject(IDirect3DBaseTexture9* texture)
{
    // An interface that is not one of these objects gives null.
    return texture ? dynamic_cast<BaseTextureObject*>(texture) : nullptr;
}

HRESULT createTextureAwaitingContent(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                     D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out)
{
    if (!device || !out)
        return D3DERR_INVALIDCALL;
    Device* own = dynamic_cast<Device*>(device);
    // A device that is not this one just creates a plain texture, without the awaiting step.
    if (!own)
        return device->CreateTexture(width, height, levels, usage, format, pool, out, nullptr);
    *out = nullptr;
    Texture* texture = nullptr;
    // The last argument makes a managed texture wait for its content without GL storage.
    const HRESULT hr = Texture::create(own, width, height, levels, usage, format, pool, &texture, true);
    if (SUCCEEDED(hr))
        *out = texture;
    return hr;
}

bool deferTextureContent(IDirect3DTexture9* texture, std::function<void()> fill, std::function<void()> ahead)
{
    Texture* object = texture ? dynamic_cast<Texture*>(texture) : nullptr;
    // The call returns false only when the texture is not one of this module's 2D textures.
    if (!object)
        return false;
    object->deferContent(std::move(fill), std::move(ahead));
    return true;
}

Surface* surfaceObject(IDirect3DSurface9* surface)
{
    return surface ? dynamic_cast<Surface*>(surface) : nullptr;
}

} // namespace D3D9Internal

void PlatformDecodeTextureAhead(IDirect3DBaseTexture9* texture)
{
    // Only 2D textures run their early content step.
    if (auto* object = texture ? dynamic_cast<D3D9Internal::Texture*>(texture) : nullptr)
        object->readyContentAhead();
}
