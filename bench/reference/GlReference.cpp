/*
 * Opens an EGL context with no window, checks that llvmpipe renders it, and draws triangles into a
 * framebuffer object that stands in for a screen. A failure while setting up is left as text in
 * error_ rather than thrown, so callers look there before drawing. Textures and buffers go through
 * helpers that record their names, and the destructor frees them together. Drawing relies on GL's
 * current bindings plus count_ and indexed_, which the latest SetVertices or SetIndices call
 * leaves behind for Draw.
 */
#include "GlReference.h"

#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Accepts only a whole word of the space-separated list, since strstr alone would find
// EGL_KHR_image inside EGL_KHR_image_base. A null list, which eglQueryString returns on failure,
// contains nothing.
bool HasExtension(const char* list, const char* name)
{
    const size_t length = std::strlen(name);
    for (const char* at = list ? std::strstr(list, name) : nullptr; at; at = std::strstr(at + length, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

}

GlReference::GlReference(int width, int height) : width_(width), height_(height)
{
    // llvmpipe reads these when the driver loads: no rasterizer threads (the
    // caller's core only), and software even where a GPU is present.
    setenv("LP_NUM_THREADS", "0", 1);
    // Both variables overwrite what the environment already holds, and must be set before
    // CreateContext initialises EGL.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // The order matters: CreateFramebuffer and glGetString need the context that CreateContext
    // makes current.
    if (CreateContext() && CreateFramebuffer()) {
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        if (!renderer || !std::strstr(renderer, "llvmpipe")) {
            error_ = std::string("renderer is not llvmpipe: ") + (renderer ? renderer : "(none)");
        }
    }
}

GlReference::~GlReference()
{
    // Without a context there are no GL objects to free, but the display may already be
    // initialised and still needs terminating.
    if (!context_) {
        if (display_) {
            eglTerminate(display_);
        }
        return;
    }
    // GL names are deleted while the context is still current, so this comes before it is released
    // and destroyed. Names still 0 are ignored by GL.
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &framebuffer_);
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    eglTerminate(display_);
}

bool GlReference::CreateContext()
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Both tests are needed: eglGetProcAddress may return a pointer even for a function the
    // implementation does not support.
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") || !getPlatformDisplay) {
        error_ = "EGL has no surfaceless platform";
        return false;
    }
    display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (!display_ || !eglInitialize(display_, nullptr, nullptr)) {
        // Reset so that the destructor does not terminate a display that never initialised.
        display_ = nullptr;
        error_ = "eglInitialize failed";
        return false;
    }
    // Binding the API has to precede eglCreateContext, because EGL otherwise creates OpenGL ES
    // contexts.
    if (!HasExtension(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context") ||
        !eglBindAPI(EGL_OPENGL_API)) {
        error_ = "no surfaceless desktop GL";
        return false;
    }
    // No surface is ever made, so any surface type will do.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLConfig config;
    EGLint configs = 0;
    // eglChooseConfig succeeds even when nothing matches, hence the separate test of the number
    // found.
    if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs < 1) {
        error_ = "no desktop GL configuration";
        return false;
    }
    // The compatibility profile keeps the matrix stacks, texture environment and client arrays
    // used below, which a core profile lacks.
    const EGLint contextAttributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                        EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
    if (context_ == EGL_NO_CONTEXT) {
        context_ = nullptr;
        error_ = "eglCreateContext failed";
        return false;
    }
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_)) {
        error_ = "eglMakeCurrent failed";
        return false;
    }
    return true;
}

bool GlReference::CreateFramebuffer()
{
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width_, height_);
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error_ = "framebuffer incomplete";
        return false;
    }
    // A context first made current without a surface starts with an empty viewport, so its size
    // must be given here.
    glViewport(0, 0, width_, height_);
    Clear();
    if (glGetError() != GL_NO_ERROR) {
        error_ = "GL set-up failed";
        return false;
    }
    return true;
}

void GlReference::UseScreenCoordinates()
{
    // Vertices come in screen pixels with pixel centres on whole numbers, so
    // the half-pixel shift makes GL cover the pixels the rasterizer covers.
    // Depth maps straight through: z 0 to 0, z 1 to 1.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // With a width of 640, x 0 lands at window position 0.5, the centre of the first column, and x
    // 639 at 639.5.
    glOrtho(-0.5, width_ - 0.5, -0.5, height_ - 0.5, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_CULL_FACE);
    // Every frame passes the test against the once-cleared depth; the depth is
    // read and compared but not written, which only spares llvmpipe work.
    glEnable(GL_DEPTH_TEST);
    // Cleared depth is 1 and the comparison is strict, so a fragment at z 0.5 passes while one at
    // exactly z 1 is rejected.
    glDepthFunc(GL_LESS);
    glDepthMask(GL_FALSE);
}

// Each call makes another texture that lives until the destructor, so this belongs in set-up
// rather than in a drawing loop.
void GlReference::SetTexture(const uint32_t* texels, int width, int height)
{
    const GlTextureLevel level{texels, width, height};
    glBindTexture(GL_TEXTURE_2D, MakeTexture(&level, 1, {GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT}));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_TEXTURE_2D);
}

unsigned GlReference::MakeTexture(const GlTextureLevel* levels, int count, const GlSampling& sampling)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    textures_.push_back(texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, sampling.minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, sampling.magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, sampling.wrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, sampling.wrapT);
    // A chain shorter than down to one texel stops where it ends.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, count - 1);
    for (int i = 0; i < count; ++i) {
        // On a little-endian machine a 0xAARRGGBB word lies in memory as B, G, R, A, which is what
        // GL_BGRA with unsigned bytes reads.
        glTexImage2D(GL_TEXTURE_2D, i, GL_RGBA8, levels[i].width, levels[i].height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     levels[i].texels);
    }
    return texture;
}

// The new buffer stays bound to target, and the callers depend on that. GL copies the data, so the
// caller's memory may go once this returns.
unsigned GlReference::MakeBuffer(unsigned target, const void* data, size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    buffers_.push_back(buffer);
    glBindBuffer(target, buffer);
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    return buffer;
}

// The gl*Pointer calls capture the buffer bound by MakeBuffer, so their pointer arguments are byte
// offsets into it. Arrays the layout lacks are switched off, or they would keep reading an earlier
// buffer.
void GlReference::SetVertices(const void* vertices, size_t count, const GlVertexLayout& layout)
{
    MakeBuffer(GL_ARRAY_BUFFER, vertices, count * layout.stride);
    const auto stride = static_cast<GLsizei>(layout.stride);
    const auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, stride, at(layout.position));
    const auto array = [](GLenum kind, size_t offset) {
        if (offset == GlVertexLayout::kNone) {
            glDisableClientState(kind);
            return false;
        }
        glEnableClientState(kind);
        return true;
    };
    if (array(GL_COLOR_ARRAY, layout.colour)) {
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, stride, at(layout.colour));
    }
    if (array(GL_TEXTURE_COORD_ARRAY, layout.texCoord)) {
        glTexCoordPointer(2, GL_FLOAT, stride, at(layout.texCoord));
    }
    if (array(GL_NORMAL_ARRAY, layout.normal)) {
        glNormalPointer(GL_FLOAT, stride, at(layout.normal));
    }
    count_ = static_cast<int>(count);
    // Returns to unindexed drawing, so SetIndices has to be called after SetVertices, not before.
    indexed_ = false;
}

void GlReference::SetIndices(const uint16_t* indices, size_t count)
{
    MakeBuffer(GL_ELEMENT_ARRAY_BUFFER, indices, count * sizeof(uint16_t));
    count_ = static_cast<int>(count);
    indexed_ = true;
}

// Clears to GL's initial values, black and depth 1, as nothing here sets others. glClear obeys the
// depth mask, so depth is reset only while depth writing is enabled.
void GlReference::Clear()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GlReference::Draw()
{
    if (indexed_) {
        // The null pointer is offset 0 in the element buffer that SetIndices left bound.
        glDrawElements(GL_TRIANGLES, count_, GL_UNSIGNED_SHORT, nullptr);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, count_);
    }
}

void GlReference::Finish()
{
    glFinish();
}

void GlReference::DrawAndFinish()
{
    Draw();
    Finish();
}

std::vector<float> GlReference::ReadDepth() const
{
    std::vector<float> bottomUp(static_cast<size_t>(width_) * height_), topDown(bottomUp.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_DEPTH_COMPONENT, GL_FLOAT, bottomUp.data());
    for (int y = 0; y < height_; ++y) {
        // GL returns the bottom row first, so rows are swapped end for end: at height 480, output
        // row 0 comes from row 479.
        std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>(height_ - 1 - y) * width_, width_,
                    topDown.begin() + static_cast<ptrdiff_t>(y) * width_);
    }
    return topDown;
}
