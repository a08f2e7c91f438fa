#pragma once

#include <vector>

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "game/core/Singleton.h"

class KiPrimitive;

// The sky behind a star system: bright stars projected every frame and drawn
// as points, or as streaks while the view turns, over dim stars baked once
// into captured point lists by direction bucket, of which only the buckets
// in view are drawn. The faster the view turns, the fainter both get. The
// same seed and counts always give the same sky.
class qcStarfieldAvatar : public KiSceneNode, public qcSingleton<qcStarfieldAvatar>
{
    KM_DECLARE_CLASS(qcStarfieldAvatar);
    KM_DECLARE_PROPERTIES();

public:
    using qcSingleton::Create;
    using E = KcGraphicsEngine;

    static constexpr float m_radius = 500.0f;
    static constexpr float m_min_bright_star_intensity = 0.4f;
    static constexpr float m_max_dim_star_intensity = 0.65f;
    static constexpr unsigned intensity_count = 16;
    static constexpr unsigned streak_table_size = 1600;
    static constexpr unsigned bucket_count = 111;
    // Counts beyond these are taken as these, so that a setting cannot ask
    // for any memory it likes.
    static constexpr int most_bright_stars = 65536;
    static constexpr int most_dim_stars = 262144;

    static int m_bright_star_count;
    static int m_dim_star_count;
    static bool m_high_quality;
    static KcColour m_tint;
    static int m_seed;

    struct sBucket
    {
        tVector m_direction;
        float m_angular_radius = 0;
        KiPrimitive* m_p_primitive = nullptr;
    };

    qcStarfieldAvatar();
    // The copy makes its own sky from the class's settings.
    qcStarfieldAvatar(const qcStarfieldAvatar& other);
    ~qcStarfieldAvatar() override;

    qcStarfieldAvatar* Clone() const override { return new qcStarfieldAvatar(*this); }
    void OnPropertiesChanged() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // The brightness of a streak whose squared length in pixels is the
    // index, below streak_table_size.
    static float StreakBrightness(unsigned squared_length);

    const KcArray<tVector>& BrightStars() const { return m_bright_stars; }
    const float* Intensities() const { return m_intensities; }
    const KcArray<sBucket>& Buckets() const { return m_buckets; }

private:
    struct sStreak
    {
        float m_alpha;
        float m_x1, m_y1, m_x2, m_y2;
    };
    struct sPoint
    {
        float m_alpha;
        float m_x, m_y;
    };

    void ResetBuckets();
    void GenerateIntensities();
    void GenerateStars();
    void CaptureBucket(sBucket& bucket, const tVector* stars, unsigned count);
    void Project(KcGraphicsEngine& engine);
    // The summed brightness of the stars counted into count.
    float ListStars(const E::sViewport& viewport, unsigned& count);
    void DrawDimStars(KcGraphicsEngine& engine, float dim);
    void DrawBrightStars(KcGraphicsEngine& engine);

    KcArray<tVector> m_bright_stars;
    float m_intensities[intensity_count] = {};
    KcArray<sBucket> m_buckets;
    KcArray<tVector> m_projected[2];
    unsigned m_current = 0;
    unsigned m_previous = 1;
    bool m_restart = true;
    std::vector<sStreak> m_streaks;
    std::vector<sPoint> m_points;
};

template<>
qcStarfieldAvatar* qcSingleton<qcStarfieldAvatar>::m_p_instance;
