#pragma once

#include "engine/utils/Colour.h"
#include "engine/utils/String.h"

class KcRandom;
class qcPlanetProperties;

// The database columns a body's look follows.
struct sAppearanceColumns
{
    int m_body_type = 0;
    float m_atmosphere_density = 0;
    float m_second_colour = 0;
    KcString m_compositions[3];
    int m_brown_weight = 0;
    int m_green_weight = 0;
};

struct sBodyAppearance
{
    int m_surface_kind = 1;
    int m_texture1 = 0;
    int m_texture2 = 0;
    KcColour m_colour1{0.0f, 0.0f, 0.0f};
    KcColour m_colour2{0.0f, 0.0f, 0.0f};
    KcColour m_atmosphere_colour{0.0f, 0.0f, 0.0f};
    int m_atmosphere_texture = -1;
    int m_rings = 0;
    float m_atmosphere = 0;
};

// Rocky or gaseous, textures, colours, atmosphere and rings, drawn from the
// generator in a fixed order so that one name always looks the same.
sBodyAppearance KChooseAppearance(const sAppearanceColumns& columns, const qcPlanetProperties& planets,
                                  KcRandom& random);

// The primary and secondary colour of a composition such as "N2 78;O2 21".
void KCompositionColours(const KcString& composition, KcRandom& random, KcColour& primary, KcColour& secondary);
