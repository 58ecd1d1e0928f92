// Locking, uploading and reading back one level of a texture or surface.
#include "d3d9/Image.h"

#include "d3d9/Device.h"

#include <algorithm>
#include <cstring>

using namespace GLFn;

namespace D3D9Internal {

// Sizes below 1 are raised to 1, so a mip size of 0 still gives a one-texel level. The keep flag
// is stored twice because m_keep changes as a managed level drops its copy and takes it back,
// while m_keptWhenMade is what dropMemoryUntilFill restores.
Image::Image(Device* device, const FormatInfo* info, UINT width, UINT height, UINT depth, bool keepInMemory,
             bool awaitingFill)
    : m_device(device)
    , m_info(info)
    , m_width(std::max(1u, width))
    , m_height(std::max(1u, height))
    , m_depth(std::max(1u, depth))
    , m_keep(keepInMemory)
    , m_keptWhenMade(keepInMemory)
{
    // The slice pitch is one row pitch for each row that rowCount reports for the height, and
    // byteSize multiplies it by the depth. Every offset that lock, write and uploadFrom compute
    // rests on these two values.
    m_pitch = rowPitch(*m_info, m_width);
    m_slicePitch = m_pitch * rowCount(*m_info, m_height);
    // A kept level that waits for its fill allocates nothing now, and restoreMemoryForFill makes
    // its zeroed copy later. Any other kept level starts as zeros. A level that is not kept has no
    // memory until a lock reads one back from GL.
    if (m_keep && awaitingFill)
        m_awaitingFill = true;
    else if (m_keep)
        m_memory.assign(byteSize(), 0);
}

// The texture is held as a pointer to the owner's name. When the owner deletes its storage (name
// 0) or makes new storage after an eviction, glTexture() sees the new name without setGL being
// called again.
void Image::setGL(const GLuint* texture, GLenum bindTarget, GLenum imageTarget, GLint level)
{
    m_texture = texture;
    m_bindTarget = bindTarget;
    m_imageTarget = imageTarget;
    m_level = level;
}

// A box is valid only when it is non-empty on all three axes and lies inside the level. For block
// formats the start must be on a block and the end on a block or the level's edge. On a 10x10
// level, {4,4,10,10} passes because Right equals the width, while {4,4,9,10} fails.
bool Image::validBox(const D3DBOX& box) const
{
    if (box.Left >= box.Right || box.Top >= box.Bottom || box.Front >= box.Back)
        return false;
    if (box.Right > m_width || box.Bottom > m_height || box.Back > m_depth)
        return false;
    if (isCompressed(*m_info)) {
        // Block formats lock whole blocks (a level smaller than a block is one block).
        if (box.Left % 4 || box.Top % 4)
            return false;
        if (box.Right % 4 && box.Right != m_width)
            return false;
        if (box.Bottom % 4 && box.Bottom != m_height)
            return false;
    }
    return true;
}

HRESULT Image::lock(const D3DBOX* box, DWORD flags, D3DLOCKED_BOX* out)
{
    // Only one lock at a time: a second lock before unlock fails and leaves the first lock's state
    // alone.
    if (!out || m_locked)
        return D3DERR_INVALIDCALL;
    D3DBOX whole{0, 0, m_width, m_height, 0, m_depth};
    // A null box locks the whole level, slice 0 up to the depth.
    D3DBOX region = box ? *box : whole;
    if (!validBox(region))
        return D3DERR_INVALIDCALL;
    bool part = false;
    // A level without a kept copy (default pool, or a managed level released after its fill) must
    // build the locked bytes from GL. A kept level hands out its memory directly.
    if (!m_keep) {
        if (!glTexture() || !m_device)
            return D3DERR_INVALIDCALL;
        const bool whole = region.Left == 0 && region.Top == 0 && region.Front == 0 && region.Right == m_width &&
                           region.Bottom == m_height && region.Back == m_depth;
        // A managed level locked again whole for writing is edited: it keeps its copy from now
        // on. Read-only locks and locks of a part (whose unlock sends just that part) borrow a
        // copy for the lock alone, which a discarding lock of a part need not read.
        const bool released = m_releasedAfterFill;
        // Worked cases for a released level. A whole lock with no flags gives false here, so
        // m_keep becomes true and the level is edited from now on. A read-only whole lock, or any
        // lock of a part, gives true: the copy lasts until unlock. A NO_DIRTY_UPDATE lock always
        // takes the copy back for good.
        m_lockCopyOnly = released && !(flags & D3DLOCK_NO_DIRTY_UPDATE) && ((flags & D3DLOCK_READONLY) || !whole);
        // A part whose copy goes at the unlock needs no more than its own rows: a glyph on a
        // font page would otherwise copy the whole page.
        part = m_lockCopyOnly && !whole && m_depth == 1 && !isCompressed(*m_info);
        if (part) {
            lockPart(region, flags);
        } else {
            // The copy is sized to the whole level even when only a box is locked, so the returned
            // pBits plus pitch arithmetic stays inside it.
            if (m_memory.size() != byteSize())
                m_memory.assign(byteSize(), 0);
            // A released level that takes its copy back for good reads GL even when discarding,
            // because that copy then stands for every texel of the level.
            if (!(flags & D3DLOCK_DISCARD) || (released && !m_lockCopyOnly))
                read(m_memory);
        }
        // For a default-pool level `released` is false, so m_keep stays false and every lock reads
        // again. m_releasedAfterFill stays true through a copy-only lock, so the next lock again
        // treats the level as released.
        m_keep = released && !m_lockCopyOnly;
        m_releasedAfterFill = m_lockCopyOnly;
    }
    m_locked = true;
    m_lockFlags = flags;
    m_lockBox = region;
    // The pointer offset is Front slices plus the texel offset of (Left, Top) in the slice. A part
    // lock instead returns m_part, whose first byte is already the region's first texel.
    size_t offset =
        static_cast<size_t>(region.Front) * m_slicePitch + texelOffset(*m_info, m_pitch, region.Left, region.Top);
    out->RowPitch = static_cast<INT>(m_pitch);
    out->SlicePitch = static_cast<INT>(m_slicePitch);
    out->pBits = part ? m_part.get() : m_memory.data() + offset;
    return D3D_OK;
}

void Image::lockPart(const D3DBOX& region, DWORD flags)
{
    const FormatInfo& f = *m_info;
    // Rows are spaced at the level's pitch, so the RowPitch the caller gets is right for the part
    // too. For example, a 16x8 region of a 4-byte format at pitch 1024 needs 7*1024+64 = 7232
    // bytes, not 8*1024.
    const UINT width = region.Right - region.Left, rows = region.Bottom - region.Top;
    const size_t rowBytes = static_cast<size_t>(width) * f.bytesPerPixel;
    m_partBytes = static_cast<size_t>(rows - 1) * m_pitch + rowBytes;
    m_part.reset(new uint8_t[m_partBytes]);
    uint8_t* first = m_part.get();
    // A discarding lock reads nothing from GL.
    if (flags & D3DLOCK_DISCARD) {
        // Undefined by D3D, but the same in every run.
        for (UINT y = 0; y < rows; ++y)
            std::memset(first + static_cast<size_t>(y) * m_pitch, 0, rowBytes);
        return;
    }
    m_device->makeCurrent();
    // Only the region is read back. The pack row length, given in texels, lays its rows at the
    // level's pitch. A cube face is passed as the z offset, counted from the positive-X face.
    if (m_device->features().textureSubImage) {
        const GLint face = m_bindTarget == GL_TEXTURE_CUBE_MAP
                               ? static_cast<GLint>(m_imageTarget - GL_TEXTURE_CUBE_MAP_POSITIVE_X)
                               : 0;
        glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(m_pitch / f.bytesPerPixel));
        glGetTextureSubImage(*m_texture, m_level, static_cast<GLint>(region.Left), static_cast<GLint>(region.Top), face,
                             static_cast<GLsizei>(width), static_cast<GLsizei>(rows), 1, f.glFormat, f.glType,
                             static_cast<GLsizei>(m_partBytes), first);
        // The row length goes back to 0 so later reads on this context pack tightly again.
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    } else {
        // Without sub-image reads, the whole level is read into a temporary and only the region's
        // rows are copied out.
        std::vector<uint8_t> level;
        read(level);
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(first + static_cast<size_t>(y) * m_pitch,
                        level.data() + texelOffset(f, m_pitch, region.Left, region.Top + y), rowBytes);
    }
    // Each row's used bytes get the same fillUnusedAlpha pass that read() gives a whole level.
    for (UINT y = 0; y < rows; ++y)
        fillUnusedAlpha(f, first + static_cast<size_t>(y) * m_pitch, rowBytes);
}

const uint8_t* Image::partBase() const
{
    // This returns where uploadFrom's base would sit if m_part were part of a whole level.
    // uploadFrom adds texelOffset(Left, Top), and Front is 0 for a part, so the sum lands on
    // m_part's first byte.
    return m_part.get() - static_cast<ptrdiff_t>(texelOffset(*m_info, m_pitch, m_lockBox.Left, m_lockBox.Top));
}

HRESULT Image::unlock()
{
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    // Read-only locks never upload. A kept level locked with NO_DIRTY_UPDATE waits for
    // AddDirtyRect to send it. A level that is not kept uploads at unlock even then, as it has no
    // copy for AddDirtyRect to send.
    bool skipUpload = (m_lockFlags & D3DLOCK_READONLY) || (m_keep && (m_lockFlags & D3DLOCK_NO_DIRTY_UPDATE));
    if (!skipUpload && glTexture() && m_device) {
        // Only the locked box is sent, taken from the part's rows when a part was locked.
        uploadFrom(m_part ? partBase() : m_memory.data(), m_pitch, m_slicePitch, m_lockBox);
        const bool whole = m_lockBox.Left == 0 && m_lockBox.Top == 0 && m_lockBox.Front == 0 &&
                           m_lockBox.Right == m_width && m_lockBox.Bottom == m_height && m_lockBox.Back == m_depth;
        // Only a fill of the whole level puts every texel in GL; a texture filled piece by
        // piece keeps its copy as before.
        if (m_releaseAfterFill && whole && readsBackAsStored()) {
            // The fill is in GL; the memory copy would only hold the same texels twice.
            m_releasedAfterFill = true;
            m_keep = false;
            std::vector<uint8_t>().swap(m_memory);
        }
        // The flag is cleared after the first uploading unlock whether or not that unlock released
        // the copy. Only that first fill can let the copy go, until dropMemoryUntilFill arms it
        // again.
        m_releaseAfterFill = false;
    }
    // A copy-only lock's memory goes now, whether or not it was uploaded.
    if (m_lockCopyOnly) {
        // GL holds every texel again (a read-only lock changed none).
        m_lockCopyOnly = false;
        std::vector<uint8_t>().swap(m_memory);
    }
    // The part buffer lives for one lock only, and heldBytes drops back accordingly.
    m_part.reset();
    m_partBytes = 0;
    return D3D_OK;
}

// Only X8R8G8B8 is checked: every fourth byte, from index 3, must be 0xFF. A fill that wrote 0x00
// padding keeps its copy, because a later lock reading GL would see 0xFF there instead.
bool Image::readsBackAsStored() const
{
    if (m_info->format != D3DFMT_X8R8G8B8)
        return true;
    // GL keeps no padding byte: it reads back as 0xFF (the fourth byte of each texel).
    for (size_t i = 3; i < m_memory.size(); i += 4) {
        if (m_memory[i] != 0xFF)
            return false;
    }
    return true;
}

void Image::upload(const D3DBOX* region)
{
    // Only a kept copy can be sent; a default-pool level has no memory here and nothing is
    // uploaded.
    if (!m_keep || !glTexture() || !m_device)
        return;
    D3DBOX whole{0, 0, m_width, m_height, 0, m_depth};
    uploadFrom(m_memory.data(), m_pitch, m_slicePitch, region ? *region : whole);
}

void Image::write(const uint8_t* source, UINT sourcePitch, UINT sourceSlicePitch, const D3DBOX& region)
{
    // An invalid region is ignored without an error.
    if (!validBox(region))
        return;
    bool compressed = isCompressed(*m_info);
    // For block formats the width counts blocks: a region 10 texels wide with 8-byte blocks gives
    // 3 blocks, or 24 bytes per row. The row count counts block rows: 10 texel rows give 3.
    UINT rowBytes = compressed ? ((region.Right - region.Left + 3) / 4) * m_info->blockBytes
                               : (region.Right - region.Left) * m_info->bytesPerPixel;
    UINT rows = compressed ? (region.Bottom - region.Top + 3) / 4 : region.Bottom - region.Top;
    if (m_keep) {
        for (UINT z = region.Front; z < region.Back; ++z) {
            const uint8_t* srcSlice = source + static_cast<size_t>(z - region.Front) * sourceSlicePitch;
            for (UINT row = 0; row < rows; ++row) {
                // texelOffset takes texel coordinates, so each block row is 4 texel rows further
                // down.
                UINT y = compressed ? region.Top + row * 4 : region.Top + row;
                std::memcpy(m_memory.data() + static_cast<size_t>(z) * m_slicePitch +
                                texelOffset(*m_info, m_pitch, region.Left, y),
                            srcSlice + static_cast<size_t>(row) * sourcePitch, rowBytes);
            }
        }
        // After copying into memory, only the written region is uploaded (when the level has a
        // texture).
        upload(&region);
        return;
    }
    if (!glTexture() || !m_device)
        return;
    // Default pool: send the rows straight from the source, shifted so the region's first
    // texel sits where uploadFrom expects it.
    if (compressed) {
        // Whole block rows of the full width are needed; gather them through a lock copy.
        if (m_memory.size() != byteSize())
            m_memory.assign(byteSize(), 0);
        // GL's current texels are read into the copy first, so the full-width block rows that
        // uploadFrom sends keep every texel outside the region unchanged.
        read(m_memory);
        for (UINT row = 0; row < rows; ++row)
            std::memcpy(m_memory.data() + texelOffset(*m_info, m_pitch, region.Left, region.Top + row * 4),
                        source + static_cast<size_t>(row) * sourcePitch, rowBytes);
        uploadFrom(m_memory.data(), m_pitch, m_slicePitch, region);
        return;
    }
    // The base is moved back by the region's slice and texel offset at the source's own pitch, so
    // uploadFrom's offset addition lands on `source`.
    const uint8_t* base = source - static_cast<ptrdiff_t>(region.Front) * sourceSlicePitch -
                          static_cast<ptrdiff_t>(texelOffset(*m_info, sourcePitch, region.Left, region.Top));
    uploadFrom(base, sourcePitch, sourceSlicePitch, region);
}

void Image::uploadFrom(const uint8_t* base, UINT pitch, UINT slicePitch, const D3DBOX& box)
{
    // The upload binds through the device, so its context and binding cache stay in step.
    m_device->makeCurrent();
    m_device->bindUploadTexture(m_bindTarget, *m_texture);
    const FormatInfo& f = *m_info;
    if (isCompressed(f)) {
        // Whole block rows over the full width, which are contiguous in memory.
        UINT top = box.Top & ~3u;
        UINT bottom = std::min(m_height, (box.Bottom + 3) & ~3u);
        for (UINT z = box.Front; z < box.Back; ++z) {
            // The start is slice z plus top/4 block rows; bytes counts whole block rows at the
            // pitch.
            const uint8_t* rows = base + static_cast<size_t>(z) * slicePitch + static_cast<size_t>(top / 4) * pitch;
            GLsizei bytes = static_cast<GLsizei>(pitch * ((bottom - top + 3) / 4));
            if (m_bindTarget == GL_TEXTURE_3D)
                glCompressedTexSubImage3D(GL_TEXTURE_3D, m_level, 0, static_cast<GLint>(top), static_cast<GLint>(z),
                                          static_cast<GLsizei>(m_width), static_cast<GLsizei>(bottom - top), 1,
                                          f.internalFormat, bytes, rows);
            else
                glCompressedTexSubImage2D(m_imageTarget, m_level, 0, static_cast<GLint>(top),
                                          static_cast<GLsizei>(m_width), static_cast<GLsizei>(bottom - top),
                                          f.internalFormat, bytes, rows);
        }
        return;
    }
    // The unpack row length, in texels, lets GL step the source at its pitch instead of at the
    // box's width.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f.bytesPerPixel));
    const uint8_t* first =
        base + static_cast<size_t>(box.Front) * slicePitch + texelOffset(f, pitch, box.Left, box.Top);
    if (m_bindTarget == GL_TEXTURE_3D) {
        // The image height in rows lets GL step between slices at the slice pitch.
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, static_cast<GLint>(slicePitch / pitch));
        glTexSubImage3D(GL_TEXTURE_3D, m_level, static_cast<GLint>(box.Left), static_cast<GLint>(box.Top),
                        static_cast<GLint>(box.Front), static_cast<GLsizei>(box.Right - box.Left),
                        static_cast<GLsizei>(box.Bottom - box.Top), static_cast<GLsizei>(box.Back - box.Front),
                        f.glFormat, f.glType, first);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    } else {
        glTexSubImage2D(m_imageTarget, m_level, static_cast<GLint>(box.Left), static_cast<GLint>(box.Top),
                        static_cast<GLsizei>(box.Right - box.Left), static_cast<GLsizei>(box.Bottom - box.Top),
                        f.glFormat, f.glType, first);
    }
    // The unpack settings go back to 0 so other uploads on this context read tightly packed data.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

bool Image::read(std::vector<uint8_t>& out) const
{
    // The output only grows, to the level's size; a larger vector keeps its extra bytes.
    if (out.size() < byteSize())
        out.resize(byteSize());
    if (m_keep && out.data() != m_memory.data()) {
        std::memcpy(out.data(), m_memory.data(), byteSize());
        return true;
    }
    // Asked to fill its own kept copy, the level already holds the answer.
    if (m_keep)
        return true;
    // A level with neither a kept copy nor a texture and device reports failure, leaving `out`
    // sized but unread.
    if (!glTexture() || !m_device)
        return false;
    m_device->makeCurrent();
    m_device->bindUploadTexture(m_bindTarget, *m_texture);
    if (isCompressed(*m_info))
        glGetCompressedTexImage(m_imageTarget, m_level, out.data());
    else
        glGetTexImage(m_imageTarget, m_level, m_info->glFormat, m_info->glType, out.data());
    // Unused alpha is filled over the whole level as read back from GL; the kept-copy paths above
    // return bytes as stored.
    fillUnusedAlpha(*m_info, out.data(), byteSize());
    return true;
}

} // namespace D3D9Internal
