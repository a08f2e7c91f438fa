#pragma once

#include "engine/render/SceneNode.h"

class KiTextureImage;

// The one-second flash of a point-defence hit and of a raised ramming
// shield, placed under the avatar of the sim it shows on: a shallow cone
// that grows for half a second, fades for the next and then removes itself.
class qcLDAAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcLDAAvatar);

public:
    static constexpr const char* texture_url = "texture:/images/sfx/lda";
    static constexpr unsigned lda_render_position = 25;
    static constexpr float full_radius = 30;
    static constexpr float rim_depth = -4;

    qcLDAAvatar();
    // The copy starts at age 0.
    qcLDAAvatar(const qcLDAAvatar& other);
    ~qcLDAAvatar() override;

    qcLDAAvatar* Clone() const override { return new qcLDAAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    float Age() const { return m_age; }
    // Strength and radius at an age.
    static float Strength(float age) { return age < 0.5f ? 1.0f : 2 * (1 - age); }
    static float FlashRadius(float age) { return age < 0.5f ? 2 * full_radius * age : full_radius; }
    static KiTextureImage* Texture();

private:
    float m_age = 0;
};
