#pragma once

#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

// A flat, additively blended sign one unit wide and high standing on the
// node's origin: one image, or two that take turns.
class qcSignAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcSignAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned sign_render_position = 28;
    static constexpr const char* texture_folder = "texture:/images/sfx/";

    qcSignAvatar();
    // Shares both images.
    qcSignAvatar(const qcSignAvatar& other);
    ~qcSignAvatar() override;

    qcSignAvatar* Clone() const override { return new qcSignAvatar(*this); }
    void OnPropertiesChanged() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // The image drawn at the game time (milliseconds).
    KiTextureImage* ImageAt(unsigned game_time) const;
    KiTextureImage* FirstImage() const { return m_first.Get(); }
    KiTextureImage* SecondImage() const { return m_second.Get(); }

private:
    KcString m_texture;
    KcString m_texture_2;
    float m_fps = 0;
    KcPtr<KiTextureImage> m_first;
    KcPtr<KiTextureImage> m_second;
};
