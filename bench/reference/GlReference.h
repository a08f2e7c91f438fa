// Mesa's llvmpipe as a reference renderer for the rasterizer benchmark: a
// desktop GL compatibility context on one core, with no window, drawing
// fixed-function triangles into an RGBA8 colour and 24-bit depth framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Where a vertex keeps its three position floats, its colour (bytes B, G, R, A)
// and its two texture coordinate floats.
struct GlVertexLayout
{
    size_t stride, position, colour, texCoord;
};

class GlReference
{
public:
    GlReference(int width, int height);
    ~GlReference();
    GlReference(const GlReference&) = delete;
    GlReference& operator=(const GlReference&) = delete;

    // Empty once the context and framebuffer are ready; otherwise why not.
    const std::string& Error() const { return error_; }

    // A bilinear, repeating texture modulated with the vertex colour; texels
    // are 0x00RRGGBB words.
    void SetTexture(const uint32_t* texels, int width, int height);
    // Copies the triangle list into a vertex buffer.
    void SetVertices(const void* vertices, size_t count, const GlVertexLayout& layout);
    // Draws the triangle list and waits until it is rendered.
    void DrawAndFinish();

private:
    bool CreateContext();
    bool CreateFramebuffer(int width, int height);

    std::string error_;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0, texture_ = 0, buffer_ = 0;
    int count_ = 0;
};
