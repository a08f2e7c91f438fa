#pragma once

#include "engine/utils/String.h"
#include "engine/world/World.h"

class qcGeography;

// A star system of the cluster: a world named by the path of its packed file
// and holding the geography built from it.
class qcSolarSystem : public KcWorld
{
    KM_DECLARE_CLASS(qcSolarSystem);

public:
    // A colour as the packed file gives it: three f32 on 0..255.
    struct sColour
    {
        float red;
        float green;
        float blue;
    };

    // One record of the packed file, its bytes as stored (little-endian);
    // the objects built from it read their fields at the offsets below.
    struct sEntity
    {
        static constexpr unsigned size = 360;
        static constexpr unsigned name_size = 263;

        enum eOffset : unsigned
        {
            O_Type = 0,
            O_Name = 1,
            O_Position = 264,
            O_Orientation = 288,
            O_ParentIndex = 304,
            O_Union = 308,
            // Bodies.
            O_BodyType = 308,
            O_BodyRadius = 312,
            O_PlanetKind = 316,
            O_Surface0 = 317,
            O_Surface1 = 318,
            O_Tint0 = 320,
            O_Tint1 = 332,
            O_AtmosphereTint = 344,
            O_AtmosphereTexture = 356,
            O_Rings = 357,
            O_AtmosphereIntensity = 358,
            // Locations.
            O_LocationType = 308,
            O_HabitatType = 309,
            O_Allegiance = 310,
            O_PopulationClass = 311,
            // Asteroid belts.
            O_BeltRadius = 308,
            O_BeltWidth = 312,
            // Suns.
            O_SunClass = 308,
            O_SunRadius = 312,
            // Nebulae.
            O_NebulaRadius = 308
        };

        enum eType : unsigned char
        {
            T_Body = 0,
            T_Location = 1,
            T_LagrangePoint = 2,
            T_AsteroidBelt = 4,
            T_Sun = 5,
            T_Gunstar = 6,
            T_Nebula = 7
        };

        unsigned Type() const { return m_bytes[O_Type]; }
        // The text up to its NUL, which a checked record holds.
        KcString Name() const;
        // Component 0..2 (x, y, z).
        double Position(unsigned axis) const { return Double(O_Position + 8 * axis); }
        // Component 0..3 (w, x, y, z).
        float Orientation(unsigned component) const { return Float(O_Orientation + 4 * component); }
        short ParentIndex() const { return static_cast<short>(Word(O_ParentIndex)); }

        unsigned Byte(unsigned offset) const { return m_bytes[offset]; }
        signed char SignedByte(unsigned offset) const { return static_cast<signed char>(m_bytes[offset]); }
        unsigned short Word(unsigned offset) const;
        float Float(unsigned offset) const;
        double Double(unsigned offset) const;
        // The colour at offset scaled to 0..1.
        sColour Colour(unsigned offset) const;
        // A byte scaled to 0..1.
        float Fraction(unsigned offset) const { return m_bytes[offset] / 255.0f; }

        unsigned char m_bytes[size];
    };

    qcSolarSystem() = default;
    explicit qcSolarSystem(const KcString& name) { SetName(name); }

    // The object of record 0; null before loading.
    qcGeography* SystemCentre() const { return m_p_system_centre; }
    // The first geography object whose geography index is the index.
    qcGeography* GeographyAtIndex(unsigned index);

private:
    qcGeography* m_p_system_centre = nullptr;
};
