/*
 * Lists the OpenGL entry points the Direct3D layer calls as two X-macro tables, one required and
 * one optional, which the loader expands to define, declare, load and wrap one function pointer
 * per entry in namespace GLFn. loadGLFunctions fills those pointers through SDL once a context is
 * current and describes the context in a GLFeatures value. A missing required pointer makes the
 * load fail, while a missing optional one just stays null. The pointers are process-wide globals
 * shared by every device, loaded only once and re-read for features on later calls, so a context
 * must be current before the first load and before any GLFn call. The call-counting hooks swap
 * these same pointers for wrappers, so code that calls through GLFn picks up the wrappers, while a
 * pointer copied out beforehand keeps calling the driver directly.
 */
#pragma once
// The OpenGL 3.3 core entry points the Direct3D and D3DX layers use, loaded through SDL once a
// context exists. Names keep the GL spelling inside namespace GLFn, so they never collide with a
// driver's exported symbols; sources say `using namespace GLFn;`.
#include <GL/glcorearb.h>

// Each entry is X(pointer type, GL name). The .cpp expands the table to define each pointer as
// nullptr, to look it up with SDL_GL_GetProcAddress under the string #name (so the name must be
// the exact GL spelling), and to log an error and fail the load when the lookup returns null. The
// counting hook also classifies an entry by its name. Names that begin with glDrawArrays or
// glDrawElements are counted as draws. glClear is counted by its scissor box. glBlitFramebuffer's
// wrapper reads its fifth to eighth arguments as the destination rectangle. A new draw entry point
// named otherwise would not be counted as a draw. glGetError doubles as the loaded test: the
// counting switches return early while it is still null.
#define ULVO_GL_FUNCTIONS(X)                                                                                           \
    X(PFNGLGETERRORPROC, glGetError)                                                                                   \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                             \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                                                                 \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                                 \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                                               \
    X(PFNGLENABLEPROC, glEnable)                                                                                       \
    X(PFNGLDISABLEPROC, glDisable)                                                                                     \
    X(PFNGLENABLEIPROC, glEnablei)                                                                                     \
    X(PFNGLDISABLEIPROC, glDisablei)                                                                                   \
    X(PFNGLFLUSHPROC, glFlush)                                                                                         \
    X(PFNGLFINISHPROC, glFinish)                                                                                       \
    X(PFNGLFENCESYNCPROC, glFenceSync)                                                                                 \
    X(PFNGLCLIENTWAITSYNCPROC, glClientWaitSync)                                                                       \
    X(PFNGLDELETESYNCPROC, glDeleteSync)                                                                               \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                             \
    X(PFNGLVIEWPORTPROC, glViewport)                                                                                   \
    X(PFNGLDEPTHRANGEPROC, glDepthRange)                                                                               \
    X(PFNGLSCISSORPROC, glScissor)                                                                                     \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                               \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                                               \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                                                           \
    X(PFNGLCLEARPROC, glClear)                                                                                         \
    X(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)                                                                         \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                                                 \
    X(PFNGLCOLORMASKIPROC, glColorMaski)                                                                               \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                                 \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                                 \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                                                             \
    X(PFNGLSTENCILFUNCSEPARATEPROC, glStencilFuncSeparate)                                                             \
    X(PFNGLSTENCILOPSEPARATEPROC, glStencilOpSeparate)                                                                 \
    X(PFNGLSTENCILMASKSEPARATEPROC, glStencilMaskSeparate)                                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                                 \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                                         \
    X(PFNGLBLENDCOLORPROC, glBlendColor)                                                                               \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                                   \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                                 \
    X(PFNGLPOLYGONMODEPROC, glPolygonMode)                                                                             \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                                         \
    X(PFNGLPROVOKINGVERTEXPROC, glProvokingVertex)                                                                     \
    X(PFNGLPOINTSIZEPROC, glPointSize)                                                                                 \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                             \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                                       \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                                         \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                               \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                                                               \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                                         \
    X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                                                                         \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                                                           \
    X(PFNGLCOMPRESSEDTEXIMAGE3DPROC, glCompressedTexImage3D)                                                           \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC, glCompressedTexSubImage2D)                                                     \
    X(PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC, glCompressedTexSubImage3D)                                                     \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                                                             \
    X(PFNGLGETCOMPRESSEDTEXIMAGEPROC, glGetCompressedTexImage)                                                         \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                                         \
    X(PFNGLTEXPARAMETERIVPROC, glTexParameteriv)                                                                       \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                                       \
    X(PFNGLGENSAMPLERSPROC, glGenSamplers)                                                                             \
    X(PFNGLDELETESAMPLERSPROC, glDeleteSamplers)                                                                       \
    X(PFNGLBINDSAMPLERPROC, glBindSampler)                                                                             \
    X(PFNGLSAMPLERPARAMETERIPROC, glSamplerParameteri)                                                                 \
    X(PFNGLSAMPLERPARAMETERFPROC, glSamplerParameterf)                                                                 \
    X(PFNGLSAMPLERPARAMETERFVPROC, glSamplerParameterfv)                                                               \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                               \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                                         \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                               \
    X(PFNGLBINDBUFFERBASEPROC, glBindBufferBase)                                                                       \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                               \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                                         \
    X(PFNGLGETBUFFERSUBDATAPROC, glGetBufferSubData)                                                                   \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                                                       \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                                             \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                                     \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                               \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                                     \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                                     \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                             \
    X(PFNGLVERTEXATTRIBIPOINTERPROC, glVertexAttribIPointer)                                                           \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                                             \
    X(PFNGLVERTEXATTRIB4FPROC, glVertexAttrib4f)                                                                       \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                               \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, glDrawArraysInstanced)                                                             \
    X(PFNGLDRAWELEMENTSBASEVERTEXPROC, glDrawElementsBaseVertex)                                                       \
    X(PFNGLDRAWELEMENTSINSTANCEDBASEVERTEXPROC, glDrawElementsInstancedBaseVertex)                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                                     \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                               \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                                     \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                           \
    X(PFNGLFRAMEBUFFERTEXTURELAYERPROC, glFramebufferTextureLayer)                                                     \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                                       \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                             \
    X(PFNGLDRAWBUFFERPROC, glDrawBuffer)                                                                               \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                                               \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                               \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                                     \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                           \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                           \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                           \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                             \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                                         \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                                         \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                           \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                           \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                             \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                           \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                                 \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                               \
    X(PFNGLISPROGRAMPROC, glIsProgram)                                                                                 \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                                               \
    X(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)                                                           \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                               \
    X(PFNGLGETUNIFORMBLOCKINDEXPROC, glGetUniformBlockIndex)                                                           \
    X(PFNGLUNIFORMBLOCKBINDINGPROC, glUniformBlockBinding)                                                             \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                                 \
    X(PFNGLUNIFORM1IVPROC, glUniform1iv)                                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                                 \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                                 \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                               \
    X(PFNGLUNIFORM4IVPROC, glUniform4iv)                                                                               \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)

// Present only when the driver has the extension (checked after loading).
#define ULVO_GL_OPTIONAL_FUNCTIONS(X)                                                                                  \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                                                                             \
    X(PFNGLPUSHDEBUGGROUPPROC, glPushDebugGroup)                                                                       \
    X(PFNGLPOPDEBUGGROUPPROC, glPopDebugGroup)                                                                         \
    X(PFNGLDEBUGMESSAGEINSERTPROC, glDebugMessageInsert)                                                               \
    X(PFNGLGENQUERIESPROC, glGenQueries)                                                                               \
    X(PFNGLDELETEQUERIESPROC, glDeleteQueries)                                                                         \
    X(PFNGLBEGINQUERYPROC, glBeginQuery)                                                                               \
    X(PFNGLENDQUERYPROC, glEndQuery)                                                                                   \
    X(PFNGLGETQUERYOBJECTUI64VPROC, glGetQueryObjectui64v)                                                             \
    X(PFNGLCLEARTEXIMAGEPROC, glClearTexImage)                                                                         \
    X(PFNGLGETTEXTURESUBIMAGEPROC, glGetTextureSubImage)

namespace GLFn {
// The definitions, each initialised to nullptr, live in GLFunctions.cpp. Every pointer stays null
// until the first successful loadGLFunctions, and an optional one may stay null after it, so
// callers test optional pointers or the matching GLFeatures flag before calling.
#define ULVO_GL_DECLARE(type, name) extern type name;
// After a successful load every required pointer is non-null. While GL calls are being counted,
// each one points to a wrapper that bumps the counters and then forwards to the driver's function.
// Turning counting off puts the driver's pointer back.
ULVO_GL_FUNCTIONS(ULVO_GL_DECLARE)
ULVO_GL_OPTIONAL_FUNCTIONS(ULVO_GL_DECLARE)
#undef ULVO_GL_DECLARE
} // namespace GLFn

namespace D3D9Internal {

// What the current context offers beyond GL 3.3 core.
struct GLFeatures {
    // True only when glClipControl loaded and the extension string is listed. A pointer alone is
    // not enough, because the lookup can return an address the driver does not support.
    bool clipControl = false;       // GL_ARB_clip_control: 0..1 depth without a shader fix-up
    // Needs glPushDebugGroup and glPopDebugGroup, the extension, and GL_CONTEXT_FLAG_DEBUG_BIT in
    // GL_CONTEXT_FLAGS. On an ordinary context this stays false even where the driver offers the
    // extension, so no markers are issued.
    bool debugGroups = false;       // GL_KHR_debug on a debug context
    // Read from the extension list alone, since the compressed upload and read-back entry points
    // it relies on are in the required table.
    bool s3tc = false;              // GL_EXT_texture_compression_s3tc
    // Set when either the EXT or the ARB extension is listed. Only then is the limit below
    // queried, because GL_MAX_TEXTURE_MAX_ANISOTROPY is not a valid query without one of them.
    bool anisotropic = false;       // GL_EXT/ARB_texture_filter_anisotropic
    // Set when any of three extensions is listed, the two named here or
    // GL_ATI_texture_mirror_once.
    bool mirrorClampToEdge = false; // GL_ARB/EXT_texture_mirror_clamp(_to_edge)
    // Requires both the glClearTexImage pointer and the extension; otherwise the optional pointer
    // may exist while the feature stays false.
    bool clearTexture = false;      // GL_ARB_clear_texture: storage zeroed without data passed in
    // Requires both the glGetTextureSubImage pointer and the extension, as for clearTexture.
    bool textureSubImage = false;   // GL_ARB_get_texture_sub_image: a region of a level read back
    // The driver's GL_MAX_TEXTURE_MAX_ANISOTROPY, raised to at least 1: a reported 16 stays 16,
    // and a reported 0.5 becomes 1. It stays 1 when anisotropic is false, because each load starts
    // again from a default GLFeatures, so a value from an earlier context never carries over.
    float maxAnisotropy = 1.0f;
    // The upper end of GL_POINT_SIZE_RANGE, raised to at least 1. A range of 1 to 2047 gives 2047,
    // and a driver that leaves the queried pair untouched gives the starting 1.
    float maxPointSize = 1.0f; // the largest side gl_PointSize is drawn at
};

// Loads every entry point with SDL_GL_GetProcAddress; needs a current context. False (logged)
// when a required function is missing. Later calls only re-read the features.
bool loadGLFunctions(GLFeatures& features);

} // namespace D3D9Internal
