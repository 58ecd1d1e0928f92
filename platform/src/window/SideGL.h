#pragma once
// The few GL entry points that threads drawing beside the Direct3D layer need (the intro's
// pictures, a device context made ahead). Fetched once into a table of their own, so such a thread
// never races with the Direct3D layer's loader.
#include <GL/glcorearb.h>

namespace Win32Internal {

struct SideGL {
    PFNGLGETERRORPROC getError;
    PFNGLGENTEXTURESPROC genTextures;
    PFNGLDELETETEXTURESPROC deleteTextures;
    PFNGLBINDTEXTUREPROC bindTexture;
    PFNGLTEXIMAGE2DPROC texImage2D;
    PFNGLTEXSUBIMAGE2DPROC texSubImage2D;
    PFNGLTEXPARAMETERIPROC texParameteri;
    PFNGLTEXPARAMETERIVPROC texParameteriv;
    PFNGLPIXELSTOREIPROC pixelStorei;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    PFNGLDRAWBUFFERPROC drawBuffer;
    PFNGLREADBUFFERPROC readBuffer;
    PFNGLVIEWPORTPROC viewport;
    PFNGLDISABLEPROC disable;
    PFNGLCLEARCOLORPROC clearColor;
    PFNGLCLEARPROC clear;
    PFNGLREADPIXELSPROC readPixels;
    PFNGLFINISHPROC finish;
};

// The table, loaded at the first call with a context current; null when the driver lacks an entry.
const SideGL* sideGL();

} // namespace Win32Internal
