#pragma once

#include <cstdint>

#include "engine/utils/Array.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KiFile;
class KcIFFFile;

// A LightWave object (IFF form "LWOB") as plain arrays: points, surface names,
// polygons and surface descriptions. What the values mean is left to the model
// loader and the hull mesh; this class only reads and writes them.
class KcLWO
{
public:
    enum eTextureType
    {
        TextureColour = 0,
        TextureDiffuse = 1,
        TextureSpecular = 2,
        TextureReflection = 3,
        TextureTransparency = 4,
        TextureLuminosity = 5,
        TextureBump = 6,
        TextureNone = 7
    };

    // Bits of a texture's flags that choose the axis texture coordinates are
    // generated along.
    enum eTextureFlag
    {
        TextureAxisX = 1,
        TextureAxisY = 2,
        TextureAxisZ = 4
    };

    struct sColour
    {
        std::uint8_t m_red = 0;
        std::uint8_t m_green = 0;
        std::uint8_t m_blue = 0;
    };

    // A sub-chunk header as found in a SURF chunk; the id holds the four
    // characters as a big-endian number ("COLR" is 0x434F4C52).
    struct sSubChunk
    {
        std::uint32_t m_id = 0;
        std::uint16_t m_size = 0;
    };

    // Polygons read from a file hold only indices below the point count: any
    // other index is dropped on loading, and the vertex count counts what is
    // kept.
    struct sPolygon
    {
        std::uint16_t m_vertex_count = 0;
        KcArray<std::uint16_t> m_vertices;
        std::int16_t m_surface = 0;
    };

    // The 32-bit flags, value and wrap sizes are stored as 16 bits.
    struct sTexture
    {
        eTextureType m_type = TextureNone;
        KcString m_kind;
        std::uint32_t m_flags = 0;
        KcGenericVector<float> m_size{0, 0, 0};
        KcGenericVector<float> m_centre{0, 0, 0};
        KcGenericVector<float> m_falloff{0, 0, 0};
        KcGenericVector<float> m_velocity{0, 0, 0};
        KcString m_reference_object;
        sColour m_colour;
        std::uint32_t m_value = 0;
        float m_amplitude = 0;
        KcArray<float> m_float_parameters;
        KcArray<std::uint16_t> m_integer_parameters;
        float m_special_parameters[3] = {0, 0, 0};
        std::uint16_t m_frequency = 0;
        KcString m_image;
        KcString m_alpha_image;
        std::uint32_t m_wrap_width = 0;
        std::uint32_t m_wrap_height = 0;
        float m_antialiasing_strength = 0;
        float m_opacity = 0;
    };

    struct sSurface
    {
        KcArray<sSubChunk> m_sub_chunks;  // every header in file order, known or not
        KcString m_name;
        sColour m_colour;
        std::uint16_t m_flags = 0;
        std::int16_t m_luminosity = 0;
        std::int16_t m_diffuse = 0;
        std::int16_t m_specular = 0;
        std::int16_t m_reflection = 0;
        std::int16_t m_transparency = 0;
        float m_real_luminosity = 0;
        float m_real_diffuse = 0;
        float m_real_specular = 0;
        float m_real_reflection = 0;
        float m_real_transparency = 0;
        std::int16_t m_glossiness = 0;
        std::uint16_t m_reflection_mode = 0;
        KcString m_reflection_image;
        float m_reflection_seam_angle = 0;
        float m_refractive_index = 0;
        float m_edge_transparency = 0;
        float m_smoothing_angle = 0;
        std::uint16_t m_alpha_mode = 0;
        std::uint16_t m_alpha_value = 0;
        KcArray<sTexture> m_textures;
    };

    KcLWO();
    ~KcLWO();
    KcLWO(const KcLWO&) = delete;
    KcLWO& operator=(const KcLWO&) = delete;

    // True for a form of type "LWOB", whose chunks then replace all four
    // arrays; any other file leaves them as they were. The file must be open
    // for reading; it stays open.
    bool LoadLWO(KiFile& file);
    // Writes the arrays as an LWOB form into a file open for writing. Write
    // failures are left to the file's error codes; false only when the form
    // could not be started.
    bool SaveLWO(KiFile& file);

    KcArray<KcGenericVector<float>>& Points() { return m_points; }
    const KcArray<KcGenericVector<float>>& Points() const { return m_points; }
    KcArray<KcString>& SurfaceNames() { return m_surface_names; }
    KcArray<sPolygon>& Polygons() { return m_polygons; }
    const KcArray<sPolygon>& Polygons() const { return m_polygons; }
    KcArray<sSurface>& Surfaces() { return m_surfaces; }

private:
    class cFieldReader;
    class cFieldWriter;
    class cSurfaceLoader;
    class cSurfaceSaver;

    void LoadLWO_PNTS(KcIFFFile& iff);
    void LoadLWO_SRFS(KcIFFFile& iff);
    void LoadLWO_POLS(KcIFFFile& iff);
    void LoadLWO_SURF(KcIFFFile& iff);
    void SaveLWO_PNTS(KcIFFFile& iff);
    void SaveLWO_SRFS(KcIFFFile& iff);
    void SaveLWO_POLS(KcIFFFile& iff);
    void SaveLWO_SURF(KcIFFFile& iff);

    void ReadPolygon(KcIFFFile& iff, sPolygon& polygon);

    // LWO strings: the characters, a zero byte, and a second zero byte when
    // the length is even, so that every string takes an even number of bytes.
    static KcString ReadString(KcIFFFile& iff);
    static void WriteString(KcIFFFile& iff, const KcString& text);
    static eTextureType GetTextureTypeFromChunk(unsigned id);

    KcArray<KcGenericVector<float>> m_points;
    KcArray<KcString> m_surface_names;
    KcArray<sPolygon> m_polygons;
    KcArray<sSurface> m_surfaces;
};
