#pragma once

#include "engine/render/ChannelEvaluator.h"
#include "engine/render/SceneNode.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/Colour.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcGraphicsEngine;

// The smoke or exhaust behind a missile: a camera-facing ribbon through the
// node's last positions, widening and fading as they age, pinched to a point
// at the missile. A channel holds it back until it first turns positive,
// or with stay_on lets it run only while the channel is not 0.
class qcMissileTrailAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcMissileTrailAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned trail_render_position = 27;
    static constexpr unsigned max_points = 25;
    // The share of the lifetime between two samples.
    static constexpr float sample_share = 0.04f;

    struct sPoint
    {
        tVector m_position;
        float m_freshness = 0;
    };

    qcMissileTrailAvatar();
    // The properties, with an empty trail.
    qcMissileTrailAvatar(const qcMissileTrailAvatar& other);
    ~qcMissileTrailAvatar() override;

    qcMissileTrailAvatar* Clone() const override { return new qcMissileTrailAvatar(*this); }
    void OnPropertiesChanged() override;
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    unsigned PointCount() const { return m_count; }
    // From the oldest (0) to the newest.
    const sPoint& Point(unsigned ordinal) const { return m_points[(Oldest() + ordinal) % max_points]; }
    bool Started() const { return m_started; }
    float SampleInterval() const { return m_interval; }
    KiTextureImage* Image() const { return m_image.Get(); }

private:
    // Whether this frame's prepare moves the trail on.
    bool Runs();
    void Age(float dt);
    void Sample();
    unsigned Oldest() const { return m_count == max_points ? m_next : 0; }
    // A lifetime of 0 or less (or not a number) makes no trail.
    bool HasLifetime() const { return m_lifetime > 0; }

    KcString m_texture;
    float m_lifetime = 0;
    float m_min_radius = 0;
    float m_max_radius = 0;
    KcColour m_tint{1.0f, 1.0f, 1.0f};
    KcString m_channel;
    bool m_stay_on = false;

    KcPtr<KiTextureImage> m_image;
    float m_interval = 0;
    float m_countdown = 0;
    sPoint m_points[max_points];
    unsigned m_next = 0;
    unsigned m_count = 0;
    KcChannelEvaluator m_evaluator;
    bool m_started = false;
};
