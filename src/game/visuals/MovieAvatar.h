#pragma once

#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/Array.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

// A flip book played once on a camera-facing quad, each frame cross-faded
// into the next. Every movie of one url shares one set of frame textures,
// so an explosion cloned for every blast loads its frames once.
class qcMovieAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcMovieAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned movie_render_position = 24;
    // A template may ask for any count; frames beyond these draw without an image.
    static constexpr int most_frames = 1000;

    // The frames of one url, kept while a movie uses them.
    struct cFrameSet
    {
        KcString m_name;
        KcArray<KcPtr<KiTextureImage>> m_frames;
        unsigned m_users = 0;
    };

    qcMovieAvatar();
    // Shares the frame set, starts from the first frame about a new axis.
    qcMovieAvatar(const qcMovieAvatar& other);
    ~qcMovieAvatar() override;

    qcMovieAvatar* Clone() const override { return new qcMovieAvatar(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    const cFrameSet* FrameSet() const { return m_p_set; }
    float FramePosition() const { return m_position; }
    // Past its last frame: it draws nothing more.
    bool HasPlayed() const { return m_position >= static_cast<float>(m_frame_count); }
    // The sets in use by any movie.
    static unsigned FrameSetCount();

private:
    void LeaveFrameSet();
    void DrawFrame(KcGraphicsEngine& engine, unsigned frame, const tVector& centre, const tVector& u, const tVector& v);

    KcString m_url;
    int m_frame_count = 0;
    cFrameSet* m_p_set = nullptr;
    float m_position = 0;
    tVector m_axis;
};
