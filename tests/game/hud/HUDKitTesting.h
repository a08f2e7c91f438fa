#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/app/SoundDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "game/hud/HUDElement.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"

inline void KExpectColour(const KcColour& actual, const KcColour& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-6f);
    EXPECT_NEAR(actual.g, expected.g, 1e-6f);
    EXPECT_NEAR(actual.b, expected.b, 1e-6f);
}

// A sprite read back from its six vertices: the number whose atlas
// rectangle the texture coordinates span (0 when none does), and, for an
// unturned sprite, the point its hot spot lies on.
struct sDrawnSprite
{
    int m_sprite;
    float m_x;
    float m_y;
    float m_alpha;
    KcColour m_colour;
};

inline std::vector<sDrawnSprite> SpritesOf(const KcRecordingGraphicsDevice::sPrimitive& primitive)
{
    std::vector<sDrawnSprite> sprites;
    const auto& v = primitive.m_vertices;
    for (std::size_t i = 0; i + 6 <= v.size(); i += 6) {
        float u0 = v[i].m_state.m_u, u1 = u0, v0 = v[i].m_state.m_v, v1 = v0;
        for (std::size_t k = i; k < i + 6; ++k) {
            u0 = std::min(u0, v[k].m_state.m_u);
            u1 = std::max(u1, v[k].m_state.m_u);
            v0 = std::min(v0, v[k].m_state.m_v);
            v1 = std::max(v1, v[k].m_state.m_v);
        }
        sDrawnSprite drawn{0, 0, 0, v[i].m_state.m_alpha,
                           KcColour(v[i].m_state.m_r, v[i].m_state.m_g, v[i].m_state.m_b)};
        for (int s = 1; s < qiHUDElement::sprite_count; ++s) {
            const qiHUDElement::sSprite& sprite = qiHUDElement::Sprite(s);
            if (sprite.m_left == u0 && sprite.m_right == u1 && sprite.m_top == v0 && sprite.m_bottom == v1) {
                drawn.m_sprite = s;
                // A mirrored sprite's first corner lies on the far side.
                drawn.m_x = v[i].m_x + (v[i].m_x > v[i + 2].m_x ? -sprite.m_hot_x : sprite.m_hot_x);
                drawn.m_y = v[i].m_y + (v[i].m_y > v[i + 1].m_y ? -sprite.m_hot_y : sprite.m_hot_y);
                break;
            }
        }
        sprites.push_back(drawn);
    }
    return sprites;
}

// The HUD's drawing kit loaded from the sample universe, with a recording
// graphics device and, when asked, a recording sound device.
class HUDKitTest : public ::testing::Test
{
protected:
    explicit HUDKitTest(bool sound = true)
    {
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KcLocalisedText::Instance().Add("csv:/text/hud");
        KcLocalisedText::Instance().Add("csv:/text/faction_names");
        if (sound) {
            KiSoundDevice::Create("KcRecordingSoundDevice");
        }
        qiHUDElement::LoadStatics();
    }
    ~HUDKitTest() override
    {
        qiHUDElement::ReleaseStatics();
        KiSoundDevice::Destroy();
        KPurgeTestResources();
        KcLocalisedText::Instance().Remove("csv:/text/hud");
        KcLocalisedText::Instance().Remove("csv:/text/faction_names");
    }

    KcTemplateFolder m_folder;
    KcRecordingDeviceScope m_device;
    KcGraphicsEngine m_engine;
};
