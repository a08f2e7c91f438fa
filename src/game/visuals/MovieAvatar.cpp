/*
 * Plays a sequence of textures on an additive quad. The frame sets are kept in one global list,
 * looked up by url and counted by their users: OnPropertiesChanged joins or makes a set, a copy
 * joins its source's set, and LeaveFrameSet drops out and frees what nobody uses. Prepare moves
 * the play position on, and Render draws the two frames on either side of it, weighted by their
 * distance from it.
 */
#include "game/visuals/MovieAvatar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/SceneGraph.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Random.h"

KM_DEFINE_CLASS(qcMovieAvatar, KiSceneNode);

KM_BEGIN_PROPERTIES(qcMovieAvatar)
KM_RW_PROPERTY(qcMovieAvatar, m_url, "url", KtString),
    KM_RW_PROPERTY(qcMovieAvatar, m_frame_count, "frame_count", KtInt), KM_END_PROPERTIES(qcMovieAvatar, KiSceneNode);

namespace
{
typedef KcGraphicsEngine E;

// Made with the first set and freed with the last, by the sets' users: a
// set may be let go of by a movie destroyed at exit, after the library's
// statics are, and the library may be unloaded before the process ends.
std::vector<qcMovieAvatar::cFrameSet*>* g_p_frame_sets = nullptr;

// Axes are the movie's own: drawing one leaves the game's random sequence
// where it was.
KcGenericVector<float> NewAxis()
{
    static KcRandom random;
    KcGenericVector<float> axis = random.UnitVector();
    axis.Normalise();
    return axis;
}

// The set comes back with no users and outside the list; OnPropertiesChanged adds it and counts
// the first user. A frame_count of 0 or less gives a set without frames.
qcMovieAvatar::cFrameSet* MakeFrameSet(const KcString& url, int frame_count)
{
    auto* set = new qcMovieAvatar::cFrameSet();
    set->m_name = url;
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    for (int i = 0; i < std::min(frame_count, qcMovieAvatar::most_frames); ++i) {
        char name[32];
        // The frame number is appended to the url with at least two digits: 00, 07, 42, 123.
        std::snprintf(name, sizeof(name), "%02d", i);
        // Without a device an empty entry is still added, so that the index in the array remains
        // the frame number.
        set->m_frames.Add(device ? device->CreateTextureImage(url + name, KcString(), E::TT_Colour, E::TQ_Normal, false)
                                 : nullptr);
    }
    return set;
}
}  // namespace

qcMovieAvatar::qcMovieAvatar() : m_axis(NewAxis())
{
    SetRenderPosition(movie_render_position);
    SetRadius(1);
}

qcMovieAvatar::qcMovieAvatar(const qcMovieAvatar& other)
    : KiSceneNode(other), m_url(other.m_url), m_frame_count(other.m_frame_count), m_p_set(other.m_p_set),
      m_axis(NewAxis())
{
    // The copy counts itself as a user, because its destructor will take one away.
    if (m_p_set) {
        ++m_p_set->m_users;
    }
}

qcMovieAvatar::~qcMovieAvatar()
{
    LeaveFrameSet();
}

unsigned qcMovieAvatar::FrameSetCount()
{
    return g_p_frame_sets ? static_cast<unsigned>(g_p_frame_sets->size()) : 0u;
}

// Clears m_p_set at the end, so a second call does nothing. A movie that holds a set can rely on
// the global list being there, since the list is freed only when its last set goes.
void qcMovieAvatar::LeaveFrameSet()
{
    if (!m_p_set) {
        return;
    }
    if (--m_p_set->m_users == 0) {
        std::vector<cFrameSet*>& sets = *g_p_frame_sets;
        // The order of the list has no meaning, so the last set fills the gap. This also holds
        // when the set to be removed is itself the last.
        auto slot = std::find(sets.begin(), sets.end(), m_p_set);
        *slot = sets.back();
        sets.pop_back();
        delete m_p_set;
        if (sets.empty()) {
            delete g_p_frame_sets;
            g_p_frame_sets = nullptr;
        }
    }
    m_p_set = nullptr;
}

void qcMovieAvatar::OnPropertiesChanged()
{
    // Leaving comes before the search. A movie that was the set's only user thus frees it and
    // loads a new one with the present frame count; if another movie still holds the url's set,
    // that set is found and keeps the length it was made with.
    LeaveFrameSet();
    if (!g_p_frame_sets) {
        // This must follow the leave, which may just have freed the list.
        g_p_frame_sets = new std::vector<cFrameSet*>();
    }
    std::vector<cFrameSet*>& sets = *g_p_frame_sets;
    auto found = std::find_if(sets.begin(), sets.end(), [this](const cFrameSet* set) { return set->m_name == m_url; });
    if (found != sets.end()) {
        m_p_set = *found;
    } else {
        m_p_set = MakeFrameSet(m_url, m_frame_count);
        sets.push_back(m_p_set);
    }
    ++m_p_set->m_users;
}

void qcMovieAvatar::Prepare()
{
    if (KnTimeWin32::GameDeltaTime() > 0) {
        // The step is per Prepare and not per second: a movie of 16 frames takes 32 calls in which
        // game time passes. With no time passing the picture stands still.
        m_position += 0.5f;
    }
    KiSceneNode::Prepare();
}

void qcMovieAvatar::Build(KcSceneGraph& graph)
{
    if (m_p_set && DoIsVisible(WorldRadius())) {
        graph.PushOntoDisplayList(this);
    }
    KiSceneNode::Build(graph);
}

void qcMovieAvatar::Render(KcGraphicsEngine& engine)
{
    const float base = std::floor(m_position);
    // The test also rules out a negative frame count, so the casts to unsigned below are given
    // values of 0 or more.
    if (!m_p_set || base >= static_cast<float>(m_frame_count)) {
        return;
    }
    const tVector& forward = engine.Camera().m_forward;
    // Both side and its cross product with forward lie at right angles to the view direction, so
    // the quad faces the camera, and the random axis decides how it is rolled.
    const tVector side = m_axis.Cross(forward);
    const float r = WorldRadius();
    const tVector u = side * r;
    const tVector v = forward.Cross(side) * r;
    static const E::sPolygonState state(E::C_None, E::B_AlphaPlusOne, E::ZT_LessEqual, false, true,
                                        E::sTexture(nullptr, E::TA_Clamp, E::TA_Clamp, E::TF_Linear));
    // What draws next finds the state it left: polygon state and transform
    // are put back, and whole vertex records leave colour and alpha alone.
    engine.Push(E::D_PolygonGroup | E::D_LocalToWorld);
    engine.SetPolygonState(state);
    // The corners are worked out in world coordinates, so the node's own transform must not be
    // applied again.
    engine.SetTransform(E::tMatrix(KIdentity));
    const tVector centre = WorldPosition();
    const auto first = static_cast<unsigned>(base);
    // At position 3.5 frames 3 and 4 are drawn at half strength each; at 3.0 frame 3 has full
    // strength and frame 4 none. The last frame has no successor and so fades out alone.
    for (unsigned frame = first; frame <= first + 1 && frame < static_cast<unsigned>(m_frame_count); ++frame) {
        DrawFrame(engine, frame, centre, u, v);
    }
    engine.Pop();
}

void qcMovieAvatar::DrawFrame(KcGraphicsEngine& engine, unsigned frame, const tVector& centre, const tVector& u,
                              const tVector& v)
{
    // A set made by a movie of fewer frames draws the rest without an image.
    engine.SetTextureImage(frame < m_p_set->m_frames.Count() ? m_p_set->m_frames[frame].Get() : nullptr);
    const float alpha =
        std::clamp(1 - std::fabs(static_cast<float>(frame) - m_position), 0.0f, 1.0f) * engine.GlobalAlpha();
    // The order is that of a triangle strip and matches the texture coordinates below: bit 0 of
    // the index picks the side along u, bit 1 the side along v.
    const tVector corners[4] = {centre - u - v, centre + u - v, centre - u + v, centre + u + v};
    engine.Begin(E::PT_TriangleStrip);
    E::sVertex* vertex = engine.AppendVertices(4);
    for (unsigned i = 0; i < 4; ++i) {
        const tVector& at = corners[i];
        *vertex++ =
            E::sVertex{at.x, at.y, at.z, {1, 1, 1, alpha, static_cast<float>(i & 1), static_cast<float>(i >> 1)}};
    }
    engine.End();
}
