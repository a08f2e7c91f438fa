/*
 * Checks the planar, spherical and cylindrical UV mappings on hand-worked points first, then
 * against reference values printed by a support script. The mappings that take a polygon fill an
 * array with one UV per vertex, given an axis flag, a box size and a centre. The script test picks
 * the mapping from the first word of a line and finally checks how many lines arrived.
 */
#include "engine/render/UVGenerator.h"

#include "support/SupportScript.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{
typedef KcUVGenerator::tVector tVector;
typedef KcUVGenerator::tUV tUV;

KcGenericPolygon<float> PolygonOf(std::initializer_list<tVector> points)
{
    KcGenericPolygon<float> polygon;
    const std::vector<tVector> copy(points);
    polygon.SetVertices(static_cast<uint32_t>(copy.size()), copy.data());
    return polygon;
}

void ExpectUV(const tUV& actual, float u, float v)
{
    EXPECT_NEAR(actual.x, u, 1e-6f);
    EXPECT_NEAR(actual.y, v, 1e-6f);
}

TEST(UVGeneratorTest, PlanarMapsTheBoxOntoTheUnitSquare)
{
    KcArray<tUV> out;
    // Four stale entries for a two-point polygon: the mapping must replace the array's contents,
    // not append to them or leave a tail.
    out.Add(tUV(7, 7));
    out.Add(tUV(7, 7));
    out.Add(tUV(7, 7));
    out.Add(tUV(7, 7));
    KcUVGenerator::PlanarMapping(out, PolygonOf({{1, -1, 0}, {0, 0, 0}}), KcLWO::TextureAxisZ, {2, 2, 2}, {0, 0, 0});
    ASSERT_EQ(out.Count(), 2u);
    // In a box 2 wide about 0, x = 1 gives u = 0.5 + 1 / 2 = 1, and y = -1 gives v = 0.5 + 1 / 2 =
    // 1, so v grows as y falls.
    ExpectUV(out[0], 1, 1);
    ExpectUV(out[1], 0.5f, 0.5f);
}

TEST(UVGeneratorTest, PointsOnTheAxisMapToThePoles)
{
    tUV uv;
    // A point on the axis has no angle around it, so u is a fixed choice: 0.5 for the sphere, 0
    // for the cylinder below.
    KcUVGenerator::SphericalMapping({0, 0, 2}, KcLWO::TextureAxisZ, {1, 1, 1}, {0, 0, 0}, 1, 1, uv);
    ExpectUV(uv, 0.5f, 0);
    KcUVGenerator::SphericalMapping({0, 0, -2}, KcLWO::TextureAxisZ, {1, 1, 1}, {0, 0, 0}, 1, 1, uv);
    ExpectUV(uv, 0.5f, 1);

    KcArray<tUV> out;
    KcUVGenerator::CylindericalMapping(out, PolygonOf({{0, 0, -1}, {0, 0, 1}}), nullptr, 1, KcLWO::TextureAxisZ,
                                       {1, 1, 1}, {0, 0, 0});
    ASSERT_EQ(out.Count(), 2u);
    ExpectUV(out[0], 0, 1);
    ExpectUV(out[1], 0, 0);
}

TEST(UVGeneratorTest, WithoutAnAxisEveryPointMapsToTheOrigin)
{
    const KcGenericPolygon<float> polygon = PolygonOf({{1, 2, 3}});
    const KcLWO::eTextureFlag none = static_cast<KcLWO::eTextureFlag>(0);
    KcArray<tUV> out;
    KcUVGenerator::PlanarMapping(out, polygon, none, {1, 1, 1}, {0, 0, 0});
    ExpectUV(out[0], 0, 0);
    KcUVGenerator::CylindericalMapping(out, polygon, nullptr, 1, none, {1, 1, 1}, {0, 0, 0});
    ExpectUV(out[0], 0, 0);
    KcUVGenerator::SphericalMapping(out, polygon, 1, 1, none, {1, 1, 1}, {0, 0, 0});
    ExpectUV(out[0], 0, 0);
}

TEST(UVGeneratorTest, SeveralAxisFlagsTakeTheFirstOfXYZ)
{
    const KcGenericPolygon<float> polygon = PolygonOf({{0.3f, -0.7f, 0.2f}});
    KcArray<tUV> both, x;
    // 5 sets two flag bits at once. Three different box sizes and coordinates keep a mapping along
    // another axis from giving the same UV by chance.
    KcUVGenerator::PlanarMapping(both, polygon, static_cast<KcLWO::eTextureFlag>(5), {2, 3, 4}, {0, 0, 0});
    KcUVGenerator::PlanarMapping(x, polygon, KcLWO::TextureAxisX, {2, 3, 4}, {0, 0, 0});
    EXPECT_EQ(both[0], x[0]);
}

TEST(UVGeneratorTest, SeededPointsMatchTheScript)
{
    std::istringstream lines(RunSupportScript("uv_mapping.py", "25"));
    std::string mode;
    unsigned count = 0;
    while (lines >> mode) {
        unsigned axis = 0;
        tVector size, centre, point;
        // Read from each line to keep the columns in step, but passed on just for the mode
        // "cylinder-info"; other cylinder lines pass null.
        KcUVGenerator::sCylinderInfo info;
        float wrap = 0, height_wrap = 0, u = 0, v = 0;
        lines >> axis >> size.x >> size.y >> size.z >> centre.x >> centre.y >> centre.z >> info.m_start_angle >>
            info.m_end_angle >> wrap >> height_wrap >> point.x >> point.y >> point.z >> u >> v;
        // The loop condition tests the mode word alone, so a line cut short is caught here.
        ASSERT_TRUE(lines) << "unreadable script output after " << count << " lines";
        const KcLWO::eTextureFlag flag = static_cast<KcLWO::eTextureFlag>(axis);
        const KcGenericPolygon<float> polygon = PolygonOf({point});
        KcArray<tUV> out;
        if (mode == "planar")
            KcUVGenerator::PlanarMapping(out, polygon, flag, size, centre);
        else if (mode == "sphere")
            KcUVGenerator::SphericalMapping(out, polygon, wrap, height_wrap, flag, size, centre);
        else
            KcUVGenerator::CylindericalMapping(out, polygon, mode == "cylinder-info" ? &info : nullptr, wrap, flag,
                                               size, centre);
        ASSERT_EQ(out.Count(), 1u);
        SCOPED_TRACE(mode + " axis " + std::to_string(axis) + " line " + std::to_string(count));
        EXPECT_NEAR(out[0].x, u, 1e-5f);
        EXPECT_NEAR(out[0].y, v, 1e-5f);
        ++count;
    }
    // Without this, a script that printed nothing would pass, as the loop body would not run.
    EXPECT_EQ(count, 480u);
}

}  // namespace
