#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/render/Shader.h"
#include "engine/render/Surface.h"
#include "engine/resources/Resource.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/String.h"

#include <cstdint>
#include <span>
#include <vector>

class KcIFFFile;
class KcStatisticComposite;

// Module 0x90: models.
enum eModelError : unsigned
{
    error_model_bad_file = 0x90067
};

// The statistic group "Graphics" under the user statistics.
KcStatisticComposite& KGraphicsStatistics();

// A mesh resource ("model", files .tmo and .lwo): device surfaces with layered
// shaders, morph channels that drive morph-target weights and layer channels
// that drive glow layers.
class KcModel : public KiResource
{
    KM_DECLARE_CLASS(KcModel);
    KM_DECLARE_PROPERTIES()

public:
    struct sLayerChannel
    {
        KcString m_name;
        KiShader::cLayer* m_p_layer = nullptr;  // owned by a surface's shader
    };

    struct sMorphChannel
    {
        KcString m_name;
        KcEnvelope m_envelope;  // seconds
    };

    KcModel() = default;
    // The surfaces are owned: a model cannot be copied.
    KcModel(const KcModel&) = delete;
    KcModel& operator=(const KcModel&) = delete;
    ~KcModel() override;

    bool Load(KiFile* file) override;
    void Default() override;

    void Render(KcGraphicsEngine& engine);
    void Render();
    float Radius() const { return m_radius; }
    const KcArray<KiSurface*>& Surfaces() const { return m_surfaces; }
    const KcArray<sLayerChannel>& LayerChannels() const { return m_layer_channels; }
    const KcArray<sMorphChannel>& MorphChannels() const { return m_morph_channels; }
    void TransformBaseGeometry(const KcArray<KcGenericMatrix4x4<float>>& matrices);

    static void SetGlobalTextureQuality(KcGraphicsEngine::eTextureQuality quality) { m_texture_quality = quality; }
    static KcGraphicsEngine::eTextureQuality GlobalTextureQuality() { return m_texture_quality; }

    static bool m_optimise_on_load;
    static int m_shader_quality;
    static bool m_generate_texture_basis;

    // The address modes and filter that a layer's mode flags ask for.
    static void SetTextureMode(unsigned mode, KcGraphicsEngine::sTexture& texture);

private:
    struct sSurfaceLayer
    {
        bool m_enabled = false;
        float m_amount = 0;
        std::uint32_t m_texture = 0;  // 1-based into the name table; 0 none
        std::int32_t m_coordinate_set = -1;
        std::uint32_t m_mode = 0;

        bool operator==(const sSurfaceLayer&) const = default;
    };

    // What the reader gathers for one surface.
    struct sSurface
    {
        std::vector<std::uint16_t> m_indices;
        // A lone block's vertices stay where a memory file holds them;
        // merged blocks and other files' are gathered into m_vertices.
        std::span<const float> m_vertices_in_file;
        std::vector<float> m_vertices;
        std::uint32_t m_vertex_count = 0;
        KcString m_command;
        KcString m_channel;
        KcColour m_colour{1.0f, 1.0f, 1.0f};
        float m_opacity = 1;
        KcString m_environment_map;
        std::uint32_t m_environment_coordinate_set = 0;
        std::uint32_t m_coordinate_set_count = 0;
        sSurfaceLayer m_layers[3];  // base, reflection, glow

        bool SameMaterial(const sSurface& other) const;
        const float* Vertices() const
        {
            return m_vertices_in_file.empty() ? m_vertices.data() : m_vertices_in_file.data();
        }
    };

    enum eLayer
    {
        L_Base,
        L_Reflection,
        L_Glow
    };

    bool LoadTMO(KiFile* file);
    bool ReadTMOGeometry(KcIFFFile& iff);
    bool ReadSurfaceBlock(KcIFFFile& iff, std::vector<sSurface>& records);
    static bool ReadVertices(KcIFFFile& iff, sSurface& record, unsigned bytes);
    bool ReadTMOMorph(KcIFFFile& iff);
    bool ReadMorphTargets(KcIFFFile& iff);
    static const void* ReadDeltas(KcIFFFile& iff, unsigned n, std::vector<float>& buffer);
    bool ReadFrames(KcIFFFile& iff);
    void ReadFrameKeys(KcIFFFile& iff, std::uint64_t keys);
    void DeleteSurfaceData();

    void CreateRenderSurface(const sSurface& record, const KcArray<KcString>& names);
    bool AddBumpLayer(const KcString& name, KiShader* shader, const sSurface& record);
    static void AddTextureLayer(KiShader* shader, KiShader::cLayer::eOperator op, const sSurfaceLayer& layer,
                                const KcArray<KcString>& names, unsigned flags);
    static bool BumpMapRemap(const sSurface& record, std::vector<float>& out_vertices,
                             KiSurface::cVertexDeclaration& out_declaration);
    static void RemapVertex(unsigned index, const sSurface& record, unsigned floats_per_vertex,
                            std::vector<float>& out);
    static bool CreateBasisVectors(std::vector<float>& vertices, unsigned vertex_size,
                                   const std::vector<std::uint16_t>& indices);
    void AddSurfaceChannel(const KcString& channel, KiSurface* surface);

    static KcGraphicsEngine::eTextureQuality m_texture_quality;

    KcArray<KiSurface*> m_surfaces;
    KcArray<sLayerChannel> m_layer_channels;
    KcArray<sMorphChannel> m_morph_channels;
    float m_radius = 0;
};
