/*
 * Tests how subsims are made from templates, cached as prototypes, cloned, attached to a sim,
 * posed, archived and drawn. The SubsimTest fixture writes template files, and its tests go
 * through the static calls Create, Preload and Prototype. These share one cache and the avatar
 * loading switch, so the fixture's destructor puts both back. Tests named Subsim need no templates
 * and work on objects directly. SubsimTestPart counts its notifications, which shows when SetSim
 * really changes something.
 */
#include <cmath>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "engine/render/Scene.h"
#include "engine/render/SceneNode.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/world/Subsim.h"
#include "support/ArchiveTesting.h"
#include "support/GraphicsTesting.h"
#include "support/LWSWriter.h"
#include "support/MathsTesting.h"
#include "support/SimTesting.h"

// Registered without a factory. Outside the anonymous namespace, since no
// instance ever uses its class functions.
class SubsimTestAbstract : public KcSubsim
{
    KM_DECLARE_ABSTRACT_CLASS(SubsimTestAbstract);
};

KM_DEFINE_ABSTRACT_CLASS(SubsimTestAbstract, KcSubsim);

namespace
{
using KnMathsTesting::Near;
using tVector = KcSubsim::tVector;
using tPosition = KcSubsim::tPosition;
using tQuaternion = KcSubsim::tQuaternion;

// A ship system for the tests: one writable property, and a record of the
// attach and detach notifications.
class SubsimTestPart : public KcSubsim
{
    KM_DECLARE_CLASS(SubsimTestPart);
    KM_DECLARE_PROPERTIES()

    KcObject* Clone() const override { return new SubsimTestPart(*this); }

    float m_power = 1;
    unsigned m_attached = 0;
    unsigned m_detached = 0;
    // Set by both notifications and not cleared on detach, so a test can see which sim the last
    // call was given.
    KiSim* m_p_last_sim = nullptr;

protected:
    void OnAttach(KiSim* sim) override
    {
        ++m_attached;
        m_p_last_sim = sim;
    }
    void OnDetach(KiSim* sim) override
    {
        ++m_detached;
        m_p_last_sim = sim;
    }
};

KM_DEFINE_CLASS(SubsimTestPart, KcSubsim);
KM_BEGIN_PROPERTIES(SubsimTestPart)
KM_PROPERTY(SubsimTestPart, m_power, "power", KtFloat, 3), KM_END_PROPERTIES(SubsimTestPart, KcSubsim);

class SubsimTestFailing : public KcSubsim
{
    KM_DECLARE_CLASS(SubsimTestFailing);

    // The class can be created but refuses to load, which separates a failed load from an unknown
    // or abstract class.
    bool Load(const KcINIFile&) override { return false; }
};

KM_DEFINE_CLASS(SubsimTestFailing, KcSubsim);

// The first read discards a code left over from earlier work, relying on a read to reset it. What
// is returned then comes from the action alone.
unsigned ErrorOf(const std::function<void()>& action)
{
    KDebugLastError();
    action();
    return KDebugLastError();
}

class SubsimTest : public ::testing::Test
{
protected:
    // Files are written before any test body runs, so a test can overwrite one to find out whether
    // it is read again.
    SubsimTest()
    {
        KcResourceManager::Instance().OnPropertiesChanged();
        m_templates.WriteTemplate("avatars/box", "[Class]\nname=KcSceneNode\n");
        m_templates.WriteTemplate("mods/double", "[Modifiers]\npower=*2\n");
        m_templates.WriteTemplate("mods/plus", "[Modifiers]\npower=+1\n");
        // The modifier list has a gap on purpose: its second entry names a template that is not
        // written, and the third must still apply.
        m_gun = m_templates.WriteTemplate("subs/gun", "[Class]\nname=SubsimTestPart\n[Properties]\npower=3\n"
                                                      "[Modifiers]\ntemplate[0]=ini:/mods/double\n"
                                                      "template[1]=ini:/mods/missing\ntemplate[2]=ini:/mods/plus\n");
        m_turret =
            m_templates.WriteTemplate("subs/turret", "[Class]\nname=SubsimTestPart\n[Avatar]\nname=ini:/avatars/box\n");
    }

    ~SubsimTest() override
    {
        // The cache is static. Without this, prototypes from one test would answer the lookups of
        // the next, even though its files were rewritten.
        KcSubsim::DestroyCache();
        // Some tests switch avatar loading off, and the setting would otherwise outlive them.
        KiSim::SetAvatarLoading(true);
    }

    KcTemplateFolder m_templates;
    KcString m_gun, m_turret;
};

TEST_F(SubsimTest, LoadsPropertiesModifiersAndTemplateName)
{
    std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(m_gun));
    auto* part = dynamic_cast<SubsimTestPart*>(subsim.get());
    ASSERT_NE(part, nullptr);
    // Modifiers apply in index order: 3 * 2 + 1 = 7, while adding first would give (3 + 1) * 2 =
    // 8.
    EXPECT_FLOAT_EQ(part->m_power, 7) << "3, doubled, plus 1; the missing modifier is skipped";
    EXPECT_EQ(part->TemplateName(), m_gun);
    EXPECT_EQ(part->Sim(), nullptr);
    EXPECT_EQ(part->Avatar(), nullptr);
}

TEST_F(SubsimTest, FailuresRecordTheirErrorCodes)
{
    // A class that is missing, unknown or no subsim gives the same code, so KcTestSim and KcObject
    // fail like a misspelt name. An abstract class and a failed Load each have their own.
    const struct
    {
        const char* m_name;
        const char* m_text;
        unsigned m_error;
    } cases[] = {
        {"bad/noclass", "[Properties]\npower=2\n", 0xC0066},
        {"bad/unknown", "[Class]\nname=NoSuchSubsim\n", 0xC0066},
        {"bad/sim", "[Class]\nname=KcTestSim\n", 0xC0066},
        {"bad/object", "[Class]\nname=KcObject\n", 0xC0066},
        {"bad/abstract", "[Class]\nname=SubsimTestAbstract\n", 0xC0067},
        {"bad/failing", "[Class]\nname=SubsimTestFailing\n", 0xC0068},
    };
    // The second pass repeats the cases with a cache, as failures on the way through a prototype
    // must report the same codes as a direct load.
    for (bool cached : {false, true}) {
        if (cached)
            KcSubsim::CreateCache();
        for (const auto& c : cases) {
            const KcString url = m_templates.WriteTemplate(c.m_name, c.m_text);
            EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(KcSubsim::Create(url), nullptr); }), c.m_error) << c.m_name;
        }
        // A template that does not exist at all has a code of its own.
        EXPECT_EQ(ErrorOf([] { EXPECT_EQ(KcSubsim::Create("ini:/subs/missing"), nullptr); }), 0xC0065u);
    }
}

TEST_F(SubsimTest, WithoutACacheEveryCreateLoadsAndNothingIsCached)
{
    // Prototypes live only in the cache, so both calls give null even for a template that loads
    // well.
    EXPECT_EQ(KcSubsim::Prototype(m_gun), nullptr);
    EXPECT_EQ(KcSubsim::Preload(m_gun), nullptr);
    std::unique_ptr<KcSubsim> first(KcSubsim::Create(m_gun));
    // The new text has no modifiers, so a fresh read gives exactly 5; a remembered template would
    // still give 7.
    m_templates.WriteTemplate("subs/gun", "[Class]\nname=SubsimTestPart\n[Properties]\npower=5\n");
    std::unique_ptr<KcSubsim> second(KcSubsim::Create(m_gun));
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(static_cast<SubsimTestPart*>(second.get())->m_power, 5);
}

TEST_F(SubsimTest, SpellingsOfOneTemplateShareOnePrototype)
{
    KcSubsim::CreateCache();
    // Creating the cache again while it exists is allowed.
    KcSubsim::CreateCache();
    const KcSubsim* prototype = KcSubsim::Prototype(m_gun);
    ASSERT_NE(prototype, nullptr);
    // Lookup ignores letter case and the direction of slashes, so the same pointer must come back.
    EXPECT_EQ(KcSubsim::Prototype("INI:\\Subs\\Gun"), prototype);
    EXPECT_EQ(KcSubsim::Preload("ini:/SUBS/gun"), prototype);
    // The lookups with other spellings leave the prototype's own template name alone.
    EXPECT_EQ(prototype->TemplateName(), KcString("ini:/subs/gun"));
    // A name without a type prefix such as ini: gives null.
    EXPECT_EQ(KcSubsim::Prototype("no type"), nullptr);

    // Later sims are clones: the template is not read again.
    m_templates.WriteTemplate("subs/gun", "[Class]\nname=SubsimTestPart\n[Properties]\npower=5\n");
    std::unique_ptr<KcSubsim> a(KcSubsim::Create("Ini:/subs/GUN"));
    std::unique_ptr<KcSubsim> b(KcSubsim::Create(m_gun));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a.get(), prototype);
    EXPECT_NE(a.get(), b.get());
    // A clone is a new object with its own ID, even though its values come from the prototype.
    EXPECT_NE(a->ID(), prototype->ID());
    // 7 is the value from the first load; reading the rewritten file would give 5.
    EXPECT_FLOAT_EQ(static_cast<SubsimTestPart*>(a.get())->m_power, 7);
    EXPECT_EQ(a->DynamicClass(), SubsimTestPart::StaticClass());

    // The prototype pointer must not be used after this. The two clones belong to the test and
    // stay valid.
    KcSubsim::DestroyCache();
    EXPECT_EQ(KcSubsim::Prototype(m_gun), nullptr);
}

TEST_F(SubsimTest, FailedLoadIsNotCachedAndIsTriedAgain)
{
    KcSubsim::CreateCache();
    // The template does not exist yet. If the cache remembered the failure, the second Preload
    // would give null although the file is there by then.
    EXPECT_EQ(KcSubsim::Preload("ini:/subs/later"), nullptr);
    m_templates.WriteTemplate("subs/later", "[Class]\nname=SubsimTestPart\n");
    EXPECT_NE(KcSubsim::Preload("ini:/subs/later"), nullptr);
}

TEST_F(SubsimTest, ClonesGetTheirOwnAvatar)
{
    KcSubsim::CreateCache();
    const KcSubsim* prototype = KcSubsim::Prototype(m_turret);
    ASSERT_NE(prototype, nullptr);
    ASSERT_NE(prototype->Avatar(), nullptr);
    // Sharing one node would let the pose of a clone move the avatar of its prototype, so each
    // must have its own.
    std::unique_ptr<KcSubsim> clone(KcSubsim::Create(m_turret));
    ASSERT_NE(clone->Avatar(), nullptr);
    EXPECT_NE(clone->Avatar(), prototype->Avatar());

    // The switch also governs cloning: the prototype still has its avatar, but a copy made now
    // gets none.
    KiSim::SetAvatarLoading(false);
    std::unique_ptr<KcSubsim> bare(static_cast<KcSubsim*>(prototype->Clone()));
    EXPECT_EQ(bare->Avatar(), nullptr) << "avatars are cloned only while avatars load";
}

TEST_F(SubsimTest, PrototypeLoadedWithoutAvatarIsReloadedOnceAvatarsLoad)
{
    KcSubsim::CreateCache();
    KiSim::SetAvatarLoading(false);
    const KcSubsim* bare = KcSubsim::Prototype(m_turret);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Avatar(), nullptr);
    // While avatars stay off, the bare prototype is good enough and is returned again instead of
    // being reloaded.
    EXPECT_EQ(KcSubsim::Prototype(m_turret), bare);
    const KcSubsim* gun = KcSubsim::Prototype(m_gun);

    KiSim::SetAvatarLoading(true);
    // The lookup now has to replace the bare prototype. The old pointer is not used from here on,
    // since the reload may have destroyed its object.
    const KcSubsim* full = KcSubsim::Prototype(m_turret);
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full->Avatar(), nullptr);
    // One reload is enough: with its avatar present, the prototype is kept.
    EXPECT_EQ(KcSubsim::Prototype(m_turret), full);
    EXPECT_EQ(KcSubsim::Prototype(m_gun), gun) << "a template without an avatar is kept";
}

TEST_F(SubsimTest, AvatarThatFailsToLoadIsNoError)
{
    const KcString url =
        m_templates.WriteTemplate("subs/ghost", "[Class]\nname=SubsimTestPart\n[Avatar]\nname=ini:/avatars/none\n");
    // The avatar names a file that is not written. The subsim is still created and simply has no
    // avatar.
    std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(url));
    ASSERT_NE(subsim, nullptr);
    EXPECT_EQ(subsim->Avatar(), nullptr);
}

TEST_F(SubsimTest, CachedSubsimsArePlacedOnTheSetupScenesNulls)
{
    KcSubsim::CreateCache();
    KcLWSWriter scene;
    scene.AddNull("Hardpoint", 0, {sLWSKey::Pose(0, 1, 2, 3, 90, 0, 0)});
    scene.AddNull("Spine", 0, {sLWSKey::Pose(0, 0, 0, -4)});
    m_templates.Write("scenes/frigate.lws", scene.Text());
    // Entries with the same index belong together: null[0] places template[0]. The third subsim
    // names no null and stays at the origin.
    const KcString url = m_templates.WriteTemplate(
        "sims/frigate", "[Class]\nname=KcTestSim\n[SetupScene]\nname=lws:/scenes/frigate\n"
                        "[Subsims]\ntemplate[0]=ini:/subs/gun\nnull[0]=Hardpoint\n"
                        "template[1]=ini:/subs/gun\nnull[1]=Spine\ntemplate[2]=ini:/subs/gun\n");
    // The expected poses are read from the same scene file through KcScene, so the test does not
    // repeat how the file's positions and angles are converted.
    KcScene loaded;
    ASSERT_TRUE(loaded.Load("lws:/scenes/frigate"));
    tVector hardpoint, spine, scale;
    tQuaternion hardpoint_turn, spine_turn;
    loaded.FindElement("Hardpoint")->m_motion.GetFrame(0, hardpoint, hardpoint_turn, scale);
    loaded.FindElement("Spine")->m_motion.GetFrame(0, spine, spine_turn, scale);

    std::unique_ptr<KiSim> frigate(KiSim::Create(url));
    ASSERT_NE(frigate, nullptr);
    ASSERT_EQ(frigate->SubsimArray().Count(), 3u);
    // The array holds pointers, taken here as a plain array in template order.
    const KcSubsim* const* subsims = &frigate->SubsimArray()[0];
    EXPECT_EQ(subsims[0]->Position(), hardpoint);
    EXPECT_EQ(subsims[0]->Orientation(), hardpoint_turn);
    EXPECT_EQ(subsims[1]->Position(), spine);
    EXPECT_EQ(subsims[2]->Position(), tVector(0, 0, 0)) << "no null, no placement";
    EXPECT_EQ(subsims[0]->Sim(), frigate.get());
    EXPECT_EQ(KcSubsim::Prototype(m_gun)->Position(), tVector(0, 0, 0)) << "placing a clone leaves the prototype";
}

TEST(Subsim, IsGivenItsSimOnlyBySetSim)
{
    KcTestSim sim, other;
    SubsimTestPart* part = new SubsimTestPart;
    // Passing a sim to the constructor does not attach the subsim.
    EXPECT_EQ(KcSubsim(&sim).Sim(), nullptr);

    sim.AddSubsim(part);
    EXPECT_EQ(part->Sim(), &sim);
    EXPECT_EQ(part->m_attached, 1u);
    part->SetSim(&sim);
    EXPECT_EQ(part->m_attached, 1u) << "the same sim again calls nothing";

    // Moving straight from one sim to another raises the attach count to 2 and sends no detach, so
    // code that pairs the two notifications cannot rely on a detach here.
    part->SetSim(&other);
    EXPECT_EQ(part->m_attached, 2u);
    EXPECT_EQ(part->m_detached, 0u) << "a direct move only attaches";
    EXPECT_EQ(part->m_p_last_sim, &other);

    // The detach notification is given the sim being left, although Sim() is null afterwards.
    part->SetSim(nullptr);
    EXPECT_EQ(part->m_detached, 1u);
    EXPECT_EQ(part->m_p_last_sim, &other);
    EXPECT_EQ(part->Sim(), nullptr);
    // Already detached, so a second null changes nothing and the count stays at 1.
    part->SetSim(nullptr);
    EXPECT_EQ(part->m_detached, 1u);
    // The part is still in the list of this sim from AddSubsim, so it is pointed back at it before
    // the sim goes out of scope.
    part->SetSim(&sim);
}

TEST(Subsim, WorldPoseComposesWithItsSim)
{
    KcSubsim subsim;
    subsim.SetPosition(tVector(0, 0, 1));
    const float c = std::sqrt(0.5f);
    // Quaternions are written with the scalar first; cosine and sine of 45 degrees give a turn of
    // 90 degrees about y.
    const tQuaternion quarter_turn_y(c, 0, c, 0);
    subsim.SetOrientation(quarter_turn_y);
    // Without a sim the subsim's own pose is its world pose.
    EXPECT_EQ(subsim.WorldPosition(), tPosition(0, 0, 1));
    EXPECT_EQ(subsim.WorldOrientation(), quarter_turn_y);

    KcTestSim sim;
    sim.SetPosition(tPosition(100, 0, 0));
    sim.SetOrientation(quarter_turn_y);
    subsim.SetSim(&sim);
    // The sim's turn carries (0, 0, 1) to (1, 0, 0), and adding its position (100, 0, 0) gives
    // (101, 0, 0). The two quarter turns combine into a half turn.
    EXPECT_TRUE(Near(subsim.WorldPosition(), tPosition(101, 0, 0), 1e-6));
    EXPECT_TRUE(Near(subsim.WorldOrientation(), quarter_turn_y * quarter_turn_y, 1e-6));
    // The sim was declared later and is destroyed first, so the link is cut while both still
    // exist.
    subsim.SetSim(nullptr);
}

TEST(Subsim, AvatarFollowsThePoseAndIsDetachedNotDeleted)
{
    KcSubsim subsim;
    auto* node = new KcSceneNode;
    // An odd scale to start with shows that attaching resets it to 1 while copying the subsim's
    // pose onto the node.
    node->SetScale(tVector(5, 5, 5));
    subsim.SetPosition(tVector(1, 2, 3));
    subsim.AttachAvatar(node);
    EXPECT_EQ(node->Position(), tVector(1, 2, 3));
    EXPECT_EQ(node->Scale(), tVector(1, 1, 1));
    const float c = std::sqrt(0.5f);
    // The change comes after attaching, so the setter itself must pass the new orientation on to
    // the avatar.
    subsim.SetOrientation(tQuaternion(c, 0, 0, c));
    EXPECT_TRUE(Near(node->Orientation(), KcGenericMatrix3x3<float>(tQuaternion(c, 0, 0, c)), 1e-6));

    auto* replacement = new KcSceneNode;
    // Attaching a second node lets go of the first without deleting it, and the new one takes the
    // current pose at once.
    subsim.AttachAvatar(replacement);
    EXPECT_EQ(subsim.Avatar(), replacement);
    EXPECT_EQ(replacement->Position(), tVector(1, 2, 3));
    delete node;  // detached, so still ours
    // Detaching comes before the delete, so the subsim never holds a pointer to a dead node.
    subsim.DetachAvatar();
    EXPECT_EQ(subsim.Avatar(), nullptr);
    delete replacement;
}

TEST(Subsim, CopiesTakeThePoseButNoSim)
{
    KcTestSim sim;
    SubsimTestPart original;
    original.m_power = 9;
    original.SetPosition(tVector(1, 2, 3));
    original.SetSim(&sim);
    std::unique_ptr<KcSubsim> copy(static_cast<KcSubsim*>(original.Clone()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Sim(), nullptr);
    EXPECT_EQ(copy->Position(), tVector(1, 2, 3));

    KcSubsim assigned;
    assigned.SetSim(&sim);
    const unsigned id = assigned.ID();
    // Assignment takes the pose from the copy but leaves identity alone: the ID and the sim stay
    // those of the target.
    assigned = *copy;
    EXPECT_EQ(assigned.Position(), tVector(1, 2, 3));
    EXPECT_EQ(assigned.ID(), id);
    EXPECT_EQ(assigned.Sim(), &sim) << "each subsim keeps its own sim";
    assigned.SetSim(nullptr);
    original.SetSim(nullptr);
}

TEST(Subsim, ArchiveHoldsThePoseAndTheSimPointer)
{
    KcTestSim sim;
    KcSubsim stored;
    stored.SetPosition(tVector(1, 2, 3));
    stored.SetOrientation(tQuaternion(0, 1, 0, 0));
    stored.SetSim(&sim);
    // The bytes are captured while the sim is set, so the archive is written with a pointer that
    // is not null.
    const std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) { stored.Serialise(archive); });
    stored.SetSim(nullptr);

    KcSubsim loaded;
    archive_testing::ReadFile file(bytes);
    // The archive is created and destroyed inside the action, so an error from either step is
    // caught along with those from loading.
    const unsigned error = ErrorOf([&] {
        KcFileArchive archive(&file.File(), KcArchive::Load);
        loaded.Serialise(archive);
    });
    EXPECT_EQ(loaded.Position(), tVector(1, 2, 3));
    EXPECT_EQ(loaded.Orientation(), tQuaternion(0, 1, 0, 0));
    // The sim is not restored through a file archive; loading leaves the pointer null and records
    // the error checked below.
    EXPECT_EQ(loaded.Sim(), nullptr);
    EXPECT_EQ(error, 0x10192u) << "file archives exchange no class map";
}

TEST(Subsim, DebugRenderDrawsTheThreeAxesAtItsPlaceOnTheSimsAvatar)
{
    KcRecordingDeviceScope device;
    KcTestSim sim;
    sim.SetRadius(8);
    KcSubsim subsim;
    subsim.SetPosition(tVector(1, 0, 0));
    // Drawing is tried first without a sim and then with a sim that has no avatar. Neither may
    // draw anything or fail.
    subsim.DebugRender();
    subsim.SetSim(&sim);
    subsim.DebugRender();
    EXPECT_TRUE(device->Primitives().empty()) << "nothing without a sim or its avatar";

    // Both turned a quarter about z: the subsim's place (1, 0, 0) turns with
    // the avatar to (0, 1, 0) before the avatar's position is added.
    const float c = std::sqrt(0.5f);
    const tQuaternion quarter_turn_z(c, 0, 0, c);
    subsim.SetOrientation(quarter_turn_z);
    auto* avatar = new KcSceneNode;
    avatar->SetPosition(tVector(0, 10, 0));
    avatar->SetOrientation(quarter_turn_z);
    sim.AttachAvatar(avatar);
    subsim.DebugRender();
    KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
    // Two quarter turns about z make a half turn, hence -1 for x and y. The last row is the
    // translation: (0, 10, 0) plus the turned place (0, 1, 0) gives (0, 11, 0).
    const KcGenericMatrix4x4<float> expected(-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 11, 0, 1);
    EXPECT_TRUE(Near(engine.LocalToWorld(), expected, 1e-6));

    const auto& primitives = device->Primitives();
    ASSERT_EQ(primitives.size(), 3u);
    // The lines are drawn in the subsim's own space, so their ends lie on the plain axes and the
    // turn is found only in the engine matrix. They are 2 long with the sim radius of 8.
    const tVector ends[] = {tVector(2, 0, 0), tVector(0, 2, 0), tVector(0, 0, 2)};
    for (unsigned i = 0; i < 3; ++i) {
        const auto& line = primitives[i];
        EXPECT_EQ(line.m_type, KcGraphicsEngine::PT_LineList);
        ASSERT_EQ(line.m_vertices.size(), 2u);
        const auto& end = line.m_vertices[1];
        EXPECT_EQ(tVector(end.m_x, end.m_y, end.m_z), ends[i]);
        // Colours follow the axes: x is red, y is green and z is blue.
        EXPECT_EQ(end.m_state.m_r, i == 0 ? 1 : 0);
        EXPECT_EQ(end.m_state.m_g, i == 1 ? 1 : 0);
        EXPECT_EQ(end.m_state.m_b, i == 2 ? 1 : 0);
    }
    subsim.SetSim(nullptr);
}
}  // namespace
