#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/utils/Colour.h"
#include "engine/utils/Flags.h"

// How a surface's pixels are coloured: an ordered set of layers, made by the
// graphics device and owned by the caller, who deletes it before the device.
class KiShader : public KcObject
{
    KM_DECLARE_ABSTRACT_CLASS(KiShader);

public:
    // Shader flag: draw without depth testing.
    static constexpr unsigned F_NoZTest = 0x1;

    // One layer; the shader owns the layers added to it.
    class cLayer
    {
    public:
        // How a layer combines with what lies below; the device chooses
        // which combinations it can draw.
        enum eOperator
        {
            O_R = 0,
            O_A = 1,
            O_M = 2,
            O_S = 3,
            O_D = 4,
            O_Bump = 5
        };
        // Layer flag: the colour is emitted instead of lit.
        static constexpr unsigned F_SelfIlluminated = 0x1;

        explicit cLayer(eOperator op) : m_operator(op) {}

        eOperator Operator() const { return m_operator; }
        const KcGraphicsEngine::sTexture& Texture() const { return m_texture; }
        void SetTexture(const KcGraphicsEngine::sTexture& texture) { m_texture = texture; }
        const KcColour& Tint() const { return m_tint; }
        void SetTint(const KcColour& tint) { m_tint = tint; }
        float Alpha() const { return m_alpha; }
        void SetAlpha(float alpha) { m_alpha = alpha; }
        unsigned TexCoordSet() const { return m_tex_coord_set; }
        void SetTexCoordSet(unsigned set) { m_tex_coord_set = set; }
        const KcFlags& Flags() const { return m_flags; }
        KcFlags& Flags() { return m_flags; }

    private:
        KcFlags m_flags;
        eOperator m_operator;
        KcGraphicsEngine::sTexture m_texture;
        KcColour m_tint{1.0f, 1.0f, 1.0f};
        float m_alpha = 1.0f;
        unsigned m_tex_coord_set = 0;
    };

    // A new shader of the current device, or null without one.
    static KiShader* Create();
    // While false, no shader tests depth.
    static bool GlobalZTest();
    static void SetGlobalZTest(bool test);

    // Adds bits (OR).
    virtual void SetFlags(unsigned flags) = 0;
    virtual unsigned Flags() const = 0;
    // 0 hides what the shader draws; below 1 it blends without depth writes.
    virtual void SetOpacity(float opacity) = 0;
    virtual float Opacity() const = 0;
    // Takes the layer and marks the shader for re-validation.
    virtual void AddLayer(cLayer* layer) = 0;
    virtual unsigned NumLayers() const = 0;
    // Null when out of range.
    virtual cLayer* Layer(unsigned index) = 0;
    virtual const cLayer* Layer(unsigned index) const = 0;

protected:
    KiShader() = default;
};
