/*
 * Makes a font whose glyphs carry their character code in the texture coordinates, and reads text,
 * position and extent back from recorded primitives. The texture width, the glyph offsets and the
 * vertex order assumed in KDecodeText must agree, or the text decodes wrongly.
 */
#include "support/GraphicsTesting.h"

#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace
{
constexpr unsigned first_code = 32;
constexpr unsigned last_code = 127;
constexpr unsigned vertices_per_glyph = 6;
}  // namespace

std::unique_ptr<KcFont> KMakeTestFont()
{
    auto font = std::make_unique<KcFont>();
    font->SetFirstChar(first_code);
    font->SetLastChar(last_code);
    font->SetDefaultChar('?');
    font->SetAscent(test_font_ascent);
    font->SetDescent(2);
    // Each code has a slot 8 wide in a texture 2048 wide. 'A' (65) starts at 520, and 520 / 2048 *
    // 256 is 65 again.
    font->SetTextureWidth(256 * 8);
    font->SetTextureHeight(16);
    for (unsigned code = first_code; code <= last_code; ++code) {
        auto* glyph = new KcGlyph(font.get());
        glyph->SetCharacterCell(KcRect<int>(0, -8, 6, 2));
        glyph->SetBlackBox(KcRect<int>(0, -8, 6, 2));
        glyph->SetOffsetX(code * 8);
        font->AddGlyph(glyph, code);
    }
    return font;
}

std::string KDecodeText(const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    std::string text;
    // Starts at the second vertex, which holds the glyph's left edge, and steps a glyph at a time:
    // 12 vertices give indices 1 and 7, so two characters. Rounding keeps a small float error from
    // yielding the code below.
    for (size_t i = 1; i < primitive.m_vertices.size(); i += vertices_per_glyph) {
        text += static_cast<char>(std::lround(primitive.m_vertices[i].m_state.m_u * 256));
    }
    return text;
}

KcPoint<float> KTextOrigin(const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    // The second corner of each glyph is its top left.
    const auto& v = primitive.m_vertices.at(1);
    return KcPoint<float>(v.m_x, v.m_y);
}

KcRect<float> KBoundsOf(const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    const auto& first = primitive.m_vertices.at(0);
    // Starts from a real vertex, since a zero rectangle would stretch the bounds to the origin. An
    // empty primitive throws at the line above.
    KcRect<float> r(first.m_x, first.m_y, first.m_x, first.m_y);
    for (const auto& v : primitive.m_vertices) {
        r.left = std::min(r.left, v.m_x);
        r.right = std::max(r.right, v.m_x);
        r.top = std::min(r.top, v.m_y);
        r.bottom = std::max(r.bottom, v.m_y);
    }
    return r;
}

KcRecordingDeviceScope::KcRecordingDeviceScope(unsigned width, unsigned height)
    : m_p_device(KcRecordingGraphicsDevice::Create(width, height))
{
    // Records a failure but does not stop the test, so the operators could still hand out a null
    // device.
    EXPECT_NE(m_p_device, nullptr);
}

KcRecordingDeviceScope::~KcRecordingDeviceScope()
{
    // Destroys the device through the static call, so pointers taken from this scope must not be
    // used after it.
    KiGraphicsDevice::Destroy();
}

void KPurgeTestResources()
{
    KcResourceManager::Instance().PurgeUnreferencedResources();
}
