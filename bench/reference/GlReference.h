// Mesa's llvmpipe as a reference renderer for the drawing benchmarks: a
// desktop GL compatibility context on one core, with no window, drawing
// fixed-function triangles into an RGBA8 colour and 24-bit depth framebuffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where a vertex keeps its three position floats, its colour (bytes B, G, R, A),
// its two texture coordinate floats and its three normal floats; kNone for
// what it does not have.
struct GlVertexLayout
{
    static constexpr size_t kNone = SIZE_MAX;
    size_t stride, position, colour = kNone, texCoord = kNone, normal = kNone;
};

// One level of a texture: 0xAARRGGBB words, rows top first.
struct GlTextureLevel
{
    const uint32_t* texels;
    int width, height;
};

// How a texture is sampled, in GL's enumerations.
struct GlSampling
{
    int minFilter, magFilter, wrapS, wrapT;
};

class GlReference
{
public:
    // The context and the cleared framebuffer, drawn into across all of it.
    GlReference(int width, int height);
    ~GlReference();
    GlReference(const GlReference&) = delete;
    GlReference& operator=(const GlReference&) = delete;

    // Empty once the context and framebuffer are ready; otherwise why not.
    const std::string& Error() const { return error_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Vertices in screen pixels, depth tested against the once-cleared depth
    // without writing it.
    void UseScreenCoordinates();
    // A bilinear, repeating texture modulated with the vertex colour; texels
    // are 0x00RRGGBB words.
    void SetTexture(const uint32_t* texels, int width, int height);
    // A texture of the levels, largest first, freed with the context.
    unsigned MakeTexture(const GlTextureLevel* levels, int count, const GlSampling& sampling);

    // Copies the vertices into a vertex buffer; what the layout has is drawn.
    void SetVertices(const void* vertices, size_t count, const GlVertexLayout& layout);
    // Draws these triangles of the vertices from now on, rather than the
    // vertices in order.
    void SetIndices(const uint16_t* indices, size_t count);
    // Clears colour to black and depth to the farthest.
    void Clear();
    void Draw();
    // Waits until everything drawn is rendered.
    void Finish();
    void DrawAndFinish();

    // Depth of each pixel from 0 to 1, rows top first.
    std::vector<float> ReadDepth() const;

private:
    bool CreateContext();
    bool CreateFramebuffer();
    unsigned MakeBuffer(unsigned target, const void* data, size_t bytes);

    std::string error_;
    int width_, height_;
    void* display_ = nullptr;
    void* context_ = nullptr;
    unsigned framebuffer_ = 0, colour_ = 0, depth_ = 0;
    std::vector<unsigned> textures_, buffers_;
    int count_ = 0;
    bool indexed_ = false;
};
