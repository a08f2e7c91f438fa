/*
 * Checks how KcLWO reads big-endian LWOB object files into its arrays and writes them back. Most
 * tests build file bytes with KcLWOWriter and KcLWOSurfaceWriter, pass them through Load, then
 * look at the points, surface names, polygons and surfaces. The saving tests go the other way:
 * Saved returns the bytes that SaveLWO wrote, and these are compared with bytes built by the
 * writers. FullObject and FullSurface supply the shared sample, so a change there also moves the
 * counts and values expected in several tests. The last tests feed refused, oversized or cut files
 * and check what is still loaded.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/resources/FileTesting.h"
#include "engine/resources/LWO.h"
#include "support/LWOWriter.h"

namespace
{

using Vector = KcGenericVector<float>;

// Packs the four letters with the first in the top byte, so "COLR" becomes 0x434F4C52. The array
// length of 5 counts the terminator, which makes an id of any other length fail to compile.
constexpr std::uint32_t SubChunk(const char (&c)[5])
{
    // Going through uint8_t first keeps a char above 0x7F from being sign-extended over the bytes
    // beside it.
    return std::uint32_t(std::uint8_t(c[0])) << 24 | std::uint32_t(std::uint8_t(c[1])) << 16 |
           std::uint32_t(std::uint8_t(c[2])) << 8 | std::uint32_t(std::uint8_t(c[3]));
}

// Builds a list entry by hand for surfaces that were not loaded from a file. At least four
// characters must be readable at id.
KcLWO::sSubChunk Entry(const char* id, std::uint16_t size)
{
    KcLWO::sSubChunk entry;
    // SubChunk takes only an array of five chars, so the letters behind the pointer are copied
    // into one along with a terminating 0.
    entry.m_id = SubChunk({id[0], id[1], id[2], id[3], 0});
    entry.m_size = size;
    return entry;
}

// Returns what LoadLWO returns, so tests can expect refusal as well as success. The caller passes
// the object in, which lets a test load twice into the same one and see what is left of the first
// load.
bool Load(KcLWO& lwo, const std::string& bytes)
{
    KcMemoryFileOver file(bytes);
    return lwo.LoadLWO(file.File());
}

// Gives the exact bytes SaveLWO produces, for comparison as a whole.
std::string Saved(KcLWO& lwo)
{
    KcInspectedMemoryFile file;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    EXPECT_TRUE(lwo.SaveLWO(file));
    return file.Content();
}

// Replaces the four bytes at offset with a big-endian number.
std::string Patched32(std::string bytes, std::size_t offset, std::uint32_t value)
{
    // Four bytes replace four, so every other offset in the file stays valid.
    return bytes.replace(offset, 4, KcLWOWriter::BigEndian32(value));
}

// Copies the indices actually held and ignores m_vertex_count. Tests compare that field
// separately, so a mismatch between the two shows up.
std::vector<std::uint16_t> Vertices(const KcLWO::sPolygon& polygon)
{
    std::vector<std::uint16_t> vertices;
    for (unsigned i = 0; i < polygon.m_vertices.Count(); ++i) {
        vertices.push_back(polygon.m_vertices[i]);
    }
    return vertices;
}

std::vector<float> Floats(const KcArray<float>& array)
{
    std::vector<float> values;
    for (unsigned i = 0; i < array.Count(); ++i) {
        values.push_back(array[i]);
    }
    return values;
}

// Keeps the order of the list, which for a loaded surface is the order of the sub-chunks in the
// file.
std::vector<std::uint32_t> SubChunkIds(const KcLWO::sSurface& surface)
{
    std::vector<std::uint32_t> ids;
    for (unsigned i = 0; i < surface.m_sub_chunks.Count(); ++i) {
        ids.push_back(surface.m_sub_chunks[i].m_id);
    }
    return ids;
}

// Four points, so indices 0 to 3 are valid, and they take 4 * 12 = 48 bytes in a file. The offsets
// patched in SizesPastTheEndOfTheFileAreCutToIt depend on that size.
const std::vector<sLWOWriterPoint> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.5f}};

// Every sub-chunk the reader knows, with a colour texture that has them all;
// unknown adds one the reader does not know between COLR and FLAG.
KcLWOSurfaceWriter FullSurface(bool unknown)
{
    // The order of the calls matters: a value whose id starts with T, TRAN aside, belongs to the
    // texture started last. The closing TFP0 therefore goes to the DTEX texture and not to the
    // CTEX one.
    KcLWOSurfaceWriter surface("Hull");
    surface.Colour(200, 100, 50);
    if (unknown) {
        surface.Raw("ZZZZ", "\x01\x02\x03\x04\x05\x06");
    }
    surface.Flags(0x0104)
        .Int16("LUMI", 1)
        .Int16("DIFF", 2)
        .Int16("SPEC", 3)
        .Int16("REFL", 4)
        .Int16("TRAN", -5)
        .Float("VLUM", 0.25f)
        .Float("VDIF", 0.5f)
        .Float("VSPC", 0.75f)
        .Float("VRFL", 1.5f)
        .Float("VTRN", -2.0f)
        .Int16("GLOS", 64)
        .Nat16("RFLT", 3)
        .String("RIMG", "sky.iff")
        .Float("RSAN", 90.0f)
        .Float("RIND", 1.33f)
        .Float("EDGE", 0.125f)
        .Float("SMAN", 1.0f)
        .Nat16Pair("ALPH", 1, 255)
        .String("CTEX", "Planar Image Map")
        .Nat16("TFLG", 2)
        .Floats("TSIZ", 1, 2, 3)
        .Floats("TCTR", 4, 5, 6)
        .Floats("TFAL", 7, 8, 9)
        .Floats("TVEL", 10, 11, 12)
        .String("TREF", "camera")
        .Bytes4("TCLR", 9, 8, 7, 0)
        .Nat16("TVAL", 600)
        .Float("TAMP", 0.5f)
        .Float("TFP0", 3.0f)
        .Float("TFP1", 4.0f)
        .Float("TFP2", 5.0f)
        .Nat16("TIP0", 11)
        .Nat16("TIP1", 12)
        .Float("TSP0", 0.1f)
        .Float("TSP1", 0.2f)
        .Float("TSP2", 0.3f)
        .Nat16("TFRQ", 4)
        .String("TIMG", "hull.iff")
        .String("TALP", "hullalpha.iff")
        .Nat16Pair("TWRP", 1, 0)
        .Float("TAAS", 0.75f)
        .Float("TOPC", 0.9f)
        .String("DTEX", "Fractal Noise")
        .Float("TFP0", 7.0f);
    return surface;
}

// Lays the chunks out in the order in which saving writes them, so a loaded and saved copy can be
// compared byte for byte. Glass has only a colour, which shows what a surface holds when its other
// sub-chunks are absent.
std::string FullObject(bool unknown)
{
    return KcLWOWriter()
        .Points(square)
        .SurfaceNames({"Hull", "Glass"})
        .Polygons({{{0, 1, 2}, 1}, {{0, 2, 3}, -2}})
        .Surface(FullSurface(unknown))
        .Surface(KcLWOSurfaceWriter("Glass").Colour(1, 2, 3))
        .Bytes();
}

TEST(LWOTest, OnlyPointsGivesPointsAndEmptyArrays)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Points({{1, 2, 3}, {-4, 5.5f, 6}, {0, 0, -1e6f}}).Bytes()));
    ASSERT_EQ(lwo.Points().Count(), 3u);
    EXPECT_EQ(lwo.Points()[0], Vector(1, 2, 3));
    EXPECT_EQ(lwo.Points()[1], Vector(-4, 5.5f, 6));
    EXPECT_EQ(lwo.Points()[2], Vector(0, 0, -1e6f));
    EXPECT_EQ(lwo.SurfaceNames().Count(), 0u);
    EXPECT_EQ(lwo.Polygons().Count(), 0u);
    EXPECT_EQ(lwo.Surfaces().Count(), 0u);
}

// Tried in turn are a wrong form type, a wrong leading id and a file that ends after its first
// four bytes. The first two carry a single point, so a reader that took them anyway would leave
// one point instead of four.
TEST(LWOTest, OtherFilesAreRefusedAndLeaveTheArrays)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(false)));
    EXPECT_FALSE(Load(lwo, KcLWOWriter("LWO2").Points({{9, 9, 9}}).Bytes()));
    EXPECT_FALSE(Load(lwo, "RIFF" + KcLWOWriter().Points({{9, 9, 9}}).Bytes().substr(4)));
    EXPECT_FALSE(Load(lwo, "FORM"));
    EXPECT_EQ(lwo.Points().Count(), 4u);
    EXPECT_EQ(lwo.Points()[3], Vector(0, 1, 0.5f));
    EXPECT_EQ(lwo.Surfaces().Count(), 2u);
}

// The second file has names only. Arrays whose chunks are absent must end up empty instead of
// keeping the data of the first file.
TEST(LWOTest, LoadingReplacesEveryArray)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(false)));
    ASSERT_TRUE(Load(lwo, KcLWOWriter().SurfaceNames({"Only"}).Bytes()));
    EXPECT_EQ(lwo.Points().Count(), 0u);
    EXPECT_EQ(lwo.Polygons().Count(), 0u);
    EXPECT_EQ(lwo.Surfaces().Count(), 0u);
    ASSERT_EQ(lwo.SurfaceNames().Count(), 1u);
    EXPECT_EQ(lwo.SurfaceNames()[0], "Only");
}

// The bare 12-byte header is a valid object, unlike the refused files above: loading succeeds and
// clears what was held.
TEST(LWOTest, AFormWithoutChunksLoadsEmpty)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(false)));
    EXPECT_TRUE(Load(lwo, KcLWOWriter().Bytes()));
    EXPECT_EQ(lwo.Points().Count(), 0u);
    EXPECT_EQ(lwo.Surfaces().Count(), 0u);
}

TEST(LWOTest, PolygonsKeepVerticesAndSurface)
{
    KcLWO lwo;
    // Each polygon is a vertex count, that many indices and a signed surface number, all 16 bits
    // wide. The first is 3, then 0 1 2, then surface 1; the second is 4, then 3 2 1 0, then
    // 0xFFFE, which is -2. The explicit lengths are needed because the data is full of zero bytes.
    const std::string data = std::string("\0\3\0\0\0\1\0\2\0\1", 10) + KcLWOWriter::BigEndian16(4) +
                             std::string("\0\3\0\2\0\1\0\0\xFF\xFE", 10);
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Points(square).Chunk("POLS", data).Bytes()));
    ASSERT_EQ(lwo.Polygons().Count(), 2u);
    EXPECT_EQ(lwo.Polygons()[0].m_vertex_count, 3u);
    EXPECT_EQ(Vertices(lwo.Polygons()[0]), (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(lwo.Polygons()[0].m_surface, 1);
    EXPECT_EQ(lwo.Polygons()[1].m_vertex_count, 4u);
    EXPECT_EQ(Vertices(lwo.Polygons()[1]), (std::vector<std::uint16_t>{3, 2, 1, 0}));
    EXPECT_EQ(lwo.Polygons()[1].m_surface, -2);
}

// Checked against the points read, wherever the chunks stand.
TEST(LWOTest, VertexIndicesPastThePointsAreDropped)
{
    // The polygons come before the points here, so the check can only be made once the whole file
    // has been read.
    KcLWO lwo;
    ASSERT_TRUE(
        Load(lwo, KcLWOWriter().Polygons({{{0, 4, 3, 65535}, 7}, {{9}, 1}, {{1, 2, 3}, 2}}).Points(square).Bytes()));
    ASSERT_EQ(lwo.Polygons().Count(), 3u);
    // With four points, 4 and 65535 are dropped while 0 and 3 stay in order, and m_vertex_count
    // falls from 4 to 2 to match.
    EXPECT_EQ(Vertices(lwo.Polygons()[0]), (std::vector<std::uint16_t>{0, 3}));
    EXPECT_EQ(lwo.Polygons()[0].m_vertex_count, 2u);
    EXPECT_EQ(lwo.Polygons()[0].m_surface, 7);
    // A polygon that loses its last vertex stays in the array, so the polygons after it keep their
    // positions.
    EXPECT_EQ(lwo.Polygons()[1].m_vertex_count, 0u);
    EXPECT_EQ(lwo.Polygons()[1].m_surface, 1);
    EXPECT_EQ(Vertices(lwo.Polygons()[2]), (std::vector<std::uint16_t>{1, 2, 3}));

    // Without points no index is valid, so the polygon is left with no vertices.
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Polygons({{{0, 1, 2}, 1}}).Bytes()));
    EXPECT_EQ(lwo.Polygons()[0].m_vertex_count, 0u);
}

TEST(LWOTest, SurfaceNamesTakeAnEvenNumberOfBytes)
{
    // "A" takes two bytes, "AB" four, "" two.
    const std::string data = std::string("A\0AB\0\0\0\0Odd\0", 12);
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Chunk("SRFS", data).Bytes()));
    ASSERT_EQ(lwo.SurfaceNames().Count(), 4u);
    EXPECT_EQ(lwo.SurfaceNames()[0], "A");
    EXPECT_EQ(lwo.SurfaceNames()[1], "AB");
    EXPECT_EQ(lwo.SurfaceNames()[2], "");
    EXPECT_EQ(lwo.SurfaceNames()[3], "Odd");
    // The writer pads names by the same rule, so names in the other tests' files are laid out like
    // the ones spelled out here.
    EXPECT_EQ(KcLWOWriter::LWOString("AB"), std::string("AB\0\0", 4));
}

// Loads the variant with ZZZZ in it: every field after that entry is right only if the reader
// steps over its six bytes exactly.
TEST(LWOTest, SurfaceFieldsAreRead)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(true)));
    ASSERT_EQ(lwo.Surfaces().Count(), 2u);
    const KcLWO::sSurface& s = lwo.Surfaces()[0];
    EXPECT_EQ(s.m_name, "Hull");
    EXPECT_EQ(s.m_colour.m_red, 200);
    EXPECT_EQ(s.m_colour.m_green, 100);
    EXPECT_EQ(s.m_colour.m_blue, 50);
    EXPECT_EQ(s.m_flags, 0x0104);
    EXPECT_EQ(s.m_luminosity, 1);
    EXPECT_EQ(s.m_diffuse, 2);
    EXPECT_EQ(s.m_specular, 3);
    EXPECT_EQ(s.m_reflection, 4);
    EXPECT_EQ(s.m_transparency, -5);
    EXPECT_EQ(s.m_real_luminosity, 0.25f);
    EXPECT_EQ(s.m_real_diffuse, 0.5f);
    EXPECT_EQ(s.m_real_specular, 0.75f);
    EXPECT_EQ(s.m_real_reflection, 1.5f);
    EXPECT_EQ(s.m_real_transparency, -2.0f);
    EXPECT_EQ(s.m_glossiness, 64);
    EXPECT_EQ(s.m_reflection_mode, 3);
    EXPECT_EQ(s.m_reflection_image, "sky.iff");
    EXPECT_EQ(s.m_reflection_seam_angle, 90.0f);
    EXPECT_EQ(s.m_refractive_index, 1.33f);
    EXPECT_EQ(s.m_edge_transparency, 0.125f);
    EXPECT_EQ(s.m_smoothing_angle, 1.0f);
    EXPECT_EQ(s.m_alpha_mode, 1);
    EXPECT_EQ(s.m_alpha_value, 255);

    const std::vector<std::uint32_t> ids = SubChunkIds(s);
    // COLR, ZZZZ and the 19 from FLAG to ALPH make 21, the CTEX texture adds 24 and the DTEX
    // texture 2, which gives 47. Unknown sub-chunks are listed too.
    ASSERT_EQ(ids.size(), 47u);
    EXPECT_EQ(ids[0], SubChunk("COLR"));
    EXPECT_EQ(ids[1], SubChunk("ZZZZ"));
    EXPECT_EQ(ids[2], SubChunk("FLAG"));
    EXPECT_EQ(ids.back(), SubChunk("TFP0"));
    EXPECT_EQ(s.m_sub_chunks[1].m_size, 6u);
    // Sixteen letters and a terminator make 17 bytes, and the pad to an even length makes 18.
    EXPECT_EQ(s.m_sub_chunks[21].m_size, 18u);  // CTEX "Planar Image Map"

    const KcLWO::sSurface& glass = lwo.Surfaces()[1];
    EXPECT_EQ(glass.m_name, "Glass");
    EXPECT_EQ(glass.m_colour.m_blue, 3);
    // Glass has no FLAG sub-chunk, so this is the value a surface starts with.
    EXPECT_EQ(glass.m_flags, 0u);
    EXPECT_EQ(glass.m_textures.Count(), 0u);
}

TEST(LWOTest, TextureFieldsAreRead)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(false)));
    const KcLWO::sSurface& s = lwo.Surfaces()[0];
    ASSERT_EQ(s.m_textures.Count(), 2u);
    const KcLWO::sTexture& t = s.m_textures[0];
    EXPECT_EQ(t.m_type, KcLWO::TextureColour);
    EXPECT_EQ(t.m_kind, "Planar Image Map");
    EXPECT_EQ(t.m_flags, unsigned(KcLWO::TextureAxisY));
    EXPECT_EQ(t.m_size, Vector(1, 2, 3));
    EXPECT_EQ(t.m_centre, Vector(4, 5, 6));
    EXPECT_EQ(t.m_falloff, Vector(7, 8, 9));
    EXPECT_EQ(t.m_velocity, Vector(10, 11, 12));
    EXPECT_EQ(t.m_reference_object, "camera");
    EXPECT_EQ(t.m_colour.m_red, 9);
    EXPECT_EQ(t.m_colour.m_green, 8);
    EXPECT_EQ(t.m_colour.m_blue, 7);
    EXPECT_EQ(t.m_value, 600u);
    EXPECT_EQ(t.m_amplitude, 0.5f);
    // A loaded texture starts with two float parameters. TFP0 and TFP1 replace them and TFP2 adds
    // a third.
    EXPECT_EQ(Floats(t.m_float_parameters), (std::vector<float>{3, 4, 5}));
    ASSERT_EQ(t.m_integer_parameters.Count(), 2u);
    EXPECT_EQ(t.m_integer_parameters[0], 11);
    EXPECT_EQ(t.m_integer_parameters[1], 12);
    EXPECT_EQ(t.m_special_parameters[0], 0.1f);
    EXPECT_EQ(t.m_special_parameters[1], 0.2f);
    EXPECT_EQ(t.m_special_parameters[2], 0.3f);
    EXPECT_EQ(t.m_frequency, 4);
    EXPECT_EQ(t.m_image, "hull.iff");
    EXPECT_EQ(t.m_alpha_image, "hullalpha.iff");
    EXPECT_EQ(t.m_wrap_width, 1u);
    EXPECT_EQ(t.m_wrap_height, 0u);
    EXPECT_EQ(t.m_antialiasing_strength, 0.75f);
    EXPECT_EQ(t.m_opacity, 0.9f);

    // A texture starts from its defaults.
    const KcLWO::sTexture& noise = s.m_textures[1];
    EXPECT_EQ(noise.m_type, KcLWO::TextureDiffuse);
    EXPECT_EQ(noise.m_kind, "Fractal Noise");
    EXPECT_EQ(noise.m_centre, Vector(0, 0, 0));
    // TFP0 replaced the first of the two starting values, and the second still holds its 1.
    EXPECT_EQ(Floats(noise.m_float_parameters), (std::vector<float>{7, 1}));
    EXPECT_EQ(noise.m_integer_parameters.Count(), 0u);
    // The texture before it was given 1 and 0 by TWRP, so the 2 shows that nothing carries over
    // between textures.
    EXPECT_EQ(noise.m_wrap_width, 2u);
    EXPECT_EQ(noise.m_wrap_height, 2u);
}

// Each start also opens a new texture, so seven in a row give seven textures in file order. Using
// the id as the kind ties each texture to the sub-chunk it came from.
TEST(LWOTest, EveryTextureStartSetsItsType)
{
    const std::pair<const char*, KcLWO::eTextureType> starts[] = {
        {"CTEX", KcLWO::TextureColour},     {"DTEX", KcLWO::TextureDiffuse},      {"STEX", KcLWO::TextureSpecular},
        {"RTEX", KcLWO::TextureReflection}, {"TTEX", KcLWO::TextureTransparency}, {"LTEX", KcLWO::TextureLuminosity},
        {"BTEX", KcLWO::TextureBump}};
    KcLWOSurfaceWriter surface("S");
    for (const auto& start : starts) {
        surface.String(start.first, start.first);
    }
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Surface(surface).Bytes()));
    const KcLWO::sSurface& s = lwo.Surfaces()[0];
    ASSERT_EQ(s.m_textures.Count(), 7u);
    for (unsigned i = 0; i < 7; ++i) {
        EXPECT_EQ(s.m_textures[i].m_type, starts[i].second) << starts[i].first;
        EXPECT_EQ(s.m_textures[i].m_kind, starts[i].first);
    }
}

// One order of numbered parameters and what must be held after loading. Values are derived from n,
// so a result shows which sub-chunk it came from, and a 1 among the floats is a starting value
// that was not replaced.
struct ParameterCase
{
    std::vector<int> float_order;  // n of each TFPn in file order; its value is 10 + n
    std::vector<float> floats;  // the float parameters then held
    std::vector<int> integer_order;  // n of each TIPn; its value is 20 + n
    std::vector<std::uint16_t> integers;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParameterCase. It makes a failing case readable by its orders.
void PrintTo(const ParameterCase& c, std::ostream* os)
{
    *os << "TFP order" << testing::PrintToString(c.float_order) << " TIP order"
        << testing::PrintToString(c.integer_order);
}

class LWOParameterTest : public testing::TestWithParam<ParameterCase>
{};

// TFPn and TIPn are each counted from 0 within a texture, and a number ahead of the count is
// dropped. The two counts are independent.
TEST_P(LWOParameterTest, OnlyTheNextNumberIsTaken)
{
    const ParameterCase& c = GetParam();
    KcLWOSurfaceWriter surface("S");
    surface.String("CTEX", "t");
    for (int n : c.float_order) {
        surface.Float(("TFP" + std::to_string(n)).c_str(), float(10 + n));
    }
    for (int n : c.integer_order) {
        surface.Nat16(("TIP" + std::to_string(n)).c_str(), std::uint16_t(20 + n));
    }
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Surface(surface).Bytes()));
    const KcLWO::sTexture& t = lwo.Surfaces()[0].m_textures[0];
    EXPECT_EQ(Floats(t.m_float_parameters), c.floats);
    std::vector<std::uint16_t> integers;
    for (unsigned i = 0; i < t.m_integer_parameters.Count(); ++i) {
        integers.push_back(t.m_integer_parameters[i]);
    }
    EXPECT_EQ(integers, c.integers);
}

// In the order 0, 2, 1, 3 the 0 is taken, 2 is dropped because 1 is due, 1 is taken, and 3 is
// dropped because 2 is now due, leaving 10 and 11. A lone 1 leaves both floats at 1 and no
// integers. A repeated 0 adds nothing, and the last case shows the floats growing past the two
// they start with.
INSTANTIATE_TEST_SUITE_P(
    LWO, LWOParameterTest,
    testing::Values(ParameterCase{{0, 1, 2}, {10, 11, 12}, {0, 1}, {20, 21}}, ParameterCase{{1}, {1, 1}, {1}, {}},
                    ParameterCase{{0, 0}, {10, 1}, {0, 0, 1}, {20, 21}}, ParameterCase{{0, 2, 1, 3}, {10, 11}, {}, {}},
                    ParameterCase{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, {}, {}}));

// With no texture started, TCTR, TFP0 and TIMG have nowhere to go, and must not be saved up for
// the texture that BTEX starts later.
TEST(LWOTest, TextureValuesBeforeAnyTextureAreSkipped)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter()
                              .Surface(KcLWOSurfaceWriter("S")
                                           .Floats("TCTR", 1, 2, 3)
                                           .Float("TFP0", 5)
                                           .String("TIMG", "early.iff")
                                           .Flags(9)
                                           .String("BTEX", "Bumps")
                                           .Nat16("TFLG", 4))
                              .Bytes()));
    const KcLWO::sSurface& s = lwo.Surfaces()[0];
    // The skipped ones are still listed, so all six sub-chunks appear. FLAG belongs to the surface
    // and is taken wherever it stands.
    EXPECT_EQ(s.m_sub_chunks.Count(), 6u);
    EXPECT_EQ(s.m_flags, 9);
    ASSERT_EQ(s.m_textures.Count(), 1u);
    EXPECT_EQ(s.m_textures[0].m_centre, Vector(0, 0, 0));
    EXPECT_EQ(Floats(s.m_textures[0].m_float_parameters), (std::vector<float>{1, 1}));
    EXPECT_EQ(s.m_textures[0].m_image, "");
    EXPECT_EQ(s.m_textures[0].m_flags, unsigned(KcLWO::TextureAxisZ));
}

TEST(LWOTest, OddSizedSubChunksMayOrMayNotBePadded)
{
    KcLWO lwo;
    ASSERT_TRUE(
        Load(lwo, KcLWOWriter().Surface(KcLWOSurfaceWriter("S").Raw("ODD1", "abc").Flags(7).Colour(1, 2, 3)).Bytes()));
    EXPECT_EQ(lwo.Surfaces()[0].m_sub_chunks.Count(), 3u);
    EXPECT_EQ(lwo.Surfaces()[0].m_flags, 7);
    EXPECT_EQ(lwo.Surfaces()[0].m_colour.m_blue, 3);

    // No pad byte: FLAG follows "abc" directly, and its F is taken as data.
    const std::string data = KcLWOWriter::LWOString("S") + "ODD1" + KcLWOWriter::BigEndian16(3) + "abc" + "FLAG" +
                             KcLWOWriter::BigEndian16(2) + KcLWOWriter::BigEndian16(7);
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Chunk("SURF", data).Bytes()));
    const KcLWO::sSurface& s = lwo.Surfaces()[0];
    ASSERT_EQ(s.m_sub_chunks.Count(), 2u);
    // Always stepping over a pad byte would swallow the F and misread the id that follows, so the
    // entry must carry the whole id.
    EXPECT_EQ(s.m_sub_chunks[1].m_id, SubChunk("FLAG"));
    EXPECT_EQ(s.m_flags, 7);
}

// Compares saved bytes instead of fields: saving uses one fixed chunk order, so equal output means
// equal contents. The two surfaces keep their relative order, since that order is part of the
// contents, and the unknown JUNK chunk has an odd length to be stepped over.
TEST(LWOTest, ChunksMayStandInAnyOrder)
{
    KcLWO in_order;
    KcLWO reordered;
    ASSERT_TRUE(Load(in_order, FullObject(false)));
    ASSERT_TRUE(Load(reordered, KcLWOWriter()
                                    .Surface(FullSurface(false))
                                    .Polygons({{{0, 1, 2}, 1}, {{0, 2, 3}, -2}})
                                    .Chunk("JUNK", "xyz")
                                    .SurfaceNames({"Hull", "Glass"})
                                    .Surface(KcLWOSurfaceWriter("Glass").Colour(1, 2, 3))
                                    .Points(square)
                                    .Bytes()));
    EXPECT_EQ(Saved(reordered), Saved(in_order));
}

// Saving writes PNTS, SRFS, POLS and SURF in that order, as FullObject lays
// them out.
TEST(LWOTest, SavingReproducesTheFile)
{
    const std::string bytes = FullObject(false);
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, bytes));
    EXPECT_EQ(Saved(lwo), bytes);

    // Arrays that are empty produce no chunk at all, so a file of points alone comes back
    // unchanged.
    const std::string points = KcLWOWriter().Points(square).Bytes();
    ASSERT_TRUE(Load(lwo, points));
    EXPECT_EQ(Saved(lwo), points);
}

TEST(LWOTest, SavingKeepsChangedValuesAndDropsUnknownSubChunks)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(true)));
    // ZZZZ was listed on loading, but no data is written for it, so the output equals the object
    // built without it.
    EXPECT_EQ(Saved(lwo), FullObject(false));

    // The accessors give access to the held arrays themselves, so edits made through them reach
    // the next save.
    lwo.Surfaces()[1].m_colour.m_green = 99;
    lwo.Points()[0].x = 8;
    std::vector<sLWOWriterPoint> moved = square;
    moved[0].x = 8;
    const std::string expected = KcLWOWriter()
                                     .Points(moved)
                                     .SurfaceNames({"Hull", "Glass"})
                                     .Polygons({{{0, 1, 2}, 1}, {{0, 2, 3}, -2}})
                                     .Surface(FullSurface(false))
                                     .Surface(KcLWOSurfaceWriter("Glass").Colour(1, 99, 3))
                                     .Bytes();
    EXPECT_EQ(Saved(lwo), expected);
}

// Saving walks m_sub_chunks in order and writes an entry only if there is a value behind it, so a
// surface built by hand needs the list as well as the fields.
TEST(LWOTest, ABuiltSurfaceWritesOnlyWhatItHolds)
{
    KcLWO lwo;
    KcLWO::sSurface surface;
    surface.m_name = "Built";
    surface.m_flags = 3;
    KcLWO::sTexture texture;
    texture.m_kind = "Marble";
    // This becomes TFP0, so a texture made in code starts without float parameters. The two
    // starting values of 1 appear only in loaded textures.
    texture.m_float_parameters.Add(2.5f);
    surface.m_textures.Add(texture);
    const std::pair<const char*, std::uint16_t> entries[] = {
        {"TIMG", 4},  // no texture yet: not written
        {"FLAG", 2}, {"UNKN", 4}, {"STEX", 8}, {"TFP0", 4}, {"TFP1", 4},  // no such parameter: not written
        {"TIP0", 2},  // none either
        {"LTEX", 2},  // only one texture is held
        {"TFLG", 2}};
    // STEX moves on to the first texture, and TFP0 writes its 2.5. LTEX would need a second
    // texture, so it is left out, and so is the TFLG after it, which would belong to that texture.
    for (const auto& entry : entries) {
        surface.m_sub_chunks.Add(Entry(entry.first, entry.second));
    }
    lwo.Surfaces().Add(surface);

    KcLWO::sPolygon polygon;
    polygon.m_vertex_count = 5;  // more than it holds: only the held ones are written
    // The object has no points, yet both indices are written: saving does not check them against
    // the points as loading does.
    polygon.m_vertices.Add(2);
    polygon.m_vertices.Add(1);
    polygon.m_surface = 1;
    lwo.Polygons().Add(polygon);

    const std::string expected =
        KcLWOWriter()
            .Polygons({{{2, 1}, 1}})
            .Surface(KcLWOSurfaceWriter("Built").Flags(3).String("STEX", "Marble").Float("TFP0", 2.5f))
            .Bytes();
    EXPECT_EQ(Saved(lwo), expected);
}

// Tries a file open for reading and one that was never opened; both must be reported by the return
// value.
TEST(LWOTest, SavingNeedsAFileOpenForWriting)
{
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, FullObject(false)));
    KcMemoryFileOver reading(FullObject(false));
    EXPECT_FALSE(lwo.SaveLWO(reading.File()));
    KcMemoryFile closed;
    EXPECT_FALSE(lwo.SaveLWO(closed));
}

// A file in write mode is refused, and the three bytes already in it must stay as they are.
TEST(LWOTest, LoadingNeverWritesIntoAFileBeingWritten)
{
    KcInspectedMemoryFile file;
    ASSERT_TRUE(file.Open(nullptr, KiFile::mode_write, 0, false));
    ASSERT_TRUE(file.Write("abc", 3));
    KcLWO lwo;
    EXPECT_FALSE(lwo.LoadLWO(file));
    EXPECT_EQ(file.Content(), "abc");
}

// Size fields that claim more than the file holds size nothing beyond it.
TEST(LWOTest, SizesPastTheEndOfTheFileAreCutToIt)
{
    // Large enough to wrap 32-bit arithmetic: a chunk whose data starts at offset 20 would seem to
    // end at 20 + 0xFFFFFFF0, which wraps to 4.
    const std::uint32_t huge = 0xFFFFFFF0;
    KcLWO lwo;
    const std::string points = KcLWOWriter().Points({{1, 2, 3}, {4, 5, 6}}).Bytes();
    // Offset 16 is the size of the first chunk, after the 12-byte header and the 4-byte chunk id.
    ASSERT_TRUE(Load(lwo, Patched32(points, 16, huge)));
    EXPECT_EQ(lwo.Points().Count(), 2u);
    EXPECT_EQ(lwo.Points()[1], Vector(4, 5, 6));

    const std::string names = KcLWOWriter().SurfaceNames({"A", "BB"}).Bytes();
    ASSERT_TRUE(Load(lwo, Patched32(names, 16, huge)));
    EXPECT_EQ(lwo.SurfaceNames().Count(), 2u);

    // The second polygon claims 200 vertices that are not there.
    const std::string polygons = KcLWOWriter().Points(square).Polygons({{{0, 1, 2}, 1}, {{3, 2, 1}, 1}}).Bytes();
    // Skips the 12-byte header, the PNTS header of 8, its 48 bytes of points and the POLS id,
    // which leads to the POLS size at offset 72.
    std::string cut = Patched32(polygons, 12 + 8 + 48 + 4, huge);
    // Skips the POLS header and the 10 bytes of the first polygon, which leads to the second
    // polygon's vertex count at offset 86.
    cut.replace(12 + 8 + 48 + 8 + 10, 2, KcLWOWriter::BigEndian16(200));
    ASSERT_TRUE(Load(lwo, cut));
    ASSERT_EQ(lwo.Polygons().Count(), 1u);
    EXPECT_EQ(Vertices(lwo.Polygons()[0]), (std::vector<std::uint16_t>{0, 1, 2}));

    const std::string surface = KcLWOWriter().Surface(KcLWOSurfaceWriter("S").Flags(5)).Bytes();
    ASSERT_TRUE(Load(lwo, Patched32(surface, 16, huge)));
    ASSERT_EQ(lwo.Surfaces().Count(), 1u);
    EXPECT_EQ(lwo.Surfaces()[0].m_flags, 5);
    EXPECT_EQ(lwo.Surfaces()[0].m_sub_chunks.Count(), 1u);
}

// The second polygon claims three vertices, but its chunk ends after two. The bytes of the SURF
// chunk behind it must not be used to complete it, and reading has to go on at that chunk.
TEST(LWOTest, APolygonCutShortAtTheEndOfItsChunkIsNotRead)
{
    const std::string data = std::string("\0\3\0\0\0\1\0\2\0\1", 10) + std::string("\0\3\0\0\0\1", 6);
    KcLWO lwo;
    ASSERT_TRUE(Load(lwo, KcLWOWriter().Points(square).Chunk("POLS", data).Surface(KcLWOSurfaceWriter("S")).Bytes()));
    ASSERT_EQ(lwo.Polygons().Count(), 1u);
    EXPECT_EQ(lwo.Polygons()[0].m_surface, 1);
    EXPECT_EQ(lwo.Surfaces().Count(), 1u);
}

// Cuts the file at every possible length. From 12 bytes on, the header is whole and loading
// succeeds with whatever is there; anything shorter is refused.
TEST(LWOTest, EveryTruncationLoadsCleanly)
{
    const std::string bytes = FullObject(true);
    KcLWO full;
    ASSERT_TRUE(Load(full, bytes));
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        KcLWO lwo;
        EXPECT_EQ(Load(lwo, bytes.substr(0, length)), length >= 12) << length;
        // The complete load gives the upper bounds: a cut file may hold less than it, but never
        // more.
        EXPECT_LE(lwo.Points().Count(), full.Points().Count());
        EXPECT_LE(lwo.Polygons().Count(), full.Polygons().Count());
        EXPECT_LE(lwo.Surfaces().Count(), full.Surfaces().Count());
        for (unsigned i = 0; i < lwo.Polygons().Count(); ++i) {
            for (unsigned v = 0; v < lwo.Polygons()[i].m_vertices.Count(); ++v) {
                // The rule that matters to users of the polygons: each index kept refers to a
                // point that was loaded, wherever the cut falls.
                EXPECT_LT(lwo.Polygons()[i].m_vertices[v], lwo.Points().Count());
            }
        }
    }
}

}  // namespace
