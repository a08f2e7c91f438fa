/*
 * Generates a seeded random sky and draws it with motion streaks. OnPropertiesChanged clamps the
 * static settings and rebuilds the stars, with the dim ones sorted into direction buckets and
 * captured as primitives. Each Render projects the bright stars, compares them with the positions
 * kept from the frame before, and lists them as points or streaks. Their mean brightness then
 * decides how strongly the dim stars show, so the listing has to come before the dim stars are
 * drawn, and the bright stars go on top last.
 */
#include "game/visuals/StarfieldAvatar.h"

#include <algorithm>
#include <cmath>

#include "engine/render/Envelope.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Primitive.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/Approx.h"
#include "engine/utils/Random.h"
#include "game/visuals/DirectorView.h"

template<>
qcStarfieldAvatar* qcSingleton<qcStarfieldAvatar>::m_p_instance = nullptr;

int qcStarfieldAvatar::m_bright_star_count = 2000;
int qcStarfieldAvatar::m_dim_star_count = 40000;
bool qcStarfieldAvatar::m_high_quality = false;
KcColour qcStarfieldAvatar::m_tint(1.0f, 1.0f, 1.0f);
int qcStarfieldAvatar::m_seed = 314159276;

KM_DEFINE_CLASS(qcStarfieldAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcStarfieldAvatar)
KM_STATIC_PROPERTY(qcStarfieldAvatar::m_bright_star_count, "bright_star_count", KtInt),
    KM_STATIC_PROPERTY(qcStarfieldAvatar::m_dim_star_count, "dim_star_count", KtInt),
    KM_STATIC_PROPERTY(qcStarfieldAvatar::m_high_quality, "high_quality", KtBool),
    KM_STATIC_PROPERTY(qcStarfieldAvatar::m_tint, "tint", KtColour),
    KM_STATIC_PROPERTY(qcStarfieldAvatar::m_seed, "seed", KtInt), KM_END_PROPERTIES(qcStarfieldAvatar, KiSceneNode);

namespace
{
using E = KcGraphicsEngine;
using tVector = KiSceneNode::tVector;

constexpr float pi = 3.14159265358979f;
// Buckets per ring of constant elevation, from the south pole to the north.
constexpr unsigned ring_buckets[] = {1, 5, 9, 13, 17, 21, 17, 13, 9, 5, 1};
// Taken off the mean streak brightness in Render, so the dim stars are gone altogether once the
// mean falls to 0.15.
constexpr float dim_floor = 0.15f;
constexpr float streak_depth = 0.1f;

const E::sPolygonState& PolygonState()
{
    static const E::sPolygonState state = [] {
        E::sTexture texture;
        texture.m_filter = E::TF_None;
        return E::sPolygonState(E::C_None, E::B_AlphaPlusOne, E::ZT_None, false, false, texture);
    }();
    return state;
}

// Brightness by squared streak length: full for a still star, fading out by
// 40 pixels.
const float* StreakTable()
{
    // Built once, on first use. The index is the squared length, which spares a square root per
    // star, while the envelope is keyed by length. The factor stretches the last index, 1599, to
    // 1600, whose root is the 40 pixels of the final keyframe, so the table ends at zero
    // brightness.
    static const auto table = [] {
        KcEnvelope envelope;
        envelope.AddKeyframe(0, 1, true, 0, 0, 0);
        envelope.AddKeyframe(1, 0.9f, false);
        envelope.AddKeyframe(6, 0.35f, false);
        envelope.AddKeyframe(20, 0.15f, false);
        envelope.AddKeyframe(38, 0.05f, false);
        envelope.AddKeyframe(40, 0, false);
        std::vector<float> entries(qcStarfieldAvatar::streak_table_size);
        for (unsigned i = 0; i < entries.size(); ++i) {
            entries[i] = std::clamp(envelope.GetValue(std::sqrt(static_cast<float>(i) * 1.0006254f)), 0.0f, 1.0f);
        }
        return entries;
    }();
    return table.data();
}

// The first direction nearest the vector, and its dot product.
unsigned NearestDirection(const std::vector<tVector>& directions, const tVector& v, float& dot)
{
    unsigned nearest = 0;
    // Kept in a local: the result could alias the directions' floats.
    float best = -2.0f;
    for (unsigned i = 0; i < directions.size(); ++i) {
        const float d = v.Dot(directions[i]);
        if (d > best) {
            best = d;
            nearest = i;
        }
    }
    dot = best;
    return nearest;
}

// The edges count as inside, and a coordinate that is not a number counts as outside. Depth is not
// looked at here; ListStars tests it separately.
bool Inside(const E::sViewport& viewport, const tVector& p)
{
    return p.x >= 0 && p.x <= static_cast<float>(viewport.m_width) && p.y >= 0 &&
           p.y <= static_cast<float>(viewport.m_height);
}

E::sVertex PixelVertex(float x, float y, float alpha, const KcColour& colour)
{
    E::sVertex vertex{x, y, streak_depth, {}};
    vertex.m_state.m_r = colour.r;
    vertex.m_state.m_g = colour.g;
    vertex.m_state.m_b = colour.b;
    vertex.m_state.m_alpha = alpha;
    return vertex;
}
}  // namespace

// Makes no stars: the arrays stay empty until OnPropertiesChanged runs.
qcStarfieldAvatar::qcStarfieldAvatar()
{
    SetRenderPosition(0);
}

// The star arrays and buckets are not copied. Buckets hold raw pointers that ResetBuckets deletes,
// so a copied bucket would have its primitive deleted twice; generating afresh gives this node
// primitives of its own.
qcStarfieldAvatar::qcStarfieldAvatar(const qcStarfieldAvatar& other) : KiSceneNode(other), qcSingleton()
{
    OnPropertiesChanged();
}

qcStarfieldAvatar::~qcStarfieldAvatar()
{
    ResetBuckets();
}

float qcStarfieldAvatar::StreakBrightness(unsigned squared_length)
{
    // Longer streaks share the last entry, where the curve has faded out; ListStars drops such
    // stars instead.
    return StreakTable()[std::min(squared_length, streak_table_size - 1)];
}

void qcStarfieldAvatar::OnPropertiesChanged()
{
    // Clamped before the cast to unsigned, since a negative count would turn into a huge one.
    m_bright_star_count = std::clamp(m_bright_star_count, 0, most_bright_stars);
    // Without high quality there are no dim stars, so the buckets get directions but no
    // primitives.
    m_dim_star_count = m_high_quality ? std::clamp(m_dim_star_count, 0, most_dim_stars) : 0;
    const auto bright = static_cast<unsigned>(m_bright_star_count);
    m_bright_stars.SetSize(bright);
    m_projected[0].SetSize(bright);
    m_projected[1].SetSize(bright);
    m_streaks.reserve(bright);
    m_points.reserve(bright);
    // Must come before GenerateStars, which overwrites the buckets' primitive pointers without
    // deleting what they held.
    ResetBuckets();
    // Seeding comes before everything random below; moving a draw or adding one between the steps
    // changes the sky that a given seed yields.
    KSRand(static_cast<unsigned>(m_seed));
    GenerateIntensities();
    GenerateStars();
    m_current = 0;
    m_previous = 1;
    // The projected arrays have just been resized and hold no usable earlier positions, so the
    // next Project has to fill both.
    m_restart = true;
}

void qcStarfieldAvatar::ResetBuckets()
{
    for (sBucket& bucket : m_buckets) {
        delete bucket.m_p_primitive;
    }
    m_buckets.Clear(true);
}

void qcStarfieldAvatar::GenerateIntensities()
{
    // These few values serve all stars, by index modulo intensity_count: star 17 is as bright as
    // star 1.
    for (float& intensity : m_intensities) {
        intensity = static_cast<float>(KRand()) / 32767.0f;
    }
}

void qcStarfieldAvatar::GenerateStars()
{
    std::vector<tVector> directions;
    directions.reserve(bucket_count);
    // Eleven rings 18 degrees apart run from pole to pole, with fewer buckets towards the poles to
    // keep them roughly evenly spaced. The equator has 21, each pole one, and the ring sizes add
    // up to bucket_count, so a change to ring_buckets needs that constant changed too.
    for (int q = -5; q <= 5; ++q) {
        const float e = static_cast<float>(q) * pi / 10.0f;
        const unsigned n = ring_buckets[q + 5];
        for (unsigned i = 0; i < n; ++i) {
            const float a = static_cast<float>(i) * 2.0f * pi / static_cast<float>(n);
            directions.emplace_back(KApproxCos(e) * KApproxCos(a), KApproxCos(e) * KApproxSin(a), KApproxSin(e));
        }
    }
    // Each dim star's bucket, and the widest angle each bucket reaches.
    const auto dim = static_cast<unsigned>(m_dim_star_count);
    std::vector<tVector> stars(dim);
    std::vector<unsigned> owners(dim);
    std::vector<unsigned> counts(directions.size(), 0);
    // Holds the smallest dot product, and so the widest angle, seen in each bucket. It starts
    // above any cosine so that the first star replaces it.
    std::vector<float> least(directions.size(), 2.0f);
    for (unsigned i = 0; i < dim; ++i) {
        stars[i] = KnRandom::UnitVector();
        float dot = 0;
        const unsigned b = NearestDirection(directions, stars[i], dot);
        owners[i] = b;
        ++counts[b];
        least[b] = std::min(least[b], dot);
    }
    // The stars grouped by bucket, each group in the order received.
    std::vector<unsigned> starts(directions.size() + 1, 0);
    // Running totals: counts of 3, 0 and 2 give starts of 0, 3, 3 and 5, so an empty bucket has an
    // empty range.
    for (unsigned b = 0; b < directions.size(); ++b) {
        starts[b + 1] = starts[b] + counts[b];
    }
    std::vector<tVector> grouped(dim);
    // Write positions that advance as stars are placed. They are a copy because starts is still
    // needed for the capture below.
    std::vector<unsigned> next(starts.begin(), starts.end() - 1);
    for (unsigned i = 0; i < dim; ++i) {
        grouped[next[owners[i]]++] = stars[i];
    }
    const bool capture = KiGraphicsDevice::Instance() != nullptr;
    m_buckets.SetSize(static_cast<unsigned>(directions.size()));
    for (unsigned b = 0; b < directions.size(); ++b) {
        sBucket& bucket = m_buckets[b];
        bucket.m_direction = directions[b];
        // The clamp keeps a dot product that rounding pushed just past 1 from making acos return a
        // value that is not a number.
        bucket.m_angular_radius = counts[b] ? std::acos(std::clamp(least[b], -1.0f, 1.0f)) : 0.0f;
        bucket.m_p_primitive = nullptr;
        if (capture && counts[b]) {
            CaptureBucket(bucket, grouped.data() + starts[b], counts[b]);
        }
    }
    // Placed after the dim stars have taken their random vectors, so another dim count moves the
    // bright stars too.
    for (tVector& star : m_bright_stars) {
        star = KnRandom::UnitVector() * m_radius;
    }
}

void qcStarfieldAvatar::CaptureBucket(sBucket& bucket, const tVector* stars, unsigned count)
{
    // Ends with Capture instead of End, which hands the points over as a primitive that the bucket
    // owns. Tint, intensity and global alpha are baked into the vertices, so a new tint reaches
    // the dim stars only when OnPropertiesChanged rebuilds them, whereas the bright stars read it
    // every frame.
    E& engine = E::Instance();
    engine.Begin(E::PT_Points);
    const float alpha = engine.GlobalAlpha();
    E::sVertex* vertex = engine.AppendVertices(count);
    for (unsigned j = 0; j < count; ++j) {
        const tVector p = stars[j] * m_radius;
        const float intensity = m_intensities[j % intensity_count];
        *vertex++ =
            E::sVertex{p.x, p.y, p.z, {m_tint.r * intensity, m_tint.g * intensity, m_tint.b * intensity, alpha, 0, 0}};
    }
    bucket.m_p_primitive = engine.Capture();
}

void qcStarfieldAvatar::Build(KcSceneGraph& graph)
{
    graph.PushOntoDisplayList(this);
    KiSceneNode::Build(graph);
}

void qcStarfieldAvatar::Project(KcGraphicsEngine& engine)
{
    KcArray<tVector>& current = m_projected[m_current];
    // The transform overwrites the array in place, so it works on a copy and the stars' own
    // positions stay intact.
    for (unsigned i = 0; i < m_bright_stars.Count(); ++i) {
        current[i] = m_bright_stars[i];
    }
    engine.TransformLocalToViewport(current);
    // With no usable earlier frame, previous equals current: all lengths are 0, and a jump of the
    // camera leaves no streaks across the screen.
    if (m_restart) {
        m_projected[m_previous] = current;
    }
}

float qcStarfieldAvatar::ListStars(const E::sViewport& viewport, unsigned& count)
{
    m_streaks.clear();
    m_points.clear();
    const float* table = StreakTable();
    const KcArray<tVector>& previous = m_projected[m_previous];
    const KcArray<tVector>& current = m_projected[m_current];
    float sum = 0;
    for (unsigned i = 0; i < current.Count(); ++i) {
        const tVector& p1 = previous[i];
        const tVector& p2 = current[i];
        // A star is dropped only if it fails in both frames, so one that is just entering or
        // leaving the view still gets its streak.
        if ((p1.z <= 0 && p2.z <= 0) || (!Inside(viewport, p1) && !Inside(viewport, p2))) {
            continue;
        }
        // Counted before the length test: a star too fast to draw adds nothing to the sum but
        // still lowers the mean, which is what fades the dim stars in a quick turn.
        ++count;
        const float dx = p2.x - p1.x;
        const float dy = p2.y - p1.y;
        const float squared = dx * dx + dy * dy;
        // Also false for a length that is no number.
        if (!(squared < static_cast<float>(streak_table_size))) {
            continue;
        }
        const auto length = static_cast<unsigned>(squared);
        const float brightness = table[length];
        // The star's own intensity is lifted into the range 0.4 to 1: at full brightness, an
        // intensity of 0.5 gives 0.4 + 0.6 * 0.5 = 0.7.
        const float alpha = brightness * (m_min_bright_star_intensity +
                                          (1.0f - m_min_bright_star_intensity) * m_intensities[i % intensity_count]);
        sum += brightness;
        // This is still the squared length, so a star that moved less than about 1.4 pixels
        // becomes a point midway between its two positions.
        if (length > 1) {
            m_streaks.push_back({alpha, p1.x, p1.y, p2.x, p2.y});
        } else {
            m_points.push_back({alpha, (p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f});
        }
    }
    return sum;
}

void qcStarfieldAvatar::DrawDimStars(KcGraphicsEngine& engine, float dim)
{
    const E::sCamera& camera = engine.Camera();
    const float half_view = camera.m_field_of_view * 0.5f;
    tVector forward = camera.m_forward;
    // Bucket directions are in the node's frame.
    const E::tMatrix& to_local = engine.WorldToLocal();
    // The matrix also translates, so the origin is transformed along with the forward vector and
    // subtracted to leave a pure direction. Normalising removes any scale, which would spoil the
    // angle below.
    tVector origin(0, 0, 0);
    origin *= to_local;
    forward *= to_local;
    forward = forward - origin;
    forward.Normalise();
    for (sBucket& bucket : m_buckets) {
        const float angle = std::acos(std::clamp(bucket.m_direction.Dot(forward), -1.0f, 1.0f));
        // The bucket's own reach widens the test: with a half view of 0.5 and a radius of 0.2,
        // buckets up to 0.7 radians off the view axis are drawn.
        if (bucket.m_p_primitive && angle <= half_view + bucket.m_angular_radius) {
            engine.RenderPrimitive(*bucket.m_p_primitive);
        }
    }
    engine.SetPixelCamera();
    engine.SetIdentityTransform();
    const E::sViewport& viewport = engine.Viewport();
    const auto width = static_cast<float>(viewport.m_width);
    const auto height = static_cast<float>(viewport.m_height);
    // The captured points have fixed brightness, so they are dimmed by a black quad over the whole
    // viewport: at dim 0.55 its alpha is 0.45, and 55 percent of what lies beneath remains. The
    // bright stars must be drawn after it to escape the darkening.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetColour(0, 0, 0);
    engine.SetAlpha(1.0f - dim);
    engine.Begin(E::PT_TriangleStrip);
    engine.AddVertex(0, 0, streak_depth);
    engine.AddVertex(width, 0, streak_depth);
    engine.AddVertex(0, height, streak_depth);
    engine.AddVertex(width, height, streak_depth);
    engine.End();
}

// Expects the pixel camera and identity transform to be set already, since the listed positions
// are viewport pixels.
void qcStarfieldAvatar::DrawBrightStars(KcGraphicsEngine& engine)
{
    engine.SetColour(m_tint);
    engine.SetBlend(E::B_AlphaPlusOne);
    const float global = engine.GlobalAlpha();
    if (!m_points.empty()) {
        engine.Begin(E::PT_Points);
        E::sVertex* vertex = engine.AppendVertices(static_cast<unsigned>(m_points.size()));
        for (const sPoint& point : m_points) {
            *vertex++ = PixelVertex(point.m_x, point.m_y, point.m_alpha * global, m_tint);
        }
        engine.End();
    }
    if (!m_streaks.empty()) {
        engine.Begin(E::PT_LineList);
        E::sVertex* vertex = engine.AppendVertices(static_cast<unsigned>(m_streaks.size() * 2));
        for (const sStreak& streak : m_streaks) {
            const float alpha = streak.m_alpha * global;
            *vertex++ = PixelVertex(streak.m_x1, streak.m_y1, alpha, m_tint);
            *vertex++ = PixelVertex(streak.m_x2, streak.m_y2, alpha, m_tint);
        }
        engine.End();
    }
}

void qcStarfieldAvatar::Render(KcGraphicsEngine& engine)
{
    // The polygon state, vertex colour and alpha are given back too: what
    // draws after the sky takes them as its own, and the darkening quad's
    // alpha would dim it.
    const KcColour colour = engine.Colour();
    const float alpha = engine.State().m_vertex.m_alpha;
    engine.Push(E::D_TransformGroup | E::D_PolygonGroup | E::D_FogEnabled);
    engine.SetPolygonState(PolygonState());
    engine.SetColour(m_tint);
    engine.EnableFog(false);
    qsDirectorView view;
    if (qcDirectorView::Current(view) && view.m_camera_changed) {
        m_restart = true;
    }
    // Has to run while the scene's camera and the node's transform are still set, before either
    // branch below switches to pixels.
    Project(engine);
    unsigned count = 0;
    const float sum = ListStars(engine.Viewport(), count);
    // This frame's positions become the previous ones, and the next Project overwrites the older
    // set.
    std::swap(m_current, m_previous);
    // No star in view means no mean to take, hence the test for zero. A mean of 0.95 gives (0.95 -
    // 0.15) * 0.65 = 0.52.
    const float dim =
        count ? std::max(sum / static_cast<float>(count) - dim_floor, 0.0f) * m_max_dim_star_intensity : 0.0f;
    if (std::fabs(dim) >= 1e-6f) {
        DrawDimStars(engine, dim);
    } else {
        // DrawDimStars would have made this switch; DrawBrightStars needs it either way.
        engine.SetPixelCamera();
        engine.SetIdentityTransform();
    }
    DrawBrightStars(engine);
    engine.Pop();
    engine.SetColour(colour);
    engine.SetAlpha(alpha);
    m_restart = false;
}
