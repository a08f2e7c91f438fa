// Shaded spans worked eight pixels at a time against the portable path, pixel
// by pixel: a table of scenes drawn both ways must leave the same colour and
// depth bytes, and the scenes meant for the lanes must be taken by them.
#include "platform/raster/VectorSpan.h"
#include "RasterTesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

using namespace raster;
using namespace rastertest;

namespace
{

constexpr int kSpanSide = 61;  // not a multiple of eight, so rows end part-way through a group

// Every channel value of each size comes out as the portable tables hold it.
TEST(VectorSpans, ChannelValuesConvertAsTheTables)
{
    // Without the lanes there is nothing to convert with, so this test is skipped. The scene test
    // below still runs then, and leaves out only its question of who takes the draw.
    if (!VectorLanes()) {
        GTEST_SKIP() << "no AVX2";
    }
    // Each entry ties a channel width in bits to the portable table indexed by the raw channel
    // value, so a table must hold 1 << bits entries: 16, 32, 64 and 256 here.
    const struct
    {
        int bits;
        const float* table;
    } sizes[] = {{4, kUnitTables.four}, {5, kUnitTables.five}, {6, kUnitTables.six}, {8, kUnitTables.eight}};
    for (const auto& size : sizes) {
        // Eight consecutive values go in at once, one for each lane, so four bits take 2 calls and
        // eight bits take 32. Every size here is a multiple of eight, which means the groups cover
        // each value once and the last group ends exactly at the end of the table.
        for (uint32_t first = 0; first < (1u << size.bits); first += 8) {
            uint32_t values[8];
            float units[8];
            for (uint32_t i = 0; i < 8; ++i) {
                // The mask keeps an index inside the table whatever the width. With these four
                // widths it changes nothing, since first + i stays below 1 << bits; it would
                // matter for a width under three bits, where a group of eight is longer than the
                // table.
                values[i] = (first + i) & ((1u << size.bits) - 1);
            }
            UnitLanes(values, size.bits, units);
            for (int i = 0; i < 8; ++i) {
                // The floats are compared exactly, not within a tolerance. The scenes demand equal
                // bytes at the end of the whole pipeline, and a channel off by its last bit at the
                // start could round to another byte there.
                EXPECT_EQ(units[i], size.table[values[i]]) << size.bits << " bits, value " << values[i];
            }
        }
    }
}

// Textures with random texels in each format the scenes bind (two of a single
// texel, fewer bytes than a lane reads), a chain of levels in DXT1 (random
// blocks, so both kinds of palette), in 565 and in 888 down to one texel, and
// a DXT1 level of more blocks than a draw works out palettes for. Then
// textures of one texel value: a DXT1 chain whose blocks pick any of the three
// colours their two equal end points make, the same chain with its third
// level of another value, a translucent ARGB level, and a 4444 level of one
// value but for its last texel. Last, levels mostly without ink: clear 4444
// and ARGB ones and a black 888 one, each with a few patches of random texels.
struct SpanTextures
{
    // The index into this array is what TextureIn and Textured take, so the scenes depend on the
    // order of the kinds listed in the constructor. Entry 5, 12 by 10, is the one whose sides are
    // not powers of two; the scene that must fall back to the portable path binds it.
    Image images[9];
    Image sparse[3];
    // Indexed by chain, then by level: 0 is DXT1, 1 is 565 and 2 is 888. Stages keep pointers to
    // these images, so the SpanTextures object has to outlive each canvas whose state was set from
    // it.
    Image chains[3][6];
    Image manyBlocks;
    Image uniformChains[2][5];
    Image uniformArgb, allButLast;

    SpanTextures()
    {
        const struct
        {
            Format format;
            int width, height;
        } kinds[] = {{Format::XRGB8888, 16, 8}, {Format::ARGB8888, 8, 32},  {Format::RGB565, 32, 16},
                     {Format::RGB555, 4, 4},    {Format::ARGB4444, 16, 16}, {Format::XRGB8888, 12, 10},
                     {Format::RGB888, 8, 16},   {Format::RGB888, 1, 1},     {Format::RGB565, 1, 1}};
        // One generator with a fixed seed fills the random textures in turn. The contents repeat
        // from run to run, but a texture added or resized in the middle shifts the random numbers
        // of all those filled after it.
        std::mt19937 random(11);
        for (int i = 0; i < 9; ++i) {
            images[i].Create(kinds[i].format, kinds[i].width, kinds[i].height);
            for (int y = 0; y < kinds[i].height; ++y) {
                for (int x = 0; x < kinds[i].width; ++x) {
                    images[i].WriteRaw(x, y, random());
                }
            }
        }
        const Format chained[3] = {Format::DXT1, Format::RGB565, Format::RGB888};
        for (int c = 0; c < 3; ++c) {
            for (int l = 0; l < 6; ++l) {
                Image& level = chains[c][l];
                // Six halvings of 32 give widths 32, 16, 8, 4, 2 and 1. The first two chains are
                // twice as tall as wide, so their last level is 1 by 2, while the 888 chain is
                // square and ends at 1 by 1. No side reaches zero, because the shift stops at 5.
                level.Create(chained[c], 32 >> l, (c == 2 ? 32 : 64) >> l);
                RandomBytes(level, random);
            }
        }
        // At 4 by 4 texels a block this makes 32 * 16 = 512 blocks, against 8 * 16 = 128 in the
        // largest level of the DXT1 chain.
        manyBlocks.Create(Format::DXT1, 128, 64);
        RandomBytes(manyBlocks, random);
        for (int c = 0; c < 2; ++c) {
            for (int l = 0; l < 5; ++l) {
                Image& level = uniformChains[c][l];
                level.Create(Format::DXT1, 16 >> l, 16 >> l);
                // Only level 2 of the second chain, 4 by 4 texels, gets the other colour; its
                // levels 0, 1, 3 and 4 match the first chain. A look at the first level alone, or
                // at the first and the last, would therefore wrongly find one value throughout.
                OneColourBlocks(level, c == 1 && l == 2 ? 0x07E0 : 0xA554, random);
            }
        }
        const struct
        {
            Format format;
            int width, height;
            // The bits cleared in texels outside the patches. For the two formats with alpha these
            // are the alpha bits alone, so a clear texel still holds a random colour, which shows
            // in the target if it is added without regard to its alpha. For 888 all the colour
            // bits go and the texel is black.
            uint32_t ink;
        } sparseKinds[] = {{Format::ARGB4444, 32, 32, 0xF000},
                           {Format::ARGB8888, 16, 64, 0xFF000000},
                           {Format::RGB888, 64, 32, 0xFFFFFF}};
        for (int i = 0; i < 3; ++i) {
            const auto& kind = sparseKinds[i];
            sparse[i].Create(kind.format, kind.width, kind.height);
            for (int y = 0; y < kind.height; ++y) {
                for (int x = 0; x < kind.width; ++x) {
                    // Texels are grouped in cells of 5 by 7, and a cell can hold ink where its
                    // column and row add up to a multiple of four. Within such a cell the second
                    // condition leaves slanted stripes: in row 0 of the first cell x = 0, 1 and 4
                    // give 0, 3 and 12 % 11 = 1 and pass, while x = 2 and 3 give 6 and 9 and do
                    // not. Ink and emptiness thus meet inside groups of eight as well as between
                    // them.
                    const bool patch = (x / 5 + y / 7) % 4 == 0 && (x * 3 + y) % 11 < 4;
                    // Either arm draws exactly one random number, so changing the pattern does not
                    // shift the texels that follow.
                    sparse[i].WriteRaw(x, y, patch ? random() : random() & ~kind.ink);
                }
            }
        }
        uniformArgb.Create(Format::ARGB8888, 8, 8);
        allButLast.Create(Format::ARGB4444, 16, 16);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // The two images share this loop, but uniformArgb is only 8 by 8, so writes to it
                // must stop at that quarter.
                if (x < 8 && y < 8) {
                    uniformArgb.WriteRaw(x, y, 0x80C04020u);
                }
                // The odd texel is the very last one visited in row order. A search for a second
                // value that ended even one texel early would take the level for uniform and lose
                // it.
                allButLast.WriteRaw(x, y, x == 15 && y == 15 ? 0x8421u : 0x9AB5u);
            }
        }
    }
    // Blocks whose end points are both the 565 colour, each texel picking the
    // first, the second or their mean (the fourth index would be transparent).
    static void OneColourBlocks(Image& level, uint16_t colour, std::mt19937& random)
    {
        // A DXT1 block is eight bytes: two 16-bit end points, then sixteen two-bit indexes. The
        // loop steps through the storage block by block and so needs no width or height, which
        // also covers the levels smaller than one block.
        for (size_t at = 0; at < level.ByteSize(); at += 8) {
            uint8_t* block = level.Bits() + at;
            // The end points are stored low byte first, so 0xA554 becomes the bytes 54 A5 54 A5.
            // Equal end points select the three-colour palette, in which index 2 is the mean of
            // the two and so the same colour again.
            block[0] = block[2] = static_cast<uint8_t>(colour);
            block[1] = block[3] = static_cast<uint8_t>(colour >> 8);
            for (int texel = 0; texel < 16; ++texel) {
                // Texel 6, for example, lands in byte 5 shifted by 4 bits. The remainder of 3
                // keeps the index to 0, 1 or 2. Since the bits are ORed in, bytes 4 to 7 must be
                // zero beforehand, or an index could become 3; call this on a level just created,
                // not on one already filled.
                block[4 + texel / 4] |= static_cast<uint8_t>(random() % 3 << 2 * (texel % 4));
            }
        }
    }
    static void RandomBytes(Image& image, std::mt19937& random)
    {
        // The fill works on the stored bytes and not on texels, so it serves block-compressed and
        // plain formats alike. It draws one random number for each byte.
        for (size_t i = 0; i < image.ByteSize(); ++i) {
            image.Bits()[i] = static_cast<uint8_t>(random());
        }
    }
};

// Seeded triangles of every size across and past the target, at varying depth
// and 1/w, with coordinates that wrap several times (or, scaled, run far past
// the pinning limit).
std::vector<ScreenVertex> Triangles(unsigned seed, float coordScale)
{
    std::mt19937 random(seed);
    // Positions reach about ten pixels past each edge of the 61-pixel target, so clipped rows are
    // covered too, and depth goes a little below 0 and above 1. 1/w stays at 0.1 or more: it must
    // not reach zero, as the perspective division needs its inverse.
    std::uniform_real_distribution<float> position(-10.0f, 70.0f), depth(-0.1f, 1.1f), rhw(0.1f, 4.0f),
        coord(-2.5f, 3.5f);
    std::vector<ScreenVertex> vertices;
    for (int i = 0; i < 3 * 40; ++i) {
        // Values in a braced list are evaluated from left to right, so the random numbers go to
        // the same fields each time. Written as arguments in ordinary parentheses, their order
        // would be up to the compiler. With coordScale 0.15 the coordinates lie within -0.375 to
        // 0.525, and with 6 within -15 to 21.
        vertices.push_back({position(random), position(random), depth(random), rhw(random),
                            static_cast<uint32_t>(random()), coord(random) * coordScale, coord(random) * coordScale});
    }
    return vertices;
}

// Seeded triangles a few pixels across, as a finely divided model has: most
// of their rows are shorter than a group of lanes, so pieces of rows are
// shaded together.
std::vector<ScreenVertex> SmallTriangles(unsigned seed, float coordScale)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> centre(-3.0f, 64.0f), offset(-4.0f, 4.0f), depth(-0.1f, 1.1f),
        rhw(0.1f, 4.0f), coord(-2.5f, 3.5f);
    std::vector<ScreenVertex> vertices;
    for (int i = 0; i < 300; ++i) {
        // The centre is drawn once for the triangle and each corner strays from it by up to four
        // pixels each way, so no triangle spans more than eight pixels across or down. Centres
        // just outside the target give small triangles cut by its edges.
        const float x = centre(random), y = centre(random);
        for (int k = 0; k < 3; ++k) {
            vertices.push_back({x + offset(random), y + offset(random), depth(random), rhw(random),
                                static_cast<uint32_t>(random()), coord(random) * coordScale,
                                coord(random) * coordScale});
        }
    }
    return vertices;
}

// The two triangles of a quad from its corners, corner(across, down) with
// across and down each 0 or 1.
template<typename Corner>
void PushQuad(std::vector<ScreenVertex>& vertices, const Corner& corner)
{
    // Both triangles run the same way round and share the diagonal from (1, 0) to (0, 1). Corner
    // is called twice for each end of that diagonal and must give the same vertex both times, or a
    // seam would open; so it must not draw random numbers itself. Only the first pair needs its
    // type written, as the list takes its element type from it.
    for (const auto& [across, down] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}}) {
        vertices.push_back(corner(across, down));
    }
}

// Seeded quads upright on the screen, each at one 1/w, whose colour, depth
// and v change only down the quad and u only across: values without a step
// along a row, as a picture drawn in pixels has.
std::vector<ScreenVertex> Quads(unsigned seed, float coordScale)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-10.0f, 70.0f), depth(-0.1f, 1.1f), rhw(0.1f, 4.0f),
        coord(-2.5f, 3.5f);
    std::vector<ScreenVertex> vertices;
    for (int i = 0; i < 20; ++i) {
        // The two x and the two y values are not sorted, so a quad may come out mirrored, which
        // turns its triangles the other way round. Both kinds occur among the quads.
        const float x[2] = {position(random), position(random)}, y[2] = {position(random), position(random)};
        const float w = rhw(random), z[2] = {depth(random), depth(random)};
        const uint32_t colour[2] = {static_cast<uint32_t>(random()), static_cast<uint32_t>(random())};
        const float u[2] = {coord(random) * coordScale, coord(random) * coordScale};
        const float v[2] = {coord(random) * coordScale, coord(random) * coordScale};
        const auto corner = [&](int across, int down) {
            // What each field is indexed by decides where it may change: x and u by across, y,
            // depth, colour and v by down, and 1/w by neither. Indexing colour or depth by across
            // would give them a step along the row and lose the case these quads are for.
            return ScreenVertex{x[across], y[down], z[down], w, colour[down], u[across], v[down]};
        };
        PushQuad(vertices, corner);
    }
    return vertices;
}

// Seeded quads a few pixels wide, each of one colour (some with channels of
// 0) and one depth, at one 1/w or with 1/w changing only down: their rows
// are pieces shaded together, whose values may be one over the whole
// triangle, or one along each row only.
std::vector<ScreenVertex> NarrowQuads(unsigned seed, float coordScale)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> position(-4.0f, 64.0f), width(1.0f, 8.0f), height(2.0f, 14.0f),
        depth(-0.1f, 1.1f), rhw(0.1f, 4.0f), coord(-2.5f, 3.5f);
    // Each mask clears whole bytes of the random colour, from none at all to all four, so that a
    // colour may have some channels at exactly 0, which random values alone would seldom give.
    const uint32_t channels[] = {~0u, 0xFF00FF00u, 0x00FFFF00u, 0xFF0000FFu, 0u};
    std::vector<ScreenVertex> vertices;
    for (int i = 0; i < 60; ++i) {
        const float x0 = position(random), y0 = position(random);
        // The sizes are added to the first corner, so these quads are not mirrored as those of
        // Quads may be. At 1 to 8 pixels wide, a row holds at most about one group of eight.
        const float x[2] = {x0, x0 + width(random)}, y[2] = {y0, y0 + height(random)};
        // Even quads repeat the first 1/w, and odd ones draw a second for the lower edge. Reading
        // w[0] within its own initialiser is sound, because the elements of the list are
        // initialised in order.
        const float w[2] = {rhw(random), i % 2 ? rhw(random) : w[0]}, z = depth(random);
        // Five masks against two kinds of 1/w repeat after ten quads, so the 60 quads show each
        // pairing six times. An even number of masks would pair each one with the same kind of 1/w
        // throughout.
        const uint32_t colour = static_cast<uint32_t>(random()) & channels[i % std::size(channels)];
        const float u[2] = {coord(random) * coordScale, coord(random) * coordScale};
        const float v[2] = {coord(random) * coordScale, coord(random) * coordScale};
        const auto corner = [&](int across, int down) {
            return ScreenVertex{x[across], y[down], z, w[down], colour, u[across], v[down]};
        };
        PushQuad(vertices, corner);
    }
    return vertices;
}

// One row of the table in the test. Rows are filled by position, so the order of these fields is
// part of every row: a new field belongs at the end, with a default, or the flags of existing rows
// silently change their meaning.
struct Scene
{
    const char* name;
    // Applied by Prepare to a state that already has the depth defaults, so it needs to name only
    // what differs. It runs afresh for each canvas and must set the same state each time, or the
    // two draws would no longer be the same scene.
    std::function<void(State&, SpanTextures&)> set;
    Format colour = Format::XRGB8888;
    Format depth = Format::Z24X8;
    // Whether the lanes take the draw; the others check the fall-back.
    bool vectorised = true;
    // Multiplies u and v of every vertex. Large values squeeze the texture so that the smaller
    // levels of a chain are read; small ones stretch it so that neighbouring pixels share texels.
    float coordScale = 1.0f;
    // At most one of quads, small and narrow should be set. Draw looks at them in that order and
    // takes the first, and with none set it uses the large triangles.
    bool quads = false;
    bool small = false;
    // Whether the target holds runs of a few values (all bits set among them)
    // with lone pixels between, else a value of its own at each pixel.
    bool patchy = false;
    bool narrow = false;
};

// Copies of the stored bytes, so that a result can be compared after the canvas it was drawn on is
// gone.
struct Drawn
{
    std::vector<uint8_t> colour, depth;
};

// A target of the scene's formats under its state.
void Prepare(Canvas& canvas, const Scene& scene, SpanTextures& textures)
{
    // The depth image is made even for scenes that turn depth off; its bytes are compared for them
    // too, so a stray depth write shows. Its starting contents are left to the caller, since the
    // check of who takes the draw does not need them.
    canvas.depth.Create(scene.depth, kSpanSide, kSpanSide);
    canvas.state.depth = DepthMode::Z;
    canvas.state.depthCompare = Compare::LessEqual;
    // This has to come last: scenes replace the depth mode and comparison set above, and in the
    // other order their choices would be lost.
    scene.set(canvas.state, textures);
}

// Draws one scene from scratch by either path. Target contents, depth contents and vertices all
// come from fixed seeds, so two calls for the same scene differ only in the path, and a difference
// in the result can only come from there.
Drawn Draw(const Scene& scene, SpanTextures& textures, bool portable)
{
    Canvas canvas(kSpanSide, kSpanSide, scene.colour);
    Prepare(canvas, scene, textures);
    std::mt19937 random(5);
    const uint32_t runs[] = {0, ~0u, 0xFF000000u, 0x00808080u, 0x12345678u};
    for (int y = 0; y < kSpanSide; ++y) {
        for (int x = 0; x < kSpanSide; ++x) {
            // Drawn for each pixel even when a run value replaces it, so the depth values further
            // down are the same for patchy and plain targets.
            const uint32_t lone = random();
            // Runs are 24 pixels wide, or three groups of eight, and move on by one value every
            // five rows. At x = 30, y = 12 the index is 1 + 2 = 3, which gives 0x00808080.
            const uint32_t run = runs[(x / 24 + y / 5) % std::size(runs)];
            // On a patchy target about one pixel in 53 keeps its own value, so that some groups of
            // eight are of one value but for a single pixel, and cannot be treated as a run.
            canvas.colour.WriteRaw(x, y, scene.patchy && lone % 53 != 0 ? run : lone);
            // For Z16 the upper half of the random number is moved down to fit 16 bits. The other
            // formats get all 32 bits, so the byte of Z24X8 that holds no depth starts out random
            // as well, and the comparison covers what each path leaves there.
            canvas.depth.WriteRaw(x, y, random() >> (scene.depth == Format::Z16 ? 16 : 0));
        }
    }
    // The switch is not part of the canvas or its state, so it stays in force for later draws
    // until it is set again. It must be set before the draw and is put back right after it, ahead
    // of the check of the result.
    UsePortableSpans(portable);
    const std::vector<ScreenVertex> vertices = scene.quads    ? Quads(9, scene.coordScale)
                                               : scene.small  ? SmallTriangles(9, scene.coordScale)
                                               : scene.narrow ? NarrowQuads(9, scene.coordScale)
                                                              : Triangles(9, scene.coordScale);
    const DrawResult result = canvas.Draw(vertices, Primitive::Triangles);
    UsePortableSpans(false);
    // Without this check a draw refused on both paths would leave two equal, untouched targets,
    // and the scene would pass without a pixel drawn.
    EXPECT_EQ(result, DrawResult::Ok);
    const auto bytes = [](const Image& image) {
        return std::vector<uint8_t>(image.Bits(), image.Bits() + image.ByteSize());
    };
    return {bytes(canvas.colour), bytes(canvas.depth)};
}

// The base of the textured scenes: stage 0 with a single level, combining texture and diffuse by
// op. It sets the colour only and leaves the alpha operation, address modes and mip filter as they
// were, so callers that need those set them afterwards.
void Textured(State& state, SpanTextures& textures, int image, Filter filter, StageOp op = StageOp::Modulate)
{
    Stage& stage = state.stages[0];
    stage.texture.level[0] = &textures.images[image];
    stage.texture.count = 1;
    stage.colourOp = op;
    stage.colourArg1 = StageArg::Texture;
    stage.colourArg2 = StageArg::Diffuse;
    stage.magFilter = stage.minFilter = filter;
}

std::function<void(State&, SpanTextures&)> TextureIn(int image, Filter filter, StageOp op = StageOp::Modulate)
{
    // The arguments are captured by value because the function is kept in the table and runs long
    // after this call has returned.
    return [=](State& s, SpanTextures& t) { Textured(s, t, image, filter, op); };
}

// A chain of levels under a minification and a mip filter, magnified by point.
std::function<void(State&, SpanTextures&)> Mipmapped(int chain, Filter min, Filter mip)
{
    return [=](State& s, SpanTextures& t) {
        // Image 0 only serves to get the stage set up; the loop below replaces it by level 0 of
        // the chain. The count must match the number of levels stored.
        Textured(s, t, 0, min);
        Stage& stage = s.stages[0];
        stage.texture.count = 6;
        for (int l = 0; l < 6; ++l) {
            stage.texture.level[l] = &t.chains[chain][l];
        }
        // Textured has just set both filters to min, so this line has to follow it. With a linear
        // min filter, magnified and minified pixels of one draw are then read in different ways.
        stage.magFilter = Filter::Point;
        stage.mipFilter = mip;
    };
}

// Pixels pass whose alpha compares so with the reference.
void TestAlpha(State& s, Compare compare, uint32_t reference)
{
    s.alphaTest = true;
    s.alphaCompare = compare;
    s.alphaReference = reference;
}

// Blends the source into the target by the factors.
void BlendBy(State& s, BlendFactor source, BlendFactor target)
{
    s.blend = true;
    s.sourceBlend = source;
    s.targetBlend = target;
}

// A chain of one of the uniform ones, minified and mixed between levels
// linearly, translucent over the target.
std::function<void(State&, SpanTextures&)> UniformChain(int chain)
{
    return [=](State& s, SpanTextures& t) {
        Textured(s, t, 0, Filter::Linear);
        Stage& stage = s.stages[0];
        stage.texture.count = 5;
        for (int l = 0; l < 5; ++l) {
            // All five levels are bound, so in chain 1 the level of another value takes part
            // wherever the minification reaches it, and the mix between levels then has two
            // different colours to work with.
            stage.texture.level[l] = &t.uniformChains[chain][l];
        }
        stage.mipFilter = Filter::Linear;
        stage.alphaOp = StageOp::Modulate;
        BlendBy(s, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha);
    };
}

// One level of its own, read under the filter and address modes.
std::function<void(State&, SpanTextures&)> OneLevel(Image SpanTextures::*level, Filter filter, Address address)
{
    // The level is named by a pointer to member and looked up in whichever SpanTextures is handed
    // over when the state is set, so the table row itself holds no address of an image.
    return [=](State& s, SpanTextures& t) {
        Textured(s, t, 0, filter);
        Stage& stage = s.stages[0];
        stage.texture.level[0] = &(t.*level);
        stage.addressU = stage.addressV = address;
        // Set for every address mode, though it matters only under Border, where reads outside the
        // level bring in this second value and the result is no longer uniform.
        stage.border = {0.2f, 0.4f, 0.6f, 0.8f};
        stage.alphaOp = StageOp::Modulate;
        BlendBy(s, BlendFactor::SourceAlpha, BlendFactor::One);
    };
}

std::function<void(State&, SpanTextures&)> ManyBlocks(Filter filter)
{
    return [=](State& s, SpanTextures& t) {
        Textured(s, t, 0, filter);
        // Takes the place of the image Textured bound; the count of one level still holds.
        s.stages[0].texture.level[0] = &t.manyBlocks;
    };
}

// The diffuse colour, as itself or as the current colour, times the texture.
std::function<void(State&, SpanTextures&)> DiffuseFirst(StageArg diffuse)
{
    return [=](State& s, SpanTextures& t) {
        Textured(s, t, 2, Filter::Linear);
        // Textured puts the texture first and the diffuse second; here they are the other way
        // round. The product is the same, but a shortcut that recognises only one order of the
        // arguments would treat the two states differently.
        s.stages[0].colourArg1 = diffuse;
        s.stages[0].colourArg2 = StageArg::Texture;
    };
}

// Chains two settings, the second applied over the first, so whatever both of them set ends as the
// second has it. Both are copied into the result, and nested calls work from the inside out. The
// second gets the state alone; a step that needs textures must capture them itself.
std::function<void(State&, SpanTextures&)> Then(std::function<void(State&, SpanTextures&)> first,
                                                std::function<void(State&)> then)
{
    return [=](State& s, SpanTextures& t) {
        first(s, t);
        then(s);
    };
}

std::function<void(State&, SpanTextures&)> Addressed(Address u, Address v, Filter filter)
{
    // Image 4 is 16 by 16, a power of two each way, so Wrap here does not by itself send the draw
    // to the portable path.
    return Then(TextureIn(4, filter), [=](State& s) {
        s.stages[0].addressU = u;
        s.stages[0].addressV = v;
        s.stages[0].border = {0.2f, 0.4f, 0.6f, 0.8f};
    });
}

// Depth by w, over a projection whose far distance is 5.
std::function<void(State&, SpanTextures&)> WBuffered(std::function<void(State&, SpanTextures&)> first)
{
    return Then(first, [](State& s) {
        s.depth = DepthMode::W;
        // These two terms give a depth of 1.25 - 1.25 / w, which is 0 at w = 1 and 1 at w = 5. The
        // vertices have 1/w from 0.1 to 4, so w runs from 0.25 to 10 and passes both ends of that
        // range.
        s.projection.m[2][2] = 1.25f;
        s.projection.m[3][2] = -1.25f;
    });
}

std::function<void(State&, SpanTextures&)> DepthTest(Compare compare, bool write)
{
    // Both values replace defaults: the comparison is LessEqual from Prepare otherwise. Random
    // depths in the target make the outcome vary from pixel to pixel, so a group of eight is
    // usually split between passing and failing.
    return Then(TextureIn(0, Filter::Linear), [=](State& s) {
        s.depthCompare = compare;
        s.depthWrite = write;
    });
}

std::function<void(State&, SpanTextures&)> Blended(BlendFactor source, BlendFactor target)
{
    return Then(TextureIn(1, Filter::Linear), [=](State& s) {
        // The texture's own alpha varies from texel to texel, and the alpha operation is set so
        // that the factors built on source alpha have something varying to work on.
        s.stages[0].alphaOp = StageOp::Modulate;
        BlendBy(s, source, target);
    });
}

std::function<void(State&, SpanTextures&)> AlphaTested(Compare compare)
{
    return Then(TextureIn(4, Filter::Point, StageOp::SelectArg1), [=](State& s) {
        s.stages[0].alphaOp = StageOp::SelectArg1;
        TestAlpha(s, compare, 0x81);
    });
}

// A level mostly without ink, magnified and under the blend given, with the
// alpha worked out as the stage's colour is; depth written or not.
std::function<void(State&, SpanTextures&)> Sparse(int image, Filter filter, BlendFactor source, BlendFactor target,
                                                  StageOp alpha, bool depthWrite)
{
    return [=](State& s, SpanTextures& t) {
        Textured(s, t, 0, filter);
        Stage& stage = s.stages[0];
        // Replaces the image bound by Textured. The scenes use a coordinate scale of 0.15 with
        // these levels, which stretches the empty areas over many pixels, so that whole groups of
        // eight can come out without ink beside others that are partly inked.
        stage.texture.level[0] = &t.sparse[image];
        stage.alphaOp = alpha;
        stage.alphaArg1 = StageArg::Texture;
        stage.alphaArg2 = StageArg::Diffuse;
        BlendBy(s, source, target);
        s.depthWrite = depthWrite;
    };
}

std::function<void(State&, SpanTextures&)> AlphaTestedSparse(int image, Filter filter, StageOp alpha)
{
    // A reference of 1 with GreaterEqual rejects exactly the pixels whose alpha is 0. Depth writes
    // are on, so a rejected pixel must leave the depth alone as well as the colour, and the
    // comparison of depth bytes shows it if not.
    return Then(Sparse(image, filter, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha, alpha, true),
                [](State& s) { TestAlpha(s, Compare::GreaterEqual, 1); });
}

// An untextured draw blended by the factors, the rest of its state as given.
std::function<void(State&, SpanTextures&)> UntexturedBlend(BlendFactor source, BlendFactor target,
                                                           std::function<void(State&)> then)
{
    return [=](State& s, SpanTextures&) {
        // The factors are set first so that the given function may still change any part of the
        // state, blending included. No texture is bound, hence the unnamed parameter.
        BlendBy(s, source, target);
        then(s);
    };
}

TEST(VectorSpans, ScenesMatchThePortablePathByteForByte)
{
    // Built once for all scenes. Some rows capture it by reference, and the same object is passed
    // to their setters, so it must live as long as the table does.
    SpanTextures textures;
    const auto untextured = [](State&, SpanTextures&) {};
    // The trailing values of a row are, in order, colour format, depth format, vectorised,
    // coordScale, quads, small, patchy and narrow. A row ending in true, 1.0f, true, false, true
    // therefore expects the lanes, leaves the coordinates unscaled and draws quads over a patchy
    // target.
    const Scene scenes[] = {
        {"gouraud", untextured},
        {"gouraud 565 z16", untextured, Format::RGB565, Format::Z16},
        {"gouraud 555, no depth", Then(untextured, [](State& s) { s.depth = DepthMode::Off; }), Format::RGB555},
        {"point xrgb", TextureIn(0, Filter::Point)},
        {"point argb into argb", TextureIn(1, Filter::Point), Format::ARGB8888},
        {"unfiltered 565", TextureIn(2, Filter::None), Format::RGB565, Format::Z16},
        {"linear xrgb", TextureIn(0, Filter::Linear)},
        {"linear argb", TextureIn(1, Filter::Linear), Format::ARGB8888},
        {"linear 565", TextureIn(2, Filter::Linear), Format::RGB565},
        {"linear 555 of 4 x 4", TextureIn(3, Filter::Linear), Format::RGB555, Format::Z16},
        {"linear 4444", TextureIn(4, Filter::Linear), Format::ARGB8888},
        {"coordinates past the limit", TextureIn(0, Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 1e7f},
        {"select texture", TextureIn(0, Filter::Linear, StageOp::SelectArg1)},
        {"select diffuse", TextureIn(0, Filter::Linear, StageOp::SelectArg2)},
        {"modulate2x", TextureIn(2, Filter::Linear, StageOp::Modulate2x)},
        {"clamp", Addressed(Address::Clamp, Address::Clamp, Filter::Linear)},
        {"border", Addressed(Address::Border, Address::Border, Filter::Linear)},
        {"border and wrap, point", Addressed(Address::Border, Address::Wrap, Filter::Point)},
        {"wrap and clamp", Addressed(Address::Wrap, Address::Clamp, Filter::Linear)},
        {"two stages", Then(TextureIn(0, Filter::Point),
                            [&](State& s) {
                                // The second stage doubles the product of the first stage's result
                                // and another texture, but takes its alpha from that texture
                                // alone. Only the magnification filter and the u address are set,
                                // so the two directions and the two filters of this stage may
                                // differ from each other.
                                Stage& second = s.stages[1];
                                second.texture.level[0] = &textures.images[4];
                                second.texture.count = 1;
                                second.colourOp = StageOp::Modulate2x;
                                second.colourArg1 = StageArg::Current;
                                second.colourArg2 = StageArg::Texture;
                                second.alphaOp = StageOp::SelectArg2;
                                second.alphaArg2 = StageArg::Texture;
                                second.magFilter = Filter::Linear;
                                second.addressU = Address::Clamp;
                            })},
        {"three stages, one untextured", Then(TextureIn(1, Filter::Linear),
                                              [&](State& s) {
                                                  // Stage 1 works on the current and the diffuse
                                                  // colour with no image bound, between two stages
                                                  // that have one. A path that ended the chain at the
                                                  // first stage without a texture would miss stage 2.
                                                  s.stages[1].colourOp = StageOp::Modulate;
                                                  s.stages[1].colourArg1 = StageArg::Current;
                                                  s.stages[1].colourArg2 = StageArg::Diffuse;
                                                  s.stages[1].alphaOp = StageOp::Modulate;
                                                  s.stages[1].alphaArg1 = StageArg::Diffuse;
                                                  s.stages[2].texture.level[0] = &textures.images[2];
                                                  s.stages[2].texture.count = 1;
                                                  // SelectArg2 takes the texture alone, so the colour
                                                  // worked out by the two earlier stages is dropped
                                                  // here, and only their alpha can still matter.
                                                  s.stages[2].colourOp = StageOp::SelectArg2;
                                                  s.stages[2].colourArg2 = StageArg::Texture;
                                              })},
        {"less, no depth writes", DepthTest(Compare::Less, false)},
        {"equal", DepthTest(Compare::Equal, true)},
        {"greater", DepthTest(Compare::Greater, true), Format::XRGB8888, Format::Z16},
        {"not equal", DepthTest(Compare::NotEqual, true)},
        {"greater or equal", DepthTest(Compare::GreaterEqual, false)},
        {"always", DepthTest(Compare::Always, true)},
        {"never", DepthTest(Compare::Never, true)},
        {"w-buffer", WBuffered(TextureIn(0, Filter::Linear)), Format::XRGB8888, Format::Z16},
        {"alpha test greater or equal", AlphaTested(Compare::GreaterEqual)},
        {"alpha test less", AlphaTested(Compare::Less), Format::RGB565},
        {"alpha test not equal", AlphaTested(Compare::NotEqual), Format::ARGB8888},
        {"vertex fog", Then(TextureIn(0, Filter::Linear),
                            [](State& s) {
                                s.fog = FogMode::Vertex;
                                s.fogColour = {0.9f, 0.3f, 0.1f, 1};
                            })},
        {"pixel fog",
         Then(TextureIn(2, Filter::Linear),
              [](State& s) {
                  s.fog = FogMode::Pixel;
                  s.fogColour = {0.1f, 0.7f, 0.3f, 1};
                  s.fogStart = 0.3f;
                  s.fogEnd = 4.0f;
              }),
         Format::RGB565, Format::Z16},
        {"add", Blended(BlendFactor::One, BlendFactor::One)},
        {"multiply", Blended(BlendFactor::TargetColour, BlendFactor::Zero), Format::RGB565},
        {"translucent", Blended(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha), Format::ARGB8888},
        {"inverse colours", Blended(BlendFactor::InverseTargetColour, BlendFactor::InverseSourceColour),
         Format::ARGB8888},
        {"saturated over target alpha", Blended(BlendFactor::SourceAlphaSaturated, BlendFactor::TargetAlpha),
         Format::ARGB8888},
        {"source colour, inverse target alpha", Blended(BlendFactor::SourceColour, BlendFactor::InverseTargetAlpha),
         Format::RGB555},
        {"z32", TextureIn(0, Filter::Linear), Format::XRGB8888, Format::Z32},
        {"z32 greater", DepthTest(Compare::Greater, true), Format::RGB565, Format::Z32},
        {"alpha reference past a byte",
         Then(AlphaTested(Compare::Less), [](State& s) { s.alphaReference = 0x80000001u; })},
        {"dxt1 point", Mipmapped(0, Filter::Point, Filter::None)},
        {"dxt1 linear, border", Then(Mipmapped(0, Filter::Linear, Filter::None),
                                     [](State& s) {
                                         s.stages[0].addressU = Address::Border;
                                         // Mipmapped leaves the magnification at Point, so it is
                                         // raised here to have magnified pixels filtered across
                                         // the border as well. Only u has a border; v keeps its
                                         // mode.
                                         s.stages[0].magFilter = Filter::Linear;
                                     })},
        {"dxt1 mip point", Mipmapped(0, Filter::Point, Filter::Point), Format::XRGB8888, Format::Z32, true, 6.0f},
        {"dxt1 mip linear", Mipmapped(0, Filter::Linear, Filter::Linear), Format::RGB565, Format::Z16, true, 4.0f},
        {"565 mip point", Mipmapped(1, Filter::Linear, Filter::Point), Format::XRGB8888, Format::Z24X8, true, 3.0f},
        {"565 mip none, minified", Mipmapped(1, Filter::Linear, Filter::None), Format::XRGB8888, Format::Z24X8, true,
         8.0f},
        {"565 mip linear, clamped",
         Then(Mipmapped(1, Filter::Point, Filter::Linear),
              [](State& s) { s.stages[0].addressU = s.stages[0].addressV = Address::Clamp; }),
         Format::ARGB8888, Format::Z24X8, true, 2.0f},
        {"point 888", TextureIn(6, Filter::Point)},
        {"linear 888 into 565", TextureIn(6, Filter::Linear), Format::RGB565, Format::Z16},
        {"888 of one texel", TextureIn(7, Filter::Linear)},
        {"565 of one texel, border", Then(TextureIn(8, Filter::Linear),
                                          [](State& s) {
                                              // With a single texel, linear reads near the edge
                                              // mix that texel with the border colour, so the draw
                                              // is not of one value although the image is.
                                              s.stages[0].addressU = Address::Border;
                                              s.stages[0].border = {0.2f, 0.4f, 0.6f, 0.8f};
                                          })},
        {"888 mip linear", Mipmapped(2, Filter::Linear, Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 8.0f},
        {"quads, linear", TextureIn(0, Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"quads, point 888 into 565", TextureIn(6, Filter::Point), Format::RGB565, Format::Z16, true, 1.0f, true},
        {"quads, untextured, alpha tested, translucent, no depth",
         [](State& s, SpanTextures&) {
             Stage& stage = s.stages[0];
             // Both operations name the texture as an argument while none is bound, so the two
             // paths must agree on the value used in its place.
             stage.colourOp = stage.alphaOp = StageOp::Modulate;
             stage.colourArg1 = stage.alphaArg1 = StageArg::Texture;
             stage.colourArg2 = stage.alphaArg2 = StageArg::Diffuse;
             s.depth = DepthMode::Off;
             TestAlpha(s, Compare::GreaterEqual, 0x40);
             BlendBy(s, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha);
         },
         Format::RGB565, Format::Z16, true, 1.0f, true},
        {"quads, point 555 of 4 x 4", TextureIn(3, Filter::Point), Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"quads, point 4444, border, alpha tested, added",
         Then(Addressed(Address::Border, Address::Wrap, Filter::Point),
              [](State& s) {
                  s.stages[0].alphaOp = StageOp::Modulate;
                  TestAlpha(s, Compare::GreaterEqual, 0x81);
                  BlendBy(s, BlendFactor::SourceAlpha, BlendFactor::One);
              }),
         Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"quads, dxt1 point 16 across, alpha tested, added",
         Then(Mipmapped(0, Filter::Point, Filter::None),
              [](State& s) {
                  // The 16 by 32 second level becomes the only one. It is reached through the
                  // stage's own pointer, as this function is handed the state alone. The count has
                  // to drop to 1, because the remaining entries still describe the old chain.
                  s.stages[0].texture.level[0] = s.stages[0].texture.level[1];
                  s.stages[0].texture.count = 1;
                  s.stages[0].alphaOp = StageOp::Modulate;
                  TestAlpha(s, Compare::GreaterEqual, 1);
                  BlendBy(s, BlendFactor::SourceAlpha, BlendFactor::One);
              }),
         Format::XRGB8888, Format::Z24X8, true, 3.0f, true},
        {"quads, vertex fog, less", Then(DepthTest(Compare::Less, true), [](State& s) { s.fog = FogMode::Vertex; }),
         Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"quads, w-buffer, mip linear", WBuffered(Mipmapped(2, Filter::Linear, Filter::Linear)), Format::XRGB8888,
         Format::Z16, true, 8.0f, true},
        {"small, linear", TextureIn(0, Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 1.0f, false, true},
        {"small, multiply 565 z16", Blended(BlendFactor::TargetColour, BlendFactor::Zero), Format::RGB565, Format::Z16,
         true, 1.0f, false, true},
        {"small, translucent z32", Blended(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha), Format::ARGB8888,
         Format::Z32, true, 1.0f, false, true},
        {"small, dxt1 mip point, greater",
         Then(Mipmapped(0, Filter::Point, Filter::Point), [](State& s) { s.depthCompare = Compare::Greater; }),
         Format::XRGB8888, Format::Z24X8, true, 6.0f, false, true},
        {"small, w-buffer, mip linear 555", WBuffered(Mipmapped(1, Filter::Linear, Filter::Linear)), Format::RGB555,
         Format::Z16, true, 8.0f, false, true},
        {"dxt1 of many blocks, linear", ManyBlocks(Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 3.0f},
        {"small, dxt1 of many blocks, point 565", ManyBlocks(Filter::Point), Format::RGB565, Format::Z16, true, 3.0f,
         false, true},
        {"diffuse times texture", DiffuseFirst(StageArg::Diffuse)},
        {"current times texture, into argb", DiffuseFirst(StageArg::Current), Format::ARGB8888},
        {"small, dxt1 mip point, target times source z32",
         Then(Mipmapped(0, Filter::Point, Filter::Point),
              [](State& s) {
                  s.stages[0].alphaOp = StageOp::Modulate;
                  // Zero for the source and its colour for the target multiplies the target by the
                  // source: the same product as TargetColour with Zero, asked for the other way
                  // round.
                  BlendBy(s, BlendFactor::Zero, BlendFactor::SourceColour);
              }),
         Format::XRGB8888, Format::Z32, true, 0.5f, false, true},
        {"one texel value, dxt1 mip linear, translucent", UniformChain(0), Format::XRGB8888, Format::Z24X8, true,
         6.0f},
        {"quads, one texel value, dxt1 mip linear, translucent", UniformChain(0), Format::RGB565, Format::Z16, true,
         6.0f, true},
        {"small, one texel value, dxt1 mip linear, translucent", UniformChain(0), Format::ARGB8888, Format::Z32, true,
         6.0f, false, true},
        {"one texel value but a level of another", UniformChain(1), Format::XRGB8888, Format::Z24X8, true, 6.0f},
        {"one texel value, argb linear, clamped, added", OneLevel(&SpanTextures::uniformArgb, Filter::Linear,
                                                                  Address::Clamp)},
        {"quads, one texel value, argb point, added", OneLevel(&SpanTextures::uniformArgb, Filter::Point,
                                                                Address::Wrap),
         Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"one texel value within a border", OneLevel(&SpanTextures::uniformArgb, Filter::Linear, Address::Border)},
        {"one texel value but the last", OneLevel(&SpanTextures::allButLast, Filter::Point, Address::Wrap),
         Format::ARGB8888},
        {"mostly clear 4444, linear, alpha tested", AlphaTestedSparse(0, Filter::Linear, StageOp::Modulate),
         Format::XRGB8888, Format::Z24X8, true, 0.15f},
        {"small, mostly clear 4444, point, alpha tested, z16", AlphaTestedSparse(0, Filter::Point, StageOp::SelectArg1),
         Format::RGB565, Format::Z16, true, 0.15f, false, true},
        {"mostly clear argb, point, translucent",
         Sparse(1, Filter::Point, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha, StageOp::Modulate, false),
         Format::XRGB8888, Format::Z24X8, true, 0.15f},
        {"quads, mostly clear argb, linear, added by alpha, clamped",
         Then(Sparse(1, Filter::Linear, BlendFactor::SourceAlpha, BlendFactor::One, StageOp::Modulate2x, false),
              [](State& s) { s.stages[0].addressU = s.stages[0].addressV = Address::Clamp; }),
         Format::RGB555, Format::Z16, true, 0.15f, true},
        {"mostly clear argb, translucent, depth written",
         Sparse(1, Filter::Linear, BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha, StageOp::Modulate, true),
         Format::XRGB8888, Format::Z24X8, true, 0.15f},
        {"mostly black 888, linear, added into 555",
         Sparse(2, Filter::Linear, BlendFactor::One, BlendFactor::One, StageOp::SelectArg2, false), Format::RGB555,
         Format::Z16, true, 0.15f},
        {"small, mostly black 888, point, added by alpha",
         Sparse(2, Filter::Point, BlendFactor::SourceAlpha, BlendFactor::One, StageOp::SelectArg2, false),
         Format::XRGB8888, Format::Z32, true, 0.15f, false, true},
        {"mostly black 888, added into argb",
         Sparse(2, Filter::Linear, BlendFactor::One, BlendFactor::One, StageOp::SelectArg2, false), Format::ARGB8888,
         Format::Z24X8, true, 0.15f},
        {"quads, untextured, translucent into xrgb",
         UntexturedBlend(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha,
                         [](State& s) {
                             // Alpha comes from the diffuse colour alone, and that changes only
                             // down each quad, so a whole row is blended at one alpha over a
                             // target that differs at every pixel.
                             s.stages[0].alphaOp = StageOp::SelectArg2;
                             s.stages[0].alphaArg2 = StageArg::Diffuse;
                         }),
         Format::XRGB8888, Format::Z24X8, true, 1.0f, true},
        {"quads, untextured, inverse source colour over source colour, alpha tested",
         UntexturedBlend(BlendFactor::InverseSourceColour, BlendFactor::SourceColour,
                         [](State& s) {
                             TestAlpha(s, Compare::Less, 0xC0);
                         }),
         Format::XRGB8888, Format::Z16, true, 1.0f, true},
        {"quads, untextured, translucent over runs of values",
         UntexturedBlend(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha,
                         [](State& s) { s.depth = DepthMode::Off; }),
         Format::XRGB8888, Format::Z24X8, true, 1.0f, true, false, true},
        {"quads, untextured, inverse target alpha over runs of values, depth written",
         UntexturedBlend(BlendFactor::InverseTargetAlpha, BlendFactor::SourceColour,
                         [](State& s) { s.depthCompare = Compare::Less; s.depthWrite = true; }),
         Format::ARGB8888, Format::Z24X8, true, 1.0f, true, false, true},
        {"quads, untextured, added over runs of values, alpha tested",
         UntexturedBlend(BlendFactor::One, BlendFactor::One,
                         [](State& s) {
                             TestAlpha(s, Compare::Greater, 0x60);
                         }),
         Format::RGB565, Format::Z16, true, 1.0f, true, false, true},
        {"quads, untextured, multiplied over runs of values", UntexturedBlend(BlendFactor::TargetColour,
                                                                               BlendFactor::Zero, [](State&) {}),
         Format::RGB555, Format::Z16, true, 1.0f, true, false, true},
        {"narrow quads, linear", TextureIn(0, Filter::Linear), Format::XRGB8888, Format::Z24X8, true, 1.0f, false,
         false, false, true},
        {"narrow quads, translucent z32", Blended(BlendFactor::SourceAlpha, BlendFactor::InverseSourceAlpha),
         Format::ARGB8888, Format::Z32, true, 1.0f, false, false, false, true},
        {"narrow quads, untextured, added, alpha tested",
         UntexturedBlend(BlendFactor::One, BlendFactor::One,
                         [](State& s) {
                             TestAlpha(s, Compare::Greater, 0x40);
                         }),
         Format::RGB565, Format::Z16, true, 1.0f, false, false, false, true},
        {"narrow quads, w-buffer, vertex fog",
         Then(WBuffered(TextureIn(2, Filter::Point)), [](State& s) { s.fog = FogMode::Vertex; }), Format::XRGB8888,
         Format::Z16, true, 1.0f, false, false, false, true},
        // Left to the portable path.
        {"wrap of a side not a power of two", TextureIn(5, Filter::Linear), Format::XRGB8888, Format::Z24X8, false},
    };
    const bool lanes = VectorLanes();
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        if (lanes) {
            // This canvas is never drawn on. It only carries the formats and state the question
            // needs, set up by the same Prepare that Draw uses, so the answer is about the state
            // that is really drawn.
            Canvas canvas(kSpanSide, kSpanSide, scene.colour);
            Prepare(canvas, scene, textures);
            const State& state = canvas.state;
            const Sampler samplers[kMaxStages] = {Sampler(state.stages[0]), Sampler(state.stages[1]),
                                                  Sampler(state.stages[2])};
            // The check works both ways: a scene meant for the lanes fails if they refuse it, and
            // the one meant for the fall-back fails if they take it. Without it a refused scene
            // would compare the portable path with itself and pass while testing nothing.
            EXPECT_EQ(VectorSpans(state, canvas.colour, &canvas.depth, 1.0, samplers, nullptr, 0).Usable(),
                      scene.vectorised);
        }
        const Drawn portable = Draw(scene, textures, true);
        const Drawn vector = Draw(scene, textures, false);
        // Comparing inside EXPECT_TRUE keeps a failure to one line, where EXPECT_EQ would try to
        // print the contents of both vectors. The scene's name comes from the trace above, and as
        // neither check is fatal, depth is still compared after colour has failed.
        EXPECT_TRUE(portable.colour == vector.colour);
        EXPECT_TRUE(portable.depth == vector.depth);
    }
}

}
