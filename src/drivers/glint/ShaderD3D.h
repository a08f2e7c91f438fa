#pragma once

#include "engine/render/Shader.h"

#include <memory>
#include <vector>

class kcSurfaceD3D;

// The device's material: its layers are covered greedily by a fixed table of
// one- and two-layer patterns, each drawn as one rendering pass.
class kcShaderD3D : public KiShader
{
    KM_DECLARE_CLASS(kcShaderD3D);

public:
    enum ePattern
    {
        P_StMt,
        P_StM,
        P_St,
        P_At,
        P_Mt,
        P_Rt,
        P_Dt,
        P_A,
        P_M,
        P_R,
        P_Count
    };

    kcShaderD3D() = default;
    ~kcShaderD3D() override;

    void SetFlags(unsigned flags) override { m_flags |= flags; }
    unsigned Flags() const override { return m_flags; }
    void SetOpacity(float opacity) override { m_alpha = opacity; }
    float Opacity() const override { return m_alpha; }
    void AddLayer(cLayer* layer) override;
    unsigned NumLayers() const override { return static_cast<unsigned>(m_layers.size()); }
    cLayer* Layer(unsigned index) override;
    const cLayer* Layer(unsigned index) const override;

    void OnMessage(KcPtr<KmBase> message) override;

    // Depth and cull state for a draw; false when the shader is invisible.
    bool BeginDraw(kcSurfaceD3D& surface);
    // False when the pass draws nothing.
    bool SetUpPass(unsigned pass, kcSurfaceD3D& surface);
    unsigned PassCount() const { return static_cast<unsigned>(m_passes.size()); }
    unsigned AdditivePasses() const { return m_additive_passes; }
    // The pattern of a selected pass (selection happens at the first draw).
    ePattern PassPattern(unsigned pass) const { return m_passes.at(pass).pattern; }

private:
    struct sPass
    {
        ePattern pattern;
        unsigned first_layer;
    };

    void SelectPasses();
    bool SetUp(ePattern pattern, unsigned first, kcSurfaceD3D& surface, bool first_pass);
    static void Validate();
    static void ChooseTextureOperations();

    unsigned m_flags = 0;
    float m_alpha = 1.0f;
    std::vector<std::unique_ptr<cLayer>> m_layers;
    bool m_stale = true;
    std::vector<sPass> m_passes;
    unsigned m_additive_passes = 0;
    bool m_first_pass = true;
};
