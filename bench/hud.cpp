// The HUD's frame with 200 contacts on a null device, against the same
// projections made by the graphics engine alone; thick depth-cued 3-D lines
// built by the line kit against adding the same band vertices to the kit's
// batch directly; the reference grid's 729 streaks against 1,458 plain
// projections; the orb radar with 200 contacts against the same stalks
// projected and drawn as plain lines.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "FrameClock.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"
#include "game/hud/HUDElement.h"
#include "game/hud/HUDOrbRadar.h"
#include "game/hud/HUDReferenceGrid.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerPilot.h"
#include "support/NullGraphicsDevice.h"

namespace
{
typedef KcGenericVector<float> tVector;
// World positions are double, while the graphics engine projects float vectors, so Projections()
// narrows each coordinate when it builds its points.
typedef KcGenericVector<double> tPosition;

constexpr unsigned contact_count = 200;
// Index into m_sims. Sim 7 is neither a multiple of four nor one past a multiple of ten, so the
// target is a plain probe: one unchecked centre and one side point.
constexpr unsigned target = 7;

struct sProjection
{
    tVector m_point;
    // Chooses TransformToViewportChecked over TransformToViewport in the reference loop. It is
    // false for the target's centre and for the corner and side points.
    bool m_checked;
};

// The player's ship at the origin among 200 contacts ahead of it: a ship in
// every four, a waypoint in every ten, plain sims else; one is the target.
class Crowd
{
public:
    // Builds the scene from the bottom up: device and viewport, active world and player's ship,
    // then the singletons, with the HUD last. The contacts are fed to the list between PreProcess
    // and PostProcess, and the target is chosen after that, once the list has taken them in.
    Crowd()
    {
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        KcGraphicsEngine::Instance().SetViewport(E::sViewport{0, 0, 1024, 768}, false);
        m_world.SetAsActiveWorld();
        m_ship = new qcShip;
        m_world.PlaceSim(m_ship, tPosition(0, 0, 0));
        qcDirector::Create();
        qcPlayerContactList::Create();
        qcPlayerPilot::Create()->SetShip(m_ship);
        qcHUD::Create();
        qcPlayerContactList& list = *qcPlayerContactList::Instance();
        list.PreProcess();
        for (unsigned i = 0; i < contact_count; ++i) {
            qiSim* sim = i % 4 == 0 ? new qcShip : new qiSim;
            // The two tests cannot both hold, since i % 10 == 1 makes i odd. The 200 sims are
            // therefore 50 fighters, 20 waypoints and 130 probes, which gives Projections() 200
            // centres + 50 * 8 corners + 130 sides = 730 points.
            sim->SetType(i % 4 == 0 ? qiSim::T_Fighter : i % 10 == 1 ? qiSim::T_Waypoint : qiSim::T_Probe);
            sim->SetRadius(20);
            if (i % 4 == 0) {
                qcShip* ship = static_cast<qcShip*>(sim);
                ship->SetWidth(20);
                ship->SetHeight(8);
                ship->SetLength(40);
            }
            // Ten rows of twenty, each sim 20 further away than the one before. Sim 0 is at (-400,
            // -150, 500) and sim 199 at (360, 120, 4480), so no contact has a range of zero.
            const tVector at((static_cast<float>(i % 20) - 10) * 40, (static_cast<float>(i / 20) - 5) * 30,
                             500.0f + 20.0f * static_cast<float>(i));
            m_world.PlaceSim(sim, tPosition(at.x, at.y, at.z));
            qcContact contact;
            contact.m_id = sim->ID();
            // The player's ship is at the origin, so the world position serves as the relative
            // one. Moving the ship would need a subtraction here.
            contact.m_relative_position = at;
            contact.m_range = at.Length();
            list.Process(contact);
            m_sims.push_back(sim);
        }
        list.PostProcess();
        list.TargetSim(m_sims[target]->ID());
    }
    // Takes the singletons down in the reverse of their creation, with the pilot let go of the
    // ship before it is destroyed. The world is a member, so it is destroyed after this body and
    // still exists while the HUD and the lists go.
    ~Crowd()
    {
        qcHUD::Destroy();
        qcPlayerPilot::Instance()->SetShip(nullptr);
        qcPlayerPilot::Destroy();
        qcPlayerContactList::Destroy();
        qcDirector::Destroy();
        KiGraphicsDevice::Destroy();
    }

    // Every point the HUD projects for the contacts: the centres (checked
    // against the view but for the target's), a ship's eight corners, a
    // plain sim's side.
    std::vector<sProjection> Projections() const
    {
        std::vector<sProjection> points;
        // Read from the camera as it stands now, so the caller has to apply the director's camera
        // before asking for the points.
        const tVector right = KcGraphicsEngine::Instance().Camera().m_right;
        for (const qiSim* sim : m_sims) {
            const tVector centre(static_cast<float>(sim->Position().x), static_cast<float>(sim->Position().y),
                                 static_cast<float>(sim->Position().z));
            points.push_back({centre, sim != m_sims[target]});
            if (sim->Type() == qiSim::T_Waypoint) {
                continue;
            }
            if (dynamic_cast<const qcShip*>(sim)) {
                for (unsigned corner = 0; corner < 8; ++corner) {
                    // Each bit of the corner number picks the sign on one axis, at half the width,
                    // height and length set in the constructor. Corner 5 (binary 101) is the
                    // centre plus (10, -4, 20). The offsets lie along the world axes, as the
                    // constructor turns no ship.
                    points.push_back({centre + tVector(corner & 1 ? 10.0f : -10.0f, corner & 2 ? 4.0f : -4.0f,
                                                       corner & 4 ? 20.0f : -20.0f),
                                      false});
                }
            } else {
                points.push_back({centre + right * sim->Radius(), false});
            }
        }
        return points;
    }

    qcShip& Ship() const { return *m_ship; }
    const std::vector<qiSim*>& Sims() const { return m_sims; }

private:
    KcWorld m_world;
    qcShip* m_ship;
    std::vector<qiSim*> m_sims;
};

void BM_HUDRenderWith200Contacts(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    qcHUD& hud = *qcHUD::Instance();
    for (auto _ : state) {
        hud.Render();
        benchmark::DoNotOptimize(hud.Contacts().Count());
    }
    // Read after the loop, so it reports the records of the last frame drawn.
    state.counters["records"] = hud.Contacts().Count();
}
BENCHMARK(BM_HUDRenderWith200Contacts);

// The reference: the camera applied and the same points projected.
void BM_TransformToViewportOfTheSamePoints(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    qcDirector& director = *qcDirector::Instance();
    // Applied once ahead of the loop because Projections() takes the camera's right vector; the
    // Apply inside the loop is there to be timed as part of the frame.
    director.Apply(director.Camera());
    const std::vector<sProjection> points = crowd.Projections();
    for (auto _ : state) {
        director.Apply(director.Camera());
        engine.SetIdentityTransform();
        const E::tMatrix& screen = engine.WorldToScreen();
        unsigned visible = 0;
        for (const sProjection& point : points) {
            // Projected in a copy, so the stored points remain world positions for the next
            // iteration.
            tVector p = point.m_point;
            const bool shown =
                point.m_checked ? engine.TransformToViewportChecked(screen, p) : engine.TransformToViewport(screen, p);
            visible += shown ? 1 : 0;
            benchmark::DoNotOptimize(p);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_TransformToViewportOfTheSamePoints);

// The grid's lattice round a ship flying ahead and across.
void BM_ReferenceGrid(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    crowd.Ship().SetVelocity(tVector(300, 100, 2000));
    qcHUDReferenceGrid grid;
    for (auto _ : state) {
        grid.Render();
        benchmark::DoNotOptimize(grid.VisibleCount());
    }
    state.counters["streaks"] = grid.VisibleCount();
}
BENCHMARK(BM_ReferenceGrid);

// The reference: both ends of every streak projected by the engine.
void BM_ReferenceGridPlainProjections(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    qcDirector& director = *qcDirector::Instance();
    std::vector<tVector> points;
    for (unsigned i = 0; i < 2 * qcHUDReferenceGrid::streak_count; ++i) {
        // The lattice index repeats after 9 * 9 * 9 = 729 points, and 729 is odd, so points i and
        // i + 729 share a cell but differ in parity, and the odd one is moved 600 along z. Point
        // 100 is (-3500, -2500, -3500) and point 829 is (-3500, -2500, -2900): the two ends of one
        // streak.
        points.push_back(tVector(static_cast<float>(i % 9) * 1000 - 4500, static_cast<float>(i / 9 % 9) * 1000 - 4500,
                                 static_cast<float>(i / 81 % 9) * 1000 - 4500 + (i & 1 ? 600.0f : 0.0f)));
    }
    for (auto _ : state) {
        director.Apply(director.Camera());
        engine.SetIdentityTransform();
        const E::tMatrix& screen = engine.WorldToScreen();
        for (tVector p : points) {
            engine.TransformToViewport(screen, p);
            benchmark::DoNotOptimize(p);
        }
    }
    state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_ReferenceGridPlainProjections);

void BM_OrbRadarWith200Contacts(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    qcHUD& hud = *qcHUD::Instance();
    // Done once, outside the loop: the time measured is the radar's own, without the gathering of
    // contacts.
    hud.UpdateContacts();
    qcHUDOrbRadar radar;
    radar.SetOwner(&hud);
    for (auto _ : state) {
        radar.Render();
        benchmark::DoNotOptimize(radar.Stalks().Count());
    }
    state.counters["stalks"] = radar.Stalks().Count();
    // Unhooks the radar while the HUD still exists. Locals go in reverse order, so the radar is
    // destroyed first and the HUD later, by the crowd's destructor.
    radar.SetOwner(nullptr);
}
BENCHMARK(BM_OrbRadarWith200Contacts);

// The reference: each contact's stalk projected and drawn as a plain line.
void BM_OrbRadarStalksAsPlainLines(benchmark::State& state)
{
    FrameClock clock;
    Crowd crowd;
    qcHUD& hud = *qcHUD::Instance();
    hud.UpdateContacts();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    for (auto _ : state) {
        // The push and pop enclose the radar's own camera, so the state it sets does not carry
        // over into the next iteration.
        engine.Push(E::D_All);
        engine.SetPinholeCamera(tVector(0, 0, -4800), tVector(0, 0, 0), tVector(0, 1, 0), 0.5759587f);
        engine.SetIdentityTransform();
        engine.Begin(E::PT_LineList);
        for (unsigned i = 0; i < hud.Contacts().Count(); ++i) {
            const qcContact& contact = *hud.Contacts()[i].m_p_contact;
            const tVector d = contact.m_relative_position / contact.m_range;
            // A stalk runs from the sphere of radius 1000 to the contact's blip, whose distance is
            // capped at 1200. Contact 0, at a range of about 658, has its blip inside the sphere;
            // one at 3000 is drawn at 1200, just outside. Dividing by the range above relies on it
            // not being zero.
            tVector surface = d * 1000, blip = d * std::fmin(contact.m_range, 1200.0f);
            engine.TransformLocalToViewport(surface);
            engine.TransformLocalToViewport(blip);
            engine.AddVertex(E::sVertex{surface.x, surface.y, 0.1f, {1, 1, 1, 1, 0, 0}});
            engine.AddVertex(E::sVertex{blip.x, blip.y, 0.1f, {1, 1, 1, 1, 0, 0}});
        }
        engine.End();
        engine.Pop();
    }
    state.counters["stalks"] = hud.Contacts().Count();
}
BENCHMARK(BM_OrbRadarStalksAsPlainLines);

typedef qiHUDElement K;

// The null device, keeping the vertices of the draws while asked to.
class KcKeepingNullDevice : public KcNullGraphicsDevice
{
    KM_DECLARE_CLASS(KcKeepingNullDevice);

public:
    // Appends to what is already kept, so a batch that arrives in several draws is still gathered
    // whole and in order. The draw then goes on to the null device as usual.
    void DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices) override
    {
        if (m_keep) {
            m_kept.insert(m_kept.end(), vertices.begin(), vertices.end());
        }
        KcNullGraphicsDevice::DrawImmediate(type, vertices);
    }

    // Off except during the one capture in SetUp, so timed draws pay for a single test and copy
    // nothing.
    bool m_keep = false;
    std::vector<E::sVertex> m_kept;
};

KM_DEFINE_CLASS(KcKeepingNullDevice, KcNullGraphicsDevice);

constexpr unsigned line_count = 200;
// Vertices the kit emits for one band. The reference cuts m_bands into slices of this length, so
// it must change whenever the kit's band does.
constexpr unsigned band_vertices = 42;

// Lines across a 640 x 480 view between 20 and 400 m, every one wide enough
// at both ends to be drawn as a band.
class Line3DFixture : public benchmark::Fixture
{
public:
    // Runs before each run of a benchmark case, on the same fixture object, hence the clearing of
    // m_lines. The device and the engine's state must be in place before the bands are captured at
    // the end.
    void SetUp(const benchmark::State&) override
    {
        KiGraphicsDevice::Create("KcKeepingNullDevice");
        E& engine = E::Instance();
        engine.SetViewport(E::sViewport{0, 0, 640, 480}, false);
        engine.SetPixelState();
        engine.SetClipPlanes(1.0f, 10000.0f);
        qcHUD::m_use_thick_lines = true;
        m_lines.clear();
        for (unsigned i = 0; i < line_count; ++i) {
            const float a = static_cast<float>(i) * 0.731f;
            const float z0 = 20 + static_cast<float>(i % 19) * 20, z1 = 20 + static_cast<float>(i % 7) * 55;
            m_lines.push_back({320 + 250 * std::cos(a), 240 + 200 * std::sin(a), z0, 320 + 90 * std::sin(2 * a),
                               240 - 80 * std::cos(3 * a), z1});
        }
        // The kit's own bands for these lines, to add directly.
        KcKeepingNullDevice& device = Device();
        device.m_keep = true;
        DrawLines();
        device.m_keep = false;
        // Takes the vertices over without a copy and leaves the device with an empty store.
        m_bands.swap(device.m_kept);
    }
    void TearDown(const benchmark::State&) override
    {
        m_bands.clear();
        KiGraphicsDevice::Destroy();
    }

protected:
    struct sLine
    {
        float m_start[3];
        float m_end[3];
    };

    // The downcast holds because SetUp creates this very class; call it only between SetUp and
    // TearDown.
    static KcKeepingNullDevice& Device() { return static_cast<KcKeepingNullDevice&>(*KiGraphicsDevice::Instance()); }
    // Shared by the capture, the timed lines and the reference, so that all of them run under the
    // same line settings.
    static void Begin() { K::Begin3DLines(10, 500, 0.2f, 1.0f, 0.5f, 3.0f, false); }
    void DrawLines() const
    {
        Begin();
        for (const sLine& line : m_lines) {
            K::Line3D(line.m_start, line.m_end, 1, 1);
        }
        K::End3DLines();
    }

    std::vector<sLine> m_lines;
    std::vector<E::sVertex> m_bands;
};

BENCHMARK_F(Line3DFixture, ThickLine3D)(benchmark::State& state)
{
    // 200 lines of 42 vertices make 8,400. Any other total means that some line was thin or
    // dropped, and the comparison with the reference would no longer be like for like.
    if (m_bands.size() != line_count * band_vertices) {
        state.SkipWithError("not every line was drawn as a band");
        return;
    }
    for (auto _ : state) {
        DrawLines();
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}

BENCHMARK_F(Line3DFixture, ThickLine3DReferenceAddVertices)(benchmark::State& state)
{
    E& engine = E::Instance();
    for (auto _ : state) {
        Begin();
        for (unsigned i = 0; i < line_count; ++i) {
            // Line i owns vertices i * 42 to i * 42 + 41. Begin and End3DLines are the same as in
            // DrawLines, so the difference in time is the work of building the bands.
            engine.AddVertices(m_bands.data() + i * band_vertices, band_vertices);
        }
        K::End3DLines();
    }
    state.SetItemsProcessed(state.iterations() * line_count);
}
}  // namespace
