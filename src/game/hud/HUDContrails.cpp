/*
 * Keeps a set of trail slots, each tied to one contact's id and holding a ring of past positions,
 * and draws them as lines, or as a ribbon for the current target. Render updates before it draws:
 * stored samples shift with the moving graphics origin, held slots are checked and faded, free
 * ones take new contacts, and a timer shared by the slots decides whether a sample is added.
 * Drawing relies on the contact entries that this update has just looked up.
 */
#include "game/hud/HUDContrails.h"

#include "game/core/Ship.h"
#include "game/core/SimFrame.h"
#include "game/core/ThrusterSim.h"
#include "game/hud/Director.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/LDSDrive.h"

#include "engine/utils/NativeTime.h"

#include <algorithm>

KM_DEFINE_CLASS(qcHUDContrails, qiHUDUnderlayElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qcHUD::sContactInfo tEntry;
typedef KcGenericVector<float> tVector;

constexpr unsigned trailed_sensor_type = 2;
constexpr float least_speed_squared = qcHUDContrails::least_speed * qcHUDContrails::least_speed;
constexpr float oldest_factor = 0.7f;
constexpr int sprite_end = 5;

const qcLDSDrive* LDSDrive(const tEntry& entry)
{
    return entry.m_p_ship ? entry.m_p_ship->LDSDrive() : nullptr;
}

bool InReach(const tEntry& entry)
{
    const qcLDSDrive* lds = LDSDrive(entry);
    // An engaged LDS drive gives the contact a reach of its own; a contact without a ship or a
    // drive uses the common one.
    const float reach = lds && lds->IsEngaged() ? qcHUDContrails::lds_reach : qcHUDContrails::reach;
    return entry.m_p_contact->m_range <= reach;
}

bool IsFast(const qiSim& sim)
{
    return sim.Velocity().LengthSquared() >= least_speed_squared;
}

// Whether a trailed sim keeps its trail.
bool Qualifies(const tEntry* entry)
{
    // The sensor type is asked only when a slot is filled, so it does not end a trail already
    // held.
    return entry && entry->m_p_sim->World() && IsFast(*entry->m_p_sim) && InReach(*entry);
}

tVector RightAxis(const qiSim& sim)
{
    const KiSim::tMatrix& m = sim.OrientationMatrix();
    return tVector(m.m00, m.m01, m.m02);
}

float TrailWidth(const qiSim& sim)
{
    const qiThrusterSim* craft = dynamic_cast<const qiThrusterSim*>(&sim);
    return craft ? craft->Width() : sim.Radius();
}

// How much fainter a trail is the further its fade has run.
float FadeFactor(float fade_time)
{
    // fade_time counts down from fade_duration, so the result grows from 0 through 0.35 at half
    // time to 0.7 at the end.
    return std::max(0.0f, oldest_factor * (1 - fade_time / qcHUDContrails::fade_duration));
}

// The depth cue's factor at point j of n: older parts fainter.
float AgeFactor(unsigned j, unsigned n, float fade)
{
    // Before the fade is taken off, this runs from 0 at the oldest point to 0.7 at the newest:
    // point 5 of 10 with a fade of 0.1 gives 0.35 - 0.1 = 0.25. A fade of 0.7 brings every point
    // to 0. n must not be 0, which Draw ensures by refusing trails of fewer than two samples.
    return std::max(0.0f, oldest_factor * static_cast<float>(j) / static_cast<float>(n) - fade);
}

void DrawEnd(const tVector& at, const KcColour& colour, float alpha)
{
    if (!(at.z > 0)) {
        return;
    }
    E& engine = E::Instance();
    qiHUDElement::BeginSprites(true, 0);
    engine.SetColour(colour);
    engine.SetAlpha(alpha);
    qiHUDElement::DrawSprite(at.x, at.y, sprite_end, 0, 0);
    engine.End();
}

tVector Project(tVector point)
{
    E::Instance().TransformWorldToViewport(point);
    return point;
}
}  // namespace

// A trail's point in the world, and whether the segment that ends at it is
// drawn.
struct qcHUDContrails::sPoint
{
    tVector m_at;
    tVector m_axis;
    bool m_in_lds;
    KcColour m_colour;
    bool m_joined;
};

qcHUDContrails::qcHUDContrails()
{
    SetVisibilityMask(3);
}

void qcHUDContrails::Render()
{
    const qcHUD* hud = Owner();
    if (!hud) {
        return;
    }
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    Update(*hud, dt);
    if (TargetChanged()) {
        SetTargetChanged(false, SubTargetChanged());
        // DrawRibbon scales its width by this, so a new target's ribbon opens from nothing.
        m_ribbon_growth = 0;
    } else {
        m_ribbon_growth = std::min(m_ribbon_growth + dt, ribbon_growth_time);
    }
    const qiSim* target = hud->Target().m_info.m_p_sim;
    for (const sTrail& trail : m_trails) {
        // A trail whose contact has left the list keeps its slot while it fades but is not drawn.
        if (trail.m_p_entry) {
            Draw(trail, trail.m_p_entry->m_p_sim == target);
        }
    }
}

// ---- Update ----

void qcHUDContrails::Update(const qcHUD& hud, float dt)
{
    FollowOrigin();
    for (sTrail& trail : m_trails) {
        UpdateSlot(trail, hud, dt);
    }
    unsigned scan = 0;
    for (sTrail& trail : m_trails) {
        // UpdateSlot has set any held trail without an entry to fading, so these tests leave only
        // free slots. They share one scan, so a contact passed over for one slot is not tested
        // again for the next.
        if (!trail.m_p_entry && !trail.m_fading) {
            FillSlot(trail, hud, scan);
        }
    }
    TakeSamples();
}

// Every held trail moves with the origin, fading or not, so that none jumps.
void qcHUDContrails::FollowOrigin()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (!ship || !ship->World()) {
        return;
    }
    const KcGenericVector<double> origin = ship->World()->GraphicsFocus();
    // Subtracted in double and only then narrowed, since large coordinates cut to float first
    // could lose the small step between them. If the origin moves from 1000 to 1010, a sample at
    // 50 becomes 40 and so stays put in the world.
    const KcGenericVector<double> shift = origin - m_last_origin;
    m_last_origin = origin;
    const tVector d(static_cast<float>(shift.x), static_cast<float>(shift.y), static_cast<float>(shift.z));
    for (sTrail& trail : m_trails) {
        if (trail.m_sim_id == 0) {
            continue;
        }
        for (sSample& sample : trail.m_samples) {
            sample.m_position -= d;
        }
    }
}

void qcHUDContrails::UpdateSlot(sTrail& trail, const qcHUD& hud, float dt) const
{
    // Looked up by id on each update, so no pointer into the contact list is carried over from the
    // last frame.
    trail.m_p_entry = trail.m_sim_id ? hud.FindContactInfo(trail.m_sim_id) : nullptr;
    if (trail.m_sim_id == 0) {
        return;
    }
    const bool qualifies = Qualifies(trail.m_p_entry);
    if (!trail.m_fading) {
        if (!qualifies) {
            trail.m_fading = true;
            trail.m_fade_time = fade_duration;
        }
        return;
    }
    if (qualifies) {
        // The trail goes on, as faint as its fade had made it.
        trail.m_fading = false;
        return;
    }
    // The slot is reset once the clock drops below zero. FillSlot runs later in the same update,
    // so the slot can take another contact at once.
    trail.m_fade_time -= dt;
    if (trail.m_fade_time < 0) {
        trail = sTrail();
    }
}

// The first eligible contact from where the last free slot's scan stopped.
void qcHUDContrails::FillSlot(sTrail& trail, const qcHUD& hud, unsigned& scan) const
{
    const KcArray<tEntry>& contacts = hud.Contacts();
    for (; scan < contacts.Count(); ++scan) {
        const tEntry& entry = contacts[scan];
        const qiSim& sim = *entry.m_p_sim;
        // IsTrailed also finds fading trails, so a contact cannot hold two slots.
        if (static_cast<unsigned>(sim.SensorType()) == trailed_sensor_type && !IsTrailed(entry.m_p_contact->m_id) &&
            IsFast(sim) && InReach(entry)) {
            trail.m_sim_id = entry.m_p_contact->m_id;
            trail.m_p_entry = &entry;
            trail.m_width = TrailWidth(sim);
            ++scan;
            return;
        }
    }
}

bool qcHUDContrails::IsTrailed(uint32_t id) const
{
    return std::any_of(std::begin(m_trails), std::end(m_trails),
                       [id](const sTrail& trail) { return trail.m_sim_id == id; });
}

void qcHUDContrails::TakeSamples()
{
    m_sample_timer -= KnTimeWin32::GameDeltaTimeSeconds();
    if (m_sample_timer >= 0) {
        return;
    }
    // Set back to the full period, not topped up, so a long frame still yields a single sample.
    m_sample_timer = sample_period;
    for (sTrail& trail : m_trails) {
        const tEntry* entry = trail.m_p_entry;
        if (!entry) {
            continue;
        }
        const qcLDSDrive* lds = LDSDrive(*entry);
        sSample& sample = trail.m_samples[trail.m_next];
        sample.m_position = entry->m_position;
        sample.m_axis = RightAxis(*entry->m_p_sim);
        sample.m_in_lds = lds && (lds->IsEngaged() || lds->IsWarmingUp());
        sample.m_colour = entry->m_colour;
        trail.m_next = (trail.m_next + 1) % sample_count;
        trail.m_count = std::min(trail.m_count + 1, sample_count);
    }
}

// ---- Drawing ----

void qcHUDContrails::Draw(const sTrail& trail, bool ribbon) const
{
    const unsigned n = trail.m_count;
    qcDirector* director = qcDirector::Instance();
    if (n < 2 || !director) {
        return;
    }
    // One place more than the ring holds, for the sim's present position, which ties the trail to
    // it between samples.
    sPoint points[sample_count + 1];
    // In a full ring the next place to be written holds the oldest sample; until then the samples
    // start at 0.
    const unsigned oldest = n == sample_count ? trail.m_next : 0;
    for (unsigned i = 0; i < n; ++i) {
        const sSample& s = trail.m_samples[(oldest + i) % sample_count];
        points[i] = sPoint{s.m_position, s.m_axis, s.m_in_lds, s.m_colour, true};
    }
    const qiSim& sim = *trail.m_p_entry->m_p_sim;
    points[n] = points[n - 1];
    if (sim.World()) {
        points[n].m_at = QSimRenderPosition(sim);
        points[n].m_axis = RightAxis(sim);
    }
    // Runs sampled in LDS are joined only every other segment.
    for (unsigned i = 1; i <= n; ++i) {
        // Each flag reads the one before it, so the loop must run upwards. With every sample in
        // LDS the flags go true, false, true, false from points[0]; a segment that starts outside
        // LDS is joined whatever came before.
        points[i].m_joined = !points[i - 1].m_in_lds || !points[i - 1].m_joined;
    }
    E& engine = E::Instance();
    engine.Push(E::D_All);
    engine.SetTextureImage(nullptr);
    director->Apply(director->Camera());
    engine.SetIdentityTransform();
    const float fade = trail.m_fading ? FadeFactor(trail.m_fade_time) : 0;
    if (ribbon) {
        DrawRibbon(trail, points, fade);
    } else {
        DrawLine(trail, points, fade);
    }
    engine.Pop();
}

void qcHUDContrails::DrawLine(const sTrail& trail, const sPoint* points, float fade) const
{
    const unsigned n = trail.m_count;
    tVector screen[sample_count + 1];
    for (unsigned i = 0; i <= n; ++i) {
        // Projection needs the director's camera that Draw has applied, so it is finished before
        // SetPixelCamera replaces it.
        screen[i] = Project(points[i].m_at);
    }
    E::Instance().SetPixelCamera();
    Begin3DLines(0, reach, 0, 1, 0, 1, false);
    for (unsigned j = 0; j < n; ++j) {
        if (points[j + 1].m_joined) {
            SetColour3D(points[j].m_colour);
            Line3D(screen[j], screen[j + 1], AgeFactor(j, n, fade), AgeFactor(j + 1, n, fade));
        }
    }
    End3DLines();
    // The end dot dims by the fade clock even when the trail is steady.
    DrawEnd(screen[n], trail.m_p_entry->m_colour, 1 - FadeFactor(trail.m_fade_time));
}

void qcHUDContrails::DrawRibbon(const sTrail& trail, const sPoint* points, float fade) const
{
    const unsigned n = trail.m_count;
    // Half the trail's width, scaled by the ribbon's growth: a trail 40 wide is offset 10 to each
    // side when half grown.
    const float h = trail.m_width * 0.5f * (m_ribbon_growth / ribbon_growth_time);
    tVector left[sample_count + 1], right[sample_count + 1];
    for (unsigned i = 0; i <= n; ++i) {
        left[i] = Project(points[i].m_at + points[i].m_axis * h);
        right[i] = Project(points[i].m_at - points[i].m_axis * h);
    }
    E::Instance().SetPixelCamera();
    Begin3DLines(0, reach, 0, 1, 0, 1, false);
    for (unsigned j = 0; j < n; ++j) {
        SetColour3D(points[j].m_colour);
        const float a = AgeFactor(j, n, fade);
        // A gap in an LDS run leaves out only the two side edges; the rung is drawn either way.
        if (points[j + 1].m_joined) {
            const float b = AgeFactor(j + 1, n, fade);
            Line3D(left[j], left[j + 1], a, b);
            Line3D(right[j], right[j + 1], a, b);
        }
        // The newest rung grows in as the next sample nears.
        const float rung = j + 1 == n ? a * (1 - m_sample_timer / sample_period) : a;
        Line3D(left[j], right[j], rung, rung);
    }
    End3DLines();
    const KcColour& colour = trail.m_p_entry->m_colour;
    // Both dots fade with the trail, from alpha 1 while it is steady down to 0.3 at the end of the
    // fade.
    DrawEnd(left[n], colour, 1 - fade);
    DrawEnd(right[n], colour, 1 - fade);
}
