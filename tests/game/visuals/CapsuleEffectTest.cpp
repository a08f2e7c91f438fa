/*
 * Follows a ship's avatar through the capsule effect: it is wrapped in a node holding a clip plane
 * and a glowing disc, the disc sweeps from one end of the ship to the other as the ship travels,
 * and unwrapping puts the avatar back. The distance travelled since the state began drives a
 * ratio, which sets the disc's place, and the disc's place sets the clip plane when the wrapper is
 * prepared. Tests therefore move the ship first, then call Prepare(), then read the plane. Entry,
 * transit and exit states decide the plane's direction and whether it clips at all.
 */
#include "VisualsTesting.h"

#include <cmath>

#include "engine/app/SoundDevice.h"
#include "engine/render/ClipPlaneNode.h"
#include "engine/render/LensFlareNode.h"
#include "engine/render/SoundNode.h"
#include "engine/world/World.h"
#include "game/core/Ship.h"
#include "game/visuals/CapsuleEffect.h"
#include "game/visuals/GlowDisc.h"
#include "support/RecordingSoundDevice.h"

namespace
{
typedef KcGraphicsEngine E;
using tVector = KiSceneNode::tVector;
using tPosition = KcGenericVector<double>;
typedef qcCapsuleEntryBlankAvatar B;

// A ship 40 long, 20 wide and 8 high of radius 10 whose avatar stands at
// (1, 2, 3) at twice its size, in the active world, with the entry sound's
// template beside it.
class CapsuleEffectTest : public VisualsTest
{
protected:
    CapsuleEffectTest()
    {
        WriteTexture("images/sfx/capsule_jump");
        // The template has to be on disk before the first disc is made. No tunnel template is
        // written, which is why TunnelSound() is expected to be null.
        m_folder.Write("audio/sfx/capsule_entry.ini",
                       "[Class]\r\nname=KcSoundNode\r\n[Properties]\r\nurl=sound:/audio/sfx/capsule_entry\r\n");
        m_world.SetAsActiveWorld();
        m_ship = Ship(m_world);
    }
    ~CapsuleEffectTest() override
    {
        // A ship leaves its world before it is deleted, so the world never holds a dangling sim.
        // m_world is a member and outlives this body. m_child stays null in tests that need one
        // ship, and deleting null does nothing.
        for (qcShip* ship : {m_ship, m_child}) {
            if (ship && ship->World()) {
                ship->World()->RemoveSim(ship);
            }
            delete ship;
        }
    }
    CapsuleEffectTest(const CapsuleEffectTest&) = delete;
    CapsuleEffectTest& operator=(const CapsuleEffectTest&) = delete;

    static qcShip* Ship(KcWorld& world)
    {
        auto* ship = new qcShip;
        ship->SetRadius(10);
        ship->SetLength(40);
        ship->SetWidth(20);
        ship->SetHeight(8);
        world.AddSim(ship);
        auto* avatar = new KcSceneNode();
        avatar->SetTransform(tVector(1, 2, 3), KiSceneNode::tMatrix(KIdentity), tVector(2, 2, 2));
        avatar->AddChannel("hide", 1);
        ship->AttachAvatar(avatar);
        return ship;
    }
    // Attach() builds the wrapper around the ship's current avatar but leaves the ship to be given
    // it, hence the second call. Detach() does both halves itself: afterwards the ship has its old
    // avatar again.
    qcCapsuleEffectNode* Wrap(qcShip& ship)
    {
        qcCapsuleEffectNode* wrapper = qcCapsuleEffectNode::Attach(ship);
        ship.AttachAvatar(wrapper);
        return wrapper;
    }
    void Move(qcShip& ship, double z) { ship.SetPosition(ship.Position() + tPosition(0, 0, z)); }

    KcRecordingDeviceScope m_device;
    KcWorld m_world;
    qcShip* m_ship = nullptr;
    qcShip* m_child = nullptr;
};

TEST_F(CapsuleEffectTest, AttachPutsTheAvatarUnderAClipPlaneBesideTheDiscAndTheEntrySound)
{
    KiSceneNode* avatar = m_ship->Avatar();
    qcCapsuleEffectNode* wrapper = Wrap(*m_ship);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(m_ship->Avatar(), wrapper);
    EXPECT_EQ(wrapper->Position(), tVector(1, 2, 3)) << "the wrapper takes the avatar's place";
    EXPECT_EQ(wrapper->Scale(), tVector(2, 2, 2));
    EXPECT_EQ(avatar->Position(), tVector(0, 0, 0));
    EXPECT_EQ(avatar->Scale(), tVector(1, 1, 1));
    // The fixture gave the avatar a "hide" value of 1. Both nodes now read 0, so the value is
    // neither kept nor passed to the wrapper, and Detach() below does not bring it back.
    EXPECT_EQ(wrapper->ChannelValue(KcMapKey<KcString>("hide")), 0);
    EXPECT_EQ(avatar->ChannelValue(KcMapKey<KcString>("hide")), 0) << "its own channel went";

    KcClipPlaneNode* clip = wrapper->ClipPlane();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->Enabled());
    EXPECT_EQ(clip->FirstChildNode(), avatar);
    EXPECT_EQ(clip->ChildCount(), 1u);
    B* disc = qcCapsuleEffectNode::EntryBlank(wrapper);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(wrapper->ChildCount(), 3u) << "clip plane, disc and the entry sound";
    EXPECT_TRUE(dynamic_cast<KcSoundNode*>(wrapper->FirstChildNode())) << "the entry sound's clone";
    EXPECT_EQ(disc->State(), B::S_Entry);
    EXPECT_EQ(disc->RenderPosition(), 31u);
    EXPECT_EQ(disc->Radius(), 10);
    EXPECT_EQ(disc->Length(), 40) << "the longer of the bounds and the length";
    EXPECT_EQ(disc->Width(), 20);
    EXPECT_EQ(disc->Height(), 8);
    EXPECT_NE(disc->Flare(), nullptr);
    EXPECT_NE(B::EntrySound(), nullptr);
    EXPECT_EQ(B::TunnelSound(), nullptr) << "a missing template leaves its sound out";

    // Brightness 0 at both ends, 0.7 to 1 at 0.2 … 0.8; the flare's
    // intensity 0.8 to 1.2 at 0 … 0.9 and 0 just past 1.
    const KcEnvelope& brightness = disc->Brightness();
    // Nine keys are one at each end plus seven from 0.2 to 0.8. The flare's eleven are ten from 0
    // to 0.9 plus a closing one just past 1.
    EXPECT_EQ(brightness.KeyframeCount(), 9u);
    EXPECT_EQ(brightness.GetValue(0), 0);
    EXPECT_EQ(brightness.GetValue(1), 0);
    for (float t = 0.2f; t <= 0.9f; t += 0.1f) {
        EXPECT_GE(brightness.GetValue(t), 0.7f) << t;
        EXPECT_LE(brightness.GetValue(t), 1.0f) << t;
    }
    const KcEnvelope& intensity = disc->Flare()->Intensity();
    EXPECT_EQ(intensity.KeyframeCount(), 11u);
    EXPECT_EQ(intensity.StartTime(), 0);
    EXPECT_GT(intensity.EndTime(), 1);
    EXPECT_LT(intensity.EndTime(), 1.001f);
    EXPECT_EQ(intensity.GetValue(intensity.EndTime()), 0);
    for (float t = 0; t <= 0.95f; t += 0.1f) {
        EXPECT_GE(intensity.GetValue(t), 0.8f) << t;
        EXPECT_LE(intensity.GetValue(t), 1.2f) << t;
    }

    qcCapsuleEffectNode::Detach(*m_ship);
    EXPECT_EQ(m_ship->Avatar(), avatar);
    EXPECT_EQ(avatar->ParentNode(), nullptr);
    EXPECT_EQ(avatar->Position(), tVector(1, 2, 3)) << "it takes its place back";
    EXPECT_EQ(avatar->Scale(), tVector(2, 2, 2));
    EXPECT_EQ(avatar->ChannelValue(KcMapKey<KcString>("hide")), 0);
    EXPECT_EQ(B::EntrySound(), nullptr) << "the templates go with the last disc";

    // A plain avatar is left alone, and a sim without one gets no wrapper.
    qcCapsuleEffectNode::Detach(*m_ship);
    EXPECT_EQ(m_ship->Avatar(), avatar);
    EXPECT_EQ(qcCapsuleEffectNode::Unwrap(avatar), nullptr);
    EXPECT_EQ(qcCapsuleEffectNode::EntryBlank(avatar), nullptr);
    qcCapsuleEffectNode::SetEntryBlankState(avatar, B::S_Exit);
    EXPECT_FALSE(qcCapsuleEffectNode::IsRunning(avatar));
    EXPECT_EQ(m_ship->Avatar(), avatar);
    // Attaching null lets the avatar go without deleting it, so the test deletes it here. The ship
    // is then without an avatar, the case in which Attach() must return null.
    m_ship->AttachAvatar(nullptr);
    delete avatar;
    EXPECT_EQ(qcCapsuleEffectNode::Attach(*m_ship), nullptr);
}

TEST_F(CapsuleEffectTest, TheDiscSweepsBackOverTheShipAndTheClipPlaneFollowsIt)
{
    qcCapsuleEffectNode* wrapper = Wrap(*m_ship);
    B* disc = qcCapsuleEffectNode::EntryBlank(wrapper);
    wrapper->SetTransform(tVector(0, 0, 100), KiSceneNode::tMatrix(KIdentity), tVector(1, 1, 1));
    // The ratio is the square of the distance over the ship's length of 40: 20 gives (20 / 40)² =
    // 0.25 and 60 gives 1.5² = 2.25. The disc thus starts slowly and gathers speed.
    const struct
    {
        double travelled;
        float ratio;
    } steps[] = {{0, 0}, {20, 0.25f}, {40, 1}, {60, 2.25f}};
    for (const auto& step : steps) {
        m_ship->SetPosition(tPosition(0, 0, step.travelled));
        wrapper->Prepare();
        EXPECT_FLOAT_EQ(disc->Ratio(), step.ratio) << step.travelled;
        // The disc starts half a length ahead of the centre and is half a length behind it at
        // ratio 1: z is 20 at 0, 10 at 0.25 and -20 at 1. It is not held there, so 2.25 gives -70.
        const float z = 40 * (0.5f - step.ratio);
        EXPECT_FLOAT_EQ(disc->Position().z, z);
        // Entering, the normal points back along z and the plane runs through the disc.
        const KcClipPlaneNode::tPlane& plane = wrapper->ClipPlane()->Plane();
        EXPECT_EQ(plane.normal, tVector(0, 0, -1));
        // The disc's z is relative to the wrapper, which stands at 100, while the plane is in
        // world space. With a normal of (0, 0, -1), d is the world z of the disc: 120 at ratio 0,
        // 110 at 0.25.
        EXPECT_FLOAT_EQ(plane.d, 100 + z);
        // The end is inclusive: at a ratio of exactly 1 the effect still counts as running.
        EXPECT_EQ(qcCapsuleEffectNode::IsRunning(wrapper), step.ratio <= 1) << step.travelled;
    }
    // Past one length an AI ship is refused the tunnel: the disc keeps sweeping.
    disc->Update();
    EXPECT_TRUE(disc->IsDone());
    EXPECT_EQ(disc->State(), B::S_Entry);
    // The ship has now gone 80, twice its length, so the ratio is 2² = 4. Being done neither stops
    // nor restarts the sweep.
    Move(*m_ship, 20);
    EXPECT_FLOAT_EQ(disc->Ratio(), 4);

    // Leaving, the normal points forward; in transit the clip is off and nothing is built.
    qcCapsuleEffectNode::SetEntryBlankState(wrapper, B::S_Exit);
    EXPECT_EQ(disc->Ratio(), 0) << "the state begins where the ship is";
    EXPECT_TRUE(wrapper->ClipPlane()->Enabled());
    wrapper->Prepare();
    EXPECT_EQ(wrapper->ClipPlane()->Plane().normal, tVector(0, 0, 1));
    qcCapsuleEffectNode::SetEntryBlankState(wrapper, B::S_Transit);
    EXPECT_FALSE(wrapper->ClipPlane()->Enabled());
    EXPECT_FALSE(qcCapsuleEffectNode::IsRunning(wrapper));
    KcSceneGraph graph;
    m_device->Forget();
    graph.Begin();
    graph.Add(wrapper);
    graph.Render();
    graph.End();
    EXPECT_TRUE(m_device->Primitives().empty());
}

TEST_F(CapsuleEffectTest, AWorldChangeRestartsTheSweepFromTheNewPlace)
{
    B* disc = qcCapsuleEffectNode::EntryBlank(Wrap(*m_ship));
    Move(*m_ship, 20);
    EXPECT_FLOAT_EQ(disc->Ratio(), 0.25f);
    KcWorld other;
    m_world.RemoveSim(m_ship);
    other.AddSim(m_ship);
    m_ship->SetPosition(tPosition(5000, 0, 0));
    // The ship was moved to x = 5000 after it joined the new world, yet the ratio is 0. The start
    // is therefore taken when the ratio is next read, not when the sim is added. The read matters
    // to the next step too: from here a move of 40 is one full length and gives 1.
    EXPECT_EQ(disc->Ratio(), 0);
    Move(*m_ship, 40);
    EXPECT_FLOAT_EQ(disc->Ratio(), 1);
    // The second world is local and dies before the fixture's destructor runs. The ship must go
    // back to m_world first, or the destructor would ask a dead world to remove it.
    other.RemoveSim(m_ship);
    m_world.AddSim(m_ship);
}

TEST_F(CapsuleEffectTest, ASubsimWrapperTakesTheMainPlaneEvenWhenPreparedFirst)
{
    m_child = Ship(m_world);
    KiSceneNode* child_avatar = m_child->Avatar();
    qcCapsuleEffectNode* wrapper = Wrap(*m_ship);
    // The subsim's wrapper is tied to the main ship, whose travel and state drive it, and not to
    // the child. AttachToSubsim() returns the node without attaching it, so the child is given it
    // here.
    m_child->AttachAvatar(qcCapsuleEffectNode::AttachToSubsim(*m_ship, child_avatar, nullptr));
    auto* tied = dynamic_cast<qcCapsuleEffectNode*>(m_child->Avatar());
    ASSERT_NE(tied, nullptr);
    EXPECT_EQ(tied->OwnerSim(), m_ship->ID());
    EXPECT_EQ(qcCapsuleEffectNode::EntryBlank(tied), nullptr) << "only the clip plane";
    ASSERT_EQ(tied->FirstChildNode(), tied->ClipPlane());
    EXPECT_EQ(tied->ClipPlane()->Scale(), tVector(2, 2, 2)) << "the node's scale moves to the plane";
    EXPECT_EQ(child_avatar->Scale(), tVector(1, 1, 1));
    EXPECT_EQ(qcCapsuleEffectNode::AttachToSubsim(*m_ship, nullptr, nullptr), nullptr);

    const KiSceneNode::tMatrix turned(0, 0, -1, 0, 1, 0, 1, 0, 0);
    wrapper->SetTransform(tVector(7, 8, 9), turned, tVector(1, 1, 1));
    for (double z : {0.0, 10.0, 30.0}) {
        m_ship->SetPosition(tPosition(0, 0, z));
        tied->Prepare();
        // The plane is copied because the comparison comes after the main wrapper's own Prepare().
        // The ship moves in each round, which shifts the plane: distances 0, 10 and 30 put the
        // disc at 20, 17.5 and -2.5 along the wrapper's axis. A tied node that merely read the
        // main wrapper's last plane would be a round behind and fail.
        const KcClipPlaneNode::tPlane first = tied->ClipPlane()->Plane();
        wrapper->Prepare();
        EXPECT_EQ(first, wrapper->ClipPlane()->Plane()) << z;
        EXPECT_NEAR(first.normal.x, -1, 1e-6f) << "the wrapper's z axis, reversed";
    }
    qcCapsuleEffectNode::SetEntryBlankState(wrapper, B::S_Transit);
    tied->Prepare();
    EXPECT_FALSE(tied->ClipPlane()->Enabled());

    // The child lets go of the wrapper before it is unwrapped, then gets its avatar back with the
    // scale that the clip plane had carried.
    m_child->DetachAvatar();
    EXPECT_EQ(qcCapsuleEffectNode::Unwrap(tied), child_avatar);
    EXPECT_EQ(child_avatar->Scale(), tVector(2, 2, 2));
    m_child->AttachAvatar(child_avatar);
}

TEST_F(CapsuleEffectTest, TheEffectRunsOnWhileItsExitSoundPlays)
{
    ASSERT_TRUE(KiSoundDevice::Create("KcRecordingSoundDevice"));
    KcRecordingSoundDevice::Instance()->m_far_per_near = 100;
    E::Instance().SetPinholeCamera(tVector(0, 0, 0), tVector(0, 0, 1), tVector(0, 1, 0), 1);
    qcCapsuleEffectNode* wrapper = Wrap(*m_ship);
    // The children are rebuilt by hand so that the wrapper holds just a clip plane and a fresh
    // disc, without the entry sound that Attach() adds beside them. The sound found below can then
    // only come from the change of state.
    wrapper->DeleteAllChildren();
    wrapper->AddChild(new KcClipPlaneNode());
    auto* disc = new B(*m_ship);
    wrapper->AddChild(disc);
    // The disc goes through transit so that entering the exit state is a real change, and that
    // change gives the disc its sound as a child.
    disc->SetState(B::S_Transit);
    disc->SetState(B::S_Exit);
    auto* sound = dynamic_cast<KcSoundNode*>(disc->FirstChildNode());
    ASSERT_NE(sound, nullptr) << "the entry sound plays again on the way out";
    sound->Prepare();
    ASSERT_TRUE(sound->IsPlaying());
    // A move of 100 gives (100 / 40)² = 6.25, well past the end of the sweep. The playing sound
    // alone keeps IsRunning() true, so a caller that waits for it does not cut the sound off.
    Move(*m_ship, 100);
    EXPECT_GT(disc->Ratio(), 1);
    EXPECT_TRUE(qcCapsuleEffectNode::IsRunning(wrapper));
    KcRecordingSoundDevice::Instance()->m_sounds.back()->Finish();
    EXPECT_FALSE(qcCapsuleEffectNode::IsRunning(wrapper));
    EXPECT_EQ(disc->FirstChildNode(), nullptr) << "the finished sound goes";
    // The ship gives up the wrapper before it is deleted, or the fixture would later find a
    // dangling avatar. The sound device goes last, so it still exists while the sound nodes are
    // torn down.
    m_ship->AttachAvatar(nullptr);
    delete wrapper;
    KiSoundDevice::Destroy();
}

TEST_F(CapsuleEffectTest, TheDiscDrawsItsSpriteAndSixteenGlowTriangles)
{
    qcCapsuleEffectNode* wrapper = Wrap(*m_ship);
    B* disc = qcCapsuleEffectNode::EntryBlank(wrapper);
    Move(*m_ship, 20);
    wrapper->Prepare();
    const float r = 0.25f;
    const float b = disc->Brightness().GetValue(r);
    const float s = 20;
    E& engine = E::Instance();
    // These values differ from what the sprite and the glow use for blending, so the checks after
    // the render can tell restored state from state that was left changed.
    engine.SetBlend(E::B_AlphaPlusInvAlpha);
    engine.SetZTest(E::ZT_None);
    engine.SetColour(0.25f, 0.5f, 0.75f);
    engine.SetAlpha(0.5f);
    m_device->Forget();
    disc->Render(engine);
    // What draws next finds the state it left.
    EXPECT_EQ(engine.PolygonState().m_blend, E::B_AlphaPlusInvAlpha);
    EXPECT_EQ(engine.PolygonState().m_z_test, E::ZT_None);
    EXPECT_FLOAT_EQ(engine.Colour().b, 0.75f);
    EXPECT_FLOAT_EQ(engine.State().m_vertex.m_alpha, 0.5f);
    // The engine is a shared instance, so the odd values are put back to defaults before the
    // assertions, which may leave the test early.
    engine.SetPolygonState(E::sPolygonState());
    engine.SetColour(1, 1, 1);
    engine.SetAlpha(1);
    const auto& drawn = m_device->Primitives();
    ASSERT_GE(drawn.size(), 2u);
    // The sprite and the glow are drawn last, in that order. Counting from the end skips whatever
    // the flare may have drawn before them.
    const auto& sprite = drawn[drawn.size() - 2];
    EXPECT_EQ(sprite.m_type, E::PT_TriangleStrip);
    EXPECT_EQ(sprite.m_blend, E::B_OnePlusOne);
    ASSERT_EQ(sprite.m_vertices.size(), 4u);
    // The sprite's half-size has a factor of 10 where the glow's radius has 2.5, so the sprite
    // reaches four times as far. Both grow and shrink with the brightness at the current ratio.
    const float h = 10 * b * s;
    EXPECT_FLOAT_EQ(sprite.m_vertices[0].m_x, h);
    EXPECT_FLOAT_EQ(sprite.m_vertices[1].m_x, -h);
    EXPECT_FLOAT_EQ(sprite.m_vertices[2].m_y, -h);
    const auto& glow = drawn.back();
    EXPECT_EQ(glow.m_type, E::PT_TriangleList);
    EXPECT_EQ(glow.m_texture, B::texture_url);
    EXPECT_EQ(glow.m_blend, E::B_AlphaPlusOne);
    ASSERT_EQ(glow.m_vertices.size(), 48u);
    // With r = 0.25, t is 0.625. The centre's v is -0.625² = -0.390625 and the rim's is 0.625 ×
    // 0.375 = 0.234375, so they lie exactly t apart. As the ratio grows, the texture both slides
    // and stretches over the disc.
    const float t = (r + 1) / 2;
    const sDiscTable& table = QDiscTable();
    for (unsigned i = 0; i < 16; ++i) {
        const E::sVertex& centre = glow.m_vertices[3 * i];
        EXPECT_EQ(centre.m_x, 0);
        EXPECT_FLOAT_EQ(centre.m_state.m_v, -t * t);
        EXPECT_FLOAT_EQ(centre.m_state.m_u, 0.5f);
        EXPECT_EQ(centre.m_state.m_alpha, 1);
        // Every triangle has its own centre and two rim points, 16 × 3 = 48 vertices. The last
        // corner uses entry i + 1, so the table needs a seventeenth entry to close the circle.
        // Colour and alpha fall to 0 there, which fades the edge out.
        const E::sVertex& rim = glow.m_vertices[3 * i + 2];
        EXPECT_NEAR(rim.m_x, 2.5f * b * s * table.m_cos[i + 1], 1e-3f);
        EXPECT_EQ(rim.m_state.m_alpha, 0);
        EXPECT_EQ(rim.m_state.m_r, 0);
        EXPECT_FLOAT_EQ(rim.m_state.m_v, t * (1 - t));
        EXPECT_EQ(rim.m_state.m_u, 1);
    }
}

TEST_F(CapsuleEffectTest, ADiscMadeByNameOrCopiedHasNoFlareAndStaysAtZero)
{
    KcObject::PropertyValues properties;
    properties[KcString("class")] = KcValue(KcString("qcCapsuleEntryBlankAvatar"));
    KiSceneNode* made = KiSceneNode::Create(properties);
    auto* named = dynamic_cast<B*>(made);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->Flare(), nullptr);
    // A disc made by class name has no ship to measure, so its ratio stays at 0, and Update()
    // below has to manage without one and leave the state alone.
    EXPECT_EQ(named->Ratio(), 0);
    EXPECT_EQ(named->Radius(), 1);
    m_device->Forget();
    named->Render(E::Instance());
    EXPECT_EQ(m_device->Primitives().size(), 2u) << "sprite and glow, no flare";
    named->Update();
    EXPECT_EQ(named->State(), B::S_Entry);

    B* disc = qcCapsuleEffectNode::EntryBlank(Wrap(*m_ship));
    Move(*m_ship, 20);
    B* copy = disc->Clone();
    EXPECT_EQ(copy->Flare(), nullptr);
    // The original stands at 0.25 after the move, so 0 shows that the copy does not follow the
    // ship. It does keep the measured length, and the caller owns it and must delete it.
    EXPECT_EQ(copy->Ratio(), 0);
    EXPECT_EQ(copy->Length(), 40);
    delete copy;
    delete named;
}
}  // namespace
