// The sampler's shortcut for the level of detail against log2 itself.
#include "platform/raster/Sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace raster;

namespace
{

// What a sample makes of a level of detail: magnified or minified, and which
// level a point mip filter reads out of `levels`.
std::pair<bool, int> Decision(float lod, int levels)
{
    const bool minifying = lod > 0.0f;
    const float level = std::min(lod, static_cast<float>(levels - 1));
    return {minifying, minifying ? static_cast<int>(level + 0.5f) : 0};
}

TEST(Sampler, LodShortcutDecidesAsLog2Does)
{
    std::vector<Image> images(6);
    Stage stage;
    for (int l = 0; l < 6; ++l) {
        images[l].Create(Format::XRGB8888, 32 >> l, 32 >> l);
        stage.texture.level[l] = &images[l];
    }
    stage.texture.count = 6;
    stage.minFilter = Filter::Linear;
    std::vector<double> rhos = {0.0,
                                -1.0,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
    // Either side of every power of two the decisions turn at, and near them.
    for (int e = -8; e <= 24; ++e) {
        const double p = std::ldexp(1.0, e);
        for (const double scale : {1.0, 1.0 + 1e-12, 1.0 - 1e-12, 1.0009, 0.9991, 1.001, 0.999, 1.5, 0.75}) {
            const double rho = p * scale;
            rhos.insert(rhos.end(), {rho, std::nextafter(rho, 0.0), std::nextafter(rho, 1e308)});
        }
    }
    std::mt19937 random(11);
    std::uniform_real_distribution<double> exponent(-10.0, 26.0);
    for (int i = 0; i < 20000; ++i) {
        rhos.push_back(std::exp2(exponent(random)));
    }
    for (const Filter mip : {Filter::None, Filter::Point}) {
        stage.mipFilter = mip;
        for (const int levels : {1, 3, 6}) {
            stage.texture.count = levels;
            const Sampler sampler(stage);
            for (const double rho : rhos) {
                const float exact = static_cast<float>(0.5 * std::log2(rho));
                EXPECT_EQ(Decision(sampler.Lod(rho), levels), Decision(exact, levels))
                    << rho << " mip " << static_cast<int>(mip) << " levels " << levels;
            }
        }
    }
    // Linear mip filtering reads the fraction: the exact value.
    stage.mipFilter = Filter::Linear;
    const Sampler sampler(stage);
    for (const double rho : rhos) {
        const float exact = static_cast<float>(0.5 * std::log2(rho));
        EXPECT_TRUE(sampler.Lod(rho) == exact || (std::isnan(exact) && std::isnan(sampler.Lod(rho)))) << rho;
    }
}

}
