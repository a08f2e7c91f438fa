/*
 * These tests cover the life of a sim outside its physics: how it is created from a template or
 * cloned from a cached prototype, copied, archived, destroyed and deleted. Creation reads a
 * template's properties, modifiers, children, subsims and avatar; with a cache it builds a
 * prototype once and hands out clones of the whole tree. The cache, the avatar switch, the depth
 * setting and the live count are shared by the process, so the tests put back what they change.
 * Deleting a parent takes its children along only when it is flagged as culled, so tests that own
 * a tree set that flag first.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/net/Client.h"
#include "engine/net/Server.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Registry.h"
#include "engine/utils/Statistic.h"
#include "engine/world/Collider.h"
#include "engine/world/Group.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SphereCollider.h"
#include "engine/world/Subsim.h"
#include "engine/world/World.h"
#include "support/ArchiveTesting.h"
#include "support/CaptureNetworkDevice.h"
#include "support/SimTesting.h"

namespace
{
using archive_testing::SignalledBy;

// Counts the live sims of the whole process, cached prototypes included, so only differences
// between two readings mean something.
int LiveSims()
{
    return KiSim::InstanceCount().Value();
}

// Every test starts and ends without a prototype cache and with avatar
// loading on, so that no test sees another's prototypes.
class SimTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cache is emptied before the count is taken, or prototypes left by an earlier test
        // would be part of the baseline.
        KiSim::DestroyCache();
        KiSim::SetAvatarLoading(true);
        m_live_before = LiveSims();
    }

    void TearDown() override
    {
        // Prototypes are sims too, so the cache has to go before the counts are compared;
        // otherwise each one would look like a leak.
        KiSim::DestroyCache();
        KiSim::SetAvatarLoading(true);
        EXPECT_EQ(LiveSims(), m_live_before) << "every sim a test makes is deleted";
    }

    // Writes the body under a class section and returns the URL of the template, such as
    // ini:/sims/rock for sims/rock. Writing the same name again replaces the file, which some
    // tests use to change a template between two loads.
    KcString Template(const std::string& name, const std::string& body,
                      const std::string& class_name = "KcTestSim") const
    {
        return m_templates.WriteTemplate(name, KcTemplateFolder::ClassSection(class_name) + body);
    }

    // Gives null both when the creation fails and when the template makes a sim of another class.
    static KcTestSim* CreateTestSim(const KcString& url) { return dynamic_cast<KcTestSim*>(KiSim::Create(url)); }

    KcTemplateFolder m_templates;
    int m_live_before = 0;
};

// ---- Registration, construction, flags ----

TEST(SimClass, IsRegisteredAbstractUnderKcObjectWithItsSevenPropertiesAndItsDepthSetting)
{
    const KcClass* record = KcRegistry::Instance().FindClass("KiSim");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsAbstract());
    EXPECT_EQ(record->BaseClass()->Name(), KcString("KcObject"));
    // Seven of the eight belong to a sim; the last, most_child_depth, is static and shared by the
    // class. The count is asserted first because the loop reads the properties by index.
    ASSERT_EQ(record->PropertyCount(), 8u);
    const char* names[] = {"position", "velocity",  "angular_velocity", "mass",
                           "radius",   "remote_id", "template_name",    "most_child_depth"};
    for (unsigned i = 0; i < 8; ++i) {
        EXPECT_EQ(record->PropertyName(i), KcString(names[i])) << i;
        EXPECT_EQ(record->IsPropertyStatic(i), i == 7) << i;
    }

    KcTestSim sim;
    sim.SetProperty("mass", KcValue(4.0f));
    // Setting a read-only property changes nothing, so the position is still the origin
    // afterwards, while the mass set the same way does arrive.
    sim.SetProperty("position", KcValue(KcGenericVector<double>(1, 2, 3)));
    EXPECT_EQ(sim.Mass(), 4.0f);
    EXPECT_EQ(sim.Position(), KcGenericVector<double>(0, 0, 0)) << "read-only";
    EXPECT_TRUE(KcRegistry::Instance().IsDerivedFrom(KcTestSim::StaticClassID(), KiSim::StaticClassID()));
}

TEST(SimConstruction, StartsAtRestWithIdentityOrientationAndNoAttachments)
{
    KcTestSim sim;
    EXPECT_EQ(sim.Orientation(), KiSim::tQuaternion(1, 0, 0, 0));
    EXPECT_EQ(sim.ChildOrientation(), KiSim::tQuaternion(1, 0, 0, 0));
    EXPECT_EQ(sim.OrientationMatrix(), KiSim::tMatrix(KIdentity));
    // A new sim has no mass, which makes it immovable until it is given one.
    EXPECT_EQ(sim.Mass(), 0.0f);
    EXPECT_EQ(sim.NetRole(), KiSim::net_role_local);
    EXPECT_EQ(sim.CollisionMask(), KiSim::collision_mask_none);
    EXPECT_EQ(sim.World(), nullptr);
    EXPECT_EQ(sim.Parent(), nullptr);
    EXPECT_EQ(sim.Avatar(), nullptr);
    EXPECT_EQ(sim.Collider(), nullptr);
    EXPECT_EQ(sim.ChildCount(), 0u);
    EXPECT_EQ(sim.SubsimArray().Count(), 0u);
    EXPECT_TRUE(sim.TemplateName().IsEmpty());
}

TEST(SimConstruction, SetsTheNetworkedFlagOnlyOnAHostingMachine)
{
    struct sCase
    {
        bool m_device, m_server, m_client;
        unsigned m_flags;
    };
    // Hosting adds the bit 0x10 to the flags that each new sim has. Being a client or merely
    // having a device does not.
    const sCase cases[] = {
        {false, false, false, 0x500},
        {true, false, false, 0x500},
        {true, false, true, 0x500},
        {true, true, false, 0x510},
    };
    for (const sCase& c : cases) {
        KcCaptureNetworkDevice* device = c.m_device ? new KcCaptureNetworkDevice : nullptr;
        if (device)
            device->SetSessions(c.m_server, c.m_client);
        // The constructor looks at the sessions, so the device has to be set up before the sim is
        // made; a change afterwards would not show in these flags.
        KcTestSim sim;
        EXPECT_EQ(sim.m_flags, c.m_flags) << c.m_device << c.m_server << c.m_client;
        delete device;
    }
}

TEST(SimConstruction, InstanceCountFollowsEveryConstructorAndTheDestructor)
{
    const int before = LiveSims();
    KcTestSim* a = new KcTestSim;
    // The copy constructor has to count as well: the destructor counts down for each sim, so an
    // uncounted copy would leave the total too low.
    KcTestSim* b = new KcTestSim(*a);
    EXPECT_EQ(LiveSims(), before + 2);
    delete a;
    delete b;
    EXPECT_EQ(LiveSims(), before);
}

TEST(SimFlags, SetClearAndTest)
{
    KcTestSim sim;
    // The constructor sets flags of its own. They are cleared first so that the exact comparison
    // at the end sees just the bits set here.
    sim.ClearSimFlag(0xFFFFFFFF);
    sim.SetSimFlag(KiSim::sim_destroyed | KiSim::sim_culled);
    // The two flags are 0x1 and 0x80. Against 0x83 one bit is missing, so the test for all bits
    // fails while the test for any bit passes.
    EXPECT_TRUE(sim.IsSimFlagSet(0x81));
    EXPECT_FALSE(sim.IsSimFlagSet(0x83)) << "all bits are needed";
    EXPECT_TRUE(sim.IsAnySimFlagSet(0x83));
    EXPECT_FALSE(sim.IsAnySimFlagSet(0x2));
    sim.ClearSimFlag(0x1);
    EXPECT_EQ(sim.m_flags, 0x80u);
}

// ---- Creating from templates ----

TEST_F(SimTest, CreateReadsPropertiesAndRecordsTheTemplate)
{
    const KcString url = Template("sims/rock", "[Properties]\nmass=2.5\nradius=3\nname=boulder\n");
    KcTestSim* sim = CreateTestSim(url);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->Mass(), 2.5f);
    // The inverse of 2.5 is 0.4. Had the loader written the mass field directly, the inverse would
    // still be that of a new sim; the bounds follow the radius in the same way.
    EXPECT_EQ(sim->MassInverse(), 0.4f) << "the loaded mass goes through SetMass";
    EXPECT_EQ(sim->Radius(), 3.0f);
    EXPECT_EQ(sim->BoundsRadius(), 3.0f);
    EXPECT_EQ(sim->Name(), KcString("boulder"));
    EXPECT_EQ(sim->TemplateName(), url);
    EXPECT_EQ(sim->Property("template_name").String(), url);
    delete sim;
}

TEST_F(SimTest, CreateFailuresGiveNullAndTheirErrorCode)
{
    Template("bad/group", "", "KcGroup");
    Template("bad/unknown", "", "NoSuchSimClass");
    Template("bad/abstract", "", "KiSim");
    Template("bad/fails", "[Properties]\nfail_load=1\n");
    m_templates.Write("bad/noclass.ini", "[Properties]\nmass=1\n");
    // The codes tell the stages apart: no template, no usable sim class, an abstract class, and a
    // load that fails after the sim was made. A real class that is not a sim gets the same code as
    // an unknown name.
    const std::pair<const char*, unsigned> cases[] = {
        {"ini:/bad/missing", 0xC0001}, {"ini:/bad/noclass", 0xC0002},  {"ini:/bad/unknown", 0xC0002},
        {"ini:/bad/group", 0xC0002},   {"ini:/bad/abstract", 0xC0003}, {"ini:/bad/fails", 0xC0004},
    };
    for (const auto& [url, code] : cases)
        EXPECT_EQ(SignalledBy([&] { EXPECT_EQ(KiSim::Create(url), nullptr) << url; }), code) << url;
}

TEST_F(SimTest, ModifierTemplatesApplyInOrderAndAMissingOneIsSkipped)
{
    m_templates.Write("mods/heavy.ini", "[Modifiers]\nmass=*3\nradius=/0\n");
    m_templates.Write("mods/lighter.ini", "[Modifiers]\nmass=-1\n");
    // A modifier starts with its operator. In order the mass becomes 2 * 3 = 6 and then 6 - 1 = 5;
    // the other way round it would be 3. The entry between them names a template that does not
    // exist and is passed over without ending the list.
    const KcString url =
        Template("sims/modded", "[Properties]\nmass=2\nradius=5\n[Modifiers]\ntemplate[0]=ini:/mods/heavy\n"
                                "template[1]=ini:/mods/none\ntemplate[2]=ini:/mods/lighter\n");
    KiSim* sim = KiSim::Create(url);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->Mass(), 5.0f) << "2 * 3 - 1";
    EXPECT_EQ(sim->Radius(), 5.0f) << "a division by zero changes nothing";
    delete sim;
}

TEST_F(SimTest, OnlyTheChildrenBeforeTheFirstGapAreCreated)
{
    const KcString part = Template("sims/part", "[Properties]\nmass=1\n");
    // The list has entries 0 and 2. The missing index 1 ends it, so the second part is not created
    // and the mass is 10 + 1 = 11.
    const KcString url = Template("sims/ship", "[Properties]\nmass=10\n[Children]\ntemplate[0]=" + std::string(part) +
                                                   "\ntemplate[2]=" + std::string(part) + "\n");
    KiSim* sim = KiSim::Create(url);
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(sim->ChildCount(), 1u);
    KiSim* child = sim->Children()[0];
    EXPECT_EQ(child->Parent(), sim);
    EXPECT_EQ(child->TemplateName(), part);
    EXPECT_EQ(sim->Mass(), 11.0f) << "a strong child adds its mass";
    // Without this flag the destructor only detaches the children, and the child made by the
    // template would be left alive with no owner.
    sim->SetSimFlag(KiSim::sim_culled);
    delete sim;
}

TEST_F(SimTest, AChildThatCannotBeCreatedIsSkipped)
{
    const KcString part = Template("sims/part", "");
    // An entry that is present but names nothing usable does not end the list, unlike a gap in the
    // numbering: the child at index 1 is still made.
    const KcString url =
        Template("sims/ship", "[Children]\ntemplate[0]=ini:/sims/nothing\ntemplate[1]=" + std::string(part) + "\n");
    KiSim* sim = KiSim::Create(url);
    ASSERT_NE(sim, nullptr);
    EXPECT_EQ(sim->ChildCount(), 1u);
    sim->SetSimFlag(KiSim::sim_culled);
    delete sim;
}

TEST_F(SimTest, AFailedLoadDeletesTheChildrenItMade)
{
    const KcString part = Template("sims/part", "");
    const KcString weak = Template("sims/weak", "[Properties]\nweakly_parented=1\n");
    // The third child asks for a null that is not there, which fails the load when a strong and a
    // weak child are already in place. Both kinds have to be deleted with the half-made sim.
    const KcString url =
        Template("sims/broken", "[Children]\ntemplate[0]=" + std::string(part) + "\ntemplate[1]=" + std::string(weak) +
                                    "\ntemplate[2]=" + std::string(part) + "\nnull[2]=NoSuchNull\n");
    // Two counts are compared: one follows the test class alone, the other all sims.
    const int test_sims = KcTestSim::s_alive;
    const int live = LiveSims();
    EXPECT_EQ(SignalledBy([&] { EXPECT_EQ(KiSim::Create(url), nullptr); }), 0xC0004u);
    EXPECT_EQ(KcTestSim::s_alive, test_sims) << "no child is left behind in no world";
    EXPECT_EQ(LiveSims(), live);
}

// With the cache the inner template names the outer one in another spelling:
// the cycle is found on the normalised URL.
TEST_F(SimTest, ATemplateThatListsItselfLoadsWithoutTheRepeatedChild)
{
    // The shortest cycle: the template names itself. The second pair goes round through two
    // templates, outer to inner and back to outer.
    const KcString loop = Template("sims/loop", "[Children]\ntemplate[0]=ini:/sims/loop\n");
    const KcString outer = Template("sims/outer", "[Children]\ntemplate[0]=ini:/sims/inner\n");
    for (const bool cached : {false, true}) {
        Template("sims/inner",
                 std::string("[Children]\ntemplate[0]=") + (cached ? "INI:\\Sims/Outer" : "ini:/sims/outer") + "\n");
        // Created inside the loop, so the first pass builds straight from the templates and the
        // second goes through prototypes. Both ways have to stop at the repeated template.
        if (cached)
            KiSim::CreateCache();
        KiSim* sim = nullptr;
        // The error is signalled for the refused child, yet the sim itself is returned, just
        // without that child.
        EXPECT_EQ(SignalledBy([&] { sim = KiSim::Create(loop); }), 0xC0004u) << cached;
        ASSERT_NE(sim, nullptr) << cached;
        EXPECT_EQ(sim->ChildCount(), 0u) << cached;
        delete sim;
        sim = KiSim::Create(outer);
        ASSERT_NE(sim, nullptr) << cached;
        ASSERT_EQ(sim->ChildCount(), 1u) << cached;
        EXPECT_EQ(sim->Children()[0]->TemplateName(), KcString("ini:/sims/inner")) << cached;
        // The outer sim keeps its inner child; the cycle is cut where inner names outer again.
        EXPECT_EQ(sim->Children()[0]->ChildCount(), 0u) << cached;
        sim->SetSimFlag(KiSim::sim_culled);
        delete sim;
    }
}

// A chain of thousands of templates, each the child of the one before,
// overflowed the stack; past the bound the deeper template is refused and its
// parent loads without it, as with a template listing itself.
TEST_F(SimTest, TemplatesNestedBeyondTheDepthSettingAreRefused)
{
    struct sCase
    {
        int m_bound;
        unsigned m_chain;
        unsigned m_depth;
        unsigned m_error;
    };
    // The setting is static and outlives the test, so it is kept here and put back at the end.
    const int setting = KiSim::m_most_child_depth;
    // The bound counts the sim itself: with 4, a chain of four loads whole, while five and forty
    // both end at four and signal the error. Bounds of 0 and -5 act like 1, so the top sim still
    // loads.
    const sCase cases[] = {{4, 3, 3, 0},
                           {4, 4, 4, 0},
                           {4, 5, 4, 0xC0004u},
                           {4, 40, 4, 0xC0004u},
                           // A bound below one still loads the sim itself.
                           {0, 2, 1, 0xC0004u},
                           {-5, 2, 1, 0xC0004u}};
    for (const bool cached : {false, true}) {
        for (const sCase& c : cases) {
            KiSim::m_most_child_depth = c.m_bound;
            // The cases write different chains under the same names. A prototype kept from the
            // case before would be cloned in place of the new chain.
            KiSim::DestroyCache();
            if (cached)
                KiSim::CreateCache();
            // Template i names template i + 1 as its only child, so a chain of n templates is n
            // sims deep when nothing is refused.
            for (unsigned i = 0; i < c.m_chain; ++i) {
                const std::string child = i + 1 < c.m_chain ? "ini:/chain/" + std::to_string(i + 1) : "";
                Template("chain/" + std::to_string(i), "[Children]\ntemplate[0]=" + child + "\n");
            }
            KiSim* sim = nullptr;
            EXPECT_EQ(SignalledBy([&] { sim = KiSim::Create("ini:/chain/0"); }), c.m_error) << c.m_chain;
            ASSERT_NE(sim, nullptr) << c.m_chain;
            // The depth starts at 1 for the top sim and grows by one for each first child below
            // it.
            unsigned depth = 1;
            for (KiSim* level = sim; level->ChildCount() != 0; level = level->Children()[0])
                ++depth;
            EXPECT_EQ(depth, c.m_depth) << c.m_chain << cached;
            sim->SetSimFlag(KiSim::sim_culled);
            delete sim;
        }
    }
    KiSim::m_most_child_depth = setting;
}

TEST_F(SimTest, SubsimsAreCreatedInTemplateOrderAndSkippedWhenMissing)
{
    m_templates.Write("subs/gun.ini", "[Class]\nname=KcSubsim\n[Properties]\nname=gun\n");
    m_templates.Write("subs/engine.ini", "[Class]\nname=KcSubsim\n[Properties]\nname=engine\n");
    // Index 1 names a missing template and is skipped. Index 3 is absent and ends the list, so the
    // second gun at index 4 is not created and two subsims remain, in template order.
    const KcString url = Template("sims/armed", "[Subsims]\ntemplate[0]=ini:/subs/gun\ntemplate[1]=ini:/subs/none\n"
                                                "template[2]=ini:/subs/engine\ntemplate[4]=ini:/subs/gun\n");
    KcTestSim* sim = CreateTestSim(url);
    ASSERT_NE(sim, nullptr);
    ASSERT_EQ(sim->SubsimArray().Count(), 2u);
    EXPECT_EQ(sim->SubsimArray()[0]->Name(), KcString("gun"));
    EXPECT_EQ(sim->SubsimArray()[1]->Name(), KcString("engine"));
    EXPECT_EQ(sim->SubsimArray()[1]->Sim(), sim);
    // Each subsim that was created goes through the attach hook once; the skipped one does not
    // reach it.
    EXPECT_EQ(sim->m_calls.m_attach_subsim, 2u);
    delete sim;
}

// ---- The prototype cache ----

TEST_F(SimTest, WithoutACacheThereAreNoPrototypes)
{
    const KcString url = Template("sims/rock", "");
    // Without a cache there is nowhere to keep a prototype, so both calls give null, while Create
    // still works by reading the template each time.
    EXPECT_EQ(KiSim::Prototype(url), nullptr);
    EXPECT_EQ(KiSim::Preload(url), nullptr);
    KiSim* a = KiSim::Create(url);
    KiSim* b = KiSim::Create(url);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    delete a;
    delete b;
}

TEST_F(SimTest, TheCacheReadsATemplateOnceAndClonesItsWholeTree)
{
    KiSim::CreateCache();
    m_templates.Write("subs/gun.ini", "[Class]\nname=KcSubsim\n[Properties]\nname=gun\n");
    const KcString part = Template("sims/part", "[Properties]\nmass=1\nradius=1\n");
    const KcString url =
        Template("sims/ship", "[Properties]\nmass=10\nradius=2\n[Children]\ntemplate[0]=" + std::string(part) +
                                  "\n[Subsims]\ntemplate[0]=ini:/subs/gun\n");
    KiSim* first = KiSim::Create(url);
    ASSERT_NE(first, nullptr);
    // The file changes after the first creation. If the second read it again, its mass would be 99
    // and it would have no child.
    m_templates.Write("sims/ship.ini", "[Class]\nname=KcTestSim\n[Properties]\nmass=99\n");
    KiSim* second = KiSim::Create(url);
    ASSERT_NE(second, nullptr);
    const KiSim* prototype = KiSim::Prototype(url);
    ASSERT_NE(prototype, nullptr);

    for (KiSim* sim : {first, second}) {
        EXPECT_NE(sim, prototype);
        // The prototype's 11 is already 10 plus its child's 1. Cloning the child must not add that
        // again, or each clone would weigh 12.
        EXPECT_EQ(sim->Mass(), 11.0f) << "the template was read once; a clone weighs what its prototype weighs";
        EXPECT_EQ(sim->MassInverse(), prototype->MassInverse());
        EXPECT_EQ(sim->Radius(), 2.0f);
        EXPECT_EQ(sim->TemplateName(), prototype->TemplateName());
        ASSERT_EQ(sim->ChildCount(), 1u);
        ASSERT_EQ(sim->SubsimArray().Count(), 1u);
        EXPECT_EQ(sim->Children()[0]->Parent(), sim);
        EXPECT_EQ(sim->SubsimArray()[0]->Sim(), sim);
        EXPECT_EQ(sim->SubsimArray()[0]->Name(), KcString("gun"));
    }
    // The clones share no children or subsims, so deleting one leaves the other whole.
    EXPECT_NE(first->Children()[0], second->Children()[0]);
    EXPECT_NE(first->SubsimArray()[0], second->SubsimArray()[0]);
    for (KiSim* sim : {first, second}) {
        sim->SetSimFlag(KiSim::sim_culled);
        delete sim;
    }
}

TEST_F(SimTest, SpellingsOfOneURLShareOnePrototype)
{
    KiSim::CreateCache();
    Template("sims/rock", "");
    const KiSim* prototype = KiSim::Preload("ini:/sims/rock");
    ASSERT_NE(prototype, nullptr);
    // Upper and lower case and both kinds of slash lead to one key, so the template is held once
    // however it is spelled.
    EXPECT_EQ(KiSim::Prototype("INI:\\Sims\\Rock"), prototype);
    EXPECT_EQ(KiSim::Preload("ini:\\SIMS/rock"), prototype);
    EXPECT_EQ(prototype->TemplateName(), KcString("ini:/sims/rock")) << "the normalised URL";
}

TEST_F(SimTest, AFailedPreloadCachesNothingSoTheNextRequestTriesAgain)
{
    KiSim::CreateCache();
    // The failure must not be remembered: the template is written only afterwards, and the same
    // URL then has to load.
    EXPECT_EQ(KiSim::Preload("ini:/sims/later"), nullptr);
    Template("sims/later", "");
    EXPECT_NE(KiSim::Preload("ini:/sims/later"), nullptr);
}

TEST_F(SimTest, DestroyCacheDeletesEveryPrototype)
{
    KiSim::CreateCache();
    const KcString part = Template("sims/part", "");
    const KcString url = Template("sims/ship", "[Children]\ntemplate[0]=" + std::string(part) + "\n");
    const int live = LiveSims();
    ASSERT_NE(KiSim::Preload(url), nullptr);
    // Loading the ship asks for its part, which gets a prototype of its own, and the ship's
    // prototype holds a separate clone of it: three sims in all.
    EXPECT_EQ(LiveSims(), live + 3) << "the ship, its child, and the part's own prototype";
    KiSim::DestroyCache();
    // That the sims are gone is checked by the live count in TearDown; this line only shows that
    // nothing can be looked up any more.
    EXPECT_EQ(KiSim::Prototype(url), nullptr);
}

// ---- Avatars from templates ----

TEST_F(SimTest, TheAvatarIsLoadedUnlessAvatarLoadingIsOff)
{
    m_templates.Write("avatars/hull.ini", "[Class]\nname=KcTestAvatar\n");
    const KcString url = Template("sims/ship", "[Avatar]\nname=ini:/avatars/hull\n");
    KiSim* with = KiSim::Create(url);
    ASSERT_NE(with, nullptr);
    EXPECT_NE(dynamic_cast<KcTestAvatar*>(with->Avatar()), nullptr);
    EXPECT_FALSE(with->IsSimFlagSet(KiSim::sim_avatar_not_loaded));
    delete with;

    // Switched off, the creation still succeeds. The flag records that an avatar is named but was
    // left out, which lets a prototype be reloaded later.
    KiSim::SetAvatarLoading(false);
    EXPECT_FALSE(KiSim::LoadAvatars());
    KiSim* without = KiSim::Create(url);
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->Avatar(), nullptr);
    EXPECT_TRUE(without->IsSimFlagSet(KiSim::sim_avatar_not_loaded));
    delete without;

    const KcString broken = Template("sims/broken", "[Avatar]\nname=ini:/avatars/none\n");
    KiSim::SetAvatarLoading(true);
    // An avatar that cannot be loaded fails the whole creation, where a missing child or subsim is
    // merely skipped.
    EXPECT_EQ(SignalledBy([&] { EXPECT_EQ(KiSim::Create(broken), nullptr); }), 0xC0004u);
}

TEST_F(SimTest, NoAvatarsAreLoadedOnAHostingServer)
{
    KcCaptureNetworkDevice device;
    // The server case gives false although the switch is on, since SetUp turned it on; the session
    // alone decides here.
    device.SetSessions(true, false);
    EXPECT_FALSE(KiSim::LoadAvatars());
    device.SetSessions(false, true);
    EXPECT_TRUE(KiSim::LoadAvatars());
}

TEST_F(SimTest, APrototypeWithoutItsAvatarIsReloadedOnceAvatarsLoadAgain)
{
    KiSim::CreateCache();
    m_templates.Write("avatars/hull.ini", "[Class]\nname=KcTestAvatar\n");
    const KcString url = Template("sims/ship", "[Avatar]\nname=ini:/avatars/hull\n");
    KiSim::SetAvatarLoading(false);
    const KiSim* bare = KiSim::Prototype(url);
    // The prototype was built while avatars were off and is marked as such. It is kept as long as
    // they stay off, so repeated requests do not read the template again.
    ASSERT_NE(bare, nullptr);
    EXPECT_TRUE(bare->IsSimFlagSet(KiSim::sim_avatar_not_loaded));
    EXPECT_EQ(KiSim::Prototype(url), bare) << "kept while avatars stay off";

    KiSim::SetAvatarLoading(true);
    // The mark together with the switch makes this request load the template again. The result
    // carries an avatar and no mark, so the request after it returns the same prototype.
    const KiSim* full = KiSim::Prototype(url);
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full->Avatar(), nullptr);
    EXPECT_FALSE(full->IsSimFlagSet(KiSim::sim_avatar_not_loaded));
    EXPECT_EQ(KiSim::Prototype(url), full);

    KiSim* clone = KiSim::Create(url);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->Avatar(), nullptr);
    EXPECT_NE(clone->Avatar(), full->Avatar()) << "each clone has its own avatar";
    KiSim::SetAvatarLoading(false);
    // The prototype has an avatar by now, but the switch is also asked when cloning, so this clone
    // goes without.
    KiSim* unseen = KiSim::Create(url);
    EXPECT_EQ(unseen->Avatar(), nullptr) << "a clone made with avatars off gets none";
    delete unseen;
    delete clone;
}

TEST_F(SimTest, ReloadAvatarTakesAFreshCopyFromThePrototypeForTheWholeTree)
{
    KiSim::CreateCache();
    m_templates.Write("avatars/hull.ini", "[Class]\nname=KcTestAvatar\n");
    const KcString part = Template("sims/part", "[Avatar]\nname=ini:/avatars/hull\n");
    const KcString url =
        Template("sims/ship", "[Avatar]\nname=ini:/avatars/hull\n[Children]\ntemplate[0]=" + std::string(part) + "\n");
    KiSim* ship = KiSim::Create(url);
    ASSERT_NE(ship, nullptr);
    KiSim* child = ship->Children()[0];
    const KiSceneNode::tVector moved(9, 9, 9);
    // The moved position marks the old avatars. After the reload it must be gone from both, which
    // shows that the copies are fresh and that the call reaches the child too.
    ship->Avatar()->SetPosition(moved);
    child->Avatar()->SetPosition(moved);
    const int alive = KcTestAvatar::s_alive;
    ship->ReloadAvatar();
    // The count stays level because each new avatar replaces one that is deleted.
    EXPECT_EQ(KcTestAvatar::s_alive, alive) << "the old avatars are deleted";
    ASSERT_NE(ship->Avatar(), nullptr);
    ASSERT_NE(child->Avatar(), nullptr);
    EXPECT_NE(ship->Avatar()->Position(), moved);
    EXPECT_NE(child->Avatar()->Position(), moved);
    EXPECT_NE(ship->Avatar(), KiSim::Prototype(url)->Avatar());
    ship->SetSimFlag(KiSim::sim_culled);
    delete ship;
}

// ---- Destroy per network role ----

class CountingClient : public KcClient
{
public:
    // Makes this object the client that the engine finds, and the destructor takes it out again so
    // that no pointer to a dead object remains.
    CountingClient() { SetInstance(this); }
    ~CountingClient() override { SetInstance(nullptr); }
    void OnSimDestruction(KiSim* sim, unsigned attacker) override
    {
        ++m_destructions;
        // The base version still runs, because the test also checks what it does to the sim: the
        // role goes back to local.
        KcClient::OnSimDestruction(sim, attacker);
    }
    int m_destructions = 0;
};

class CountingServer : public KcServer
{
public:
    // Puts the process-wide machine ID back to 0, so that later tests do not run under the
    // server's.
    ~CountingServer() override { KcRegistry::Instance().SetUniqueMachineID(0); }
    // Records the sim and does not call the base version, so the test sees the report alone.
    void OnSimDestruction(KiSim* sim) override { m_destroyed.push_back(sim); }
    std::vector<KiSim*> m_destroyed;
};

TEST(SimDestroy, ALocalSimIsOnlyMarked)
{
    KcTestSim sim;
    sim.Destroy();
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_destroyed));
    // The mark is the bit 0x1 on top of the 0x500 of a new sim; nothing else may change.
    EXPECT_EQ(sim.m_flags, 0x501u);
}

TEST(SimDestroy, ANetworkedSimOnAHostingServerTellsTheServerAndIsMarked)
{
    KcCaptureNetworkDevice device;
    // The order matters: the sim is made last, on a machine that already hosts, so that its
    // constructor gives it the networked flag.
    device.SetSessions(true, false);
    CountingServer server;
    KcTestSim sim;
    sim.SetNetRole(KiSim::net_role_client_copy);
    sim.Destroy();
    ASSERT_EQ(server.m_destroyed.size(), 1u);
    EXPECT_EQ(server.m_destroyed[0], &sim);
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_destroyed));
}

TEST(SimDestroy, AClientReleasesAProxyUntilItsDestructionIsConfirmed)
{
    KcCaptureNetworkDevice device;
    device.SetSessions(false, true);
    CountingClient client;
    KcTestSim proxy;
    proxy.SetNetRole(KiSim::net_role_proxy);
    // A client may not decide the destruction alone. It reports it once and lets go of the sim:
    // the role becomes local, and the sim is not marked as destroyed.
    proxy.Destroy();
    EXPECT_EQ(client.m_destructions, 1);
    EXPECT_FALSE(proxy.IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(proxy.NetRole(), KiSim::net_role_local);
    EXPECT_FALSE(proxy.IsSimFlagSet(KiSim::sim_transmit));
    // The second call finds a local sim and marks it at once. The count stays at 1, so the client
    // is not told twice.
    proxy.Destroy();
    EXPECT_TRUE(proxy.IsSimFlagSet(KiSim::sim_destroyed)) << "released, it is local now";
    EXPECT_EQ(client.m_destructions, 1);

    KcTestSim confirmed;
    confirmed.SetNetRole(KiSim::net_role_server_sim);
    // Once the destruction is confirmed, the sim is marked directly even in a network role, and no
    // report goes out.
    confirmed.SetSimFlag(KiSim::sim_destruction_confirmed);
    confirmed.Destroy();
    EXPECT_TRUE(confirmed.IsSimFlagSet(KiSim::sim_destroyed));
    EXPECT_EQ(client.m_destructions, 1);
}

TEST(SimDestroy, ANetworkedSimWithNoClientToTellIsMarked)
{
    KcTestSim sim;
    // The role says that a client should be told, but none exists. Marking the sim is then the
    // only way for it ever to go away.
    sim.SetNetRole(KiSim::net_role_server_sim);
    sim.Destroy();
    EXPECT_TRUE(sim.IsSimFlagSet(KiSim::sim_destroyed));
}

// ---- Lifetime ----

TEST_F(SimTest, InstanceCountReturnsAfterAWorldDeletesASimWithChildrenAndSubsims)
{
    m_templates.Write("subs/gun.ini", "[Class]\nname=KcSubsim\n");
    const KcString part = Template("sims/part", "[Subsims]\ntemplate[0]=ini:/subs/gun\n");
    const KcString url =
        Template("sims/ship", "[Children]\ntemplate[0]=" + std::string(part) + "\ntemplate[1]=" + std::string(part) +
                                  "\n[Subsims]\ntemplate[0]=ini:/subs/gun\n");
    const int live = LiveSims();
    {
        KcWorld world;
        KiSim* sim = KiSim::Create(url);
        ASSERT_NE(sim, nullptr);
        // The ship and its two parts make three. The subsims do not enter this count.
        EXPECT_EQ(LiveSims(), live + 3);
        // The world owns the sim from here on and deletes the whole tree at the end of the block,
        // so the test neither deletes it nor sets the culled flag.
        world.AddSim(sim);
    }
    EXPECT_EQ(LiveSims(), live);
}

TEST(SimLifetime, WithoutTheCulledFlagChildrenSurviveTheirParent)
{
    KcTestSim* parent = new KcTestSim;
    // The child lives on the stack, so a parent that deleted it would break the test. Without the
    // culled flag the parent detaches it, calls the hook once and clears its parent pointer.
    KcTestSim child;
    parent->AttachChild(&child, KiSim::tVector(1, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
    delete parent;
    EXPECT_EQ(child.Parent(), nullptr);
    EXPECT_EQ(child.m_calls.m_detach_from_parent, 1u);
}

TEST(SimLifetime, TheDestructorLeavesItsGroup)
{
    KcGroup group;
    KcTestSim* sim = new KcTestSim;
    KcTestSim other;
    group.AddSim(sim);
    group.AddSim(&other);
    // The group holds plain pointers, so a deleted sim has to take itself out; the remaining sim
    // then moves up to index 0.
    delete sim;
    ASSERT_EQ(group.SimCount(), 1u);
    EXPECT_EQ(group.Sim(0), &other);
}

// ---- Copying ----

TEST(SimCopy, AssignmentCopiesStateButKeepsEachSimsOwnAttachments)
{
    KcTestSim source;
    KcTestSim source_child;
    source.AttachChild(&source_child, KiSim::tVector(0, 1, 0), KiSim::tQuaternion(1, 0, 0, 0));
    source.AddSubsim(new KcSubsim);
    source.SetRemoteID(77);
    source.SetTemplateName("ini:/x");
    source.SetSimFlag(KiSim::sim_always_mobile);

    KcTestSim target;
    KcSubsim* own = new KcSubsim;
    target.AddSubsim(own);
    // Values such as the remote ID and the template name are taken over. What belongs to one
    // object stays: the children and subsims of the source are not copied, the target keeps its
    // own subsim, and its ID remains unique.
    target = source;
    EXPECT_EQ(target.RemoteID(), 77u);
    EXPECT_EQ(target.TemplateName(), KcString("ini:/x"));
    EXPECT_TRUE(target.IsSimFlagSet(KiSim::sim_always_mobile));
    EXPECT_EQ(target.ChildCount(), 0u);
    ASSERT_EQ(target.SubsimArray().Count(), 1u);
    EXPECT_EQ(target.SubsimArray()[0], own);
    EXPECT_NE(target.ID(), source.ID());
    source.DetachChild(&source_child);
}

TEST(SimCopy, ACloneStandsAloneWithItsOwnCopies)
{
    KcTestSim source;
    source.SetMass(3);
    source.SetRemoteID(5);
    source.SetNetRole(KiSim::net_role_server_sim);
    KcTestSim child;
    child.SetMass(1);
    source.AttachChild(&child, KiSim::tVector(2, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
    source.AddSubsim(new KcSubsim);
    source.AttachAvatar(new KcTestAvatar);
    source.AttachCollider(new KcSphereCollider(1.0f));
    source.ApplyForce(KiSim::tVector(1, 0, 0));
    KcGroup group;
    // The source is in a group, so the null group checked below shows that a clone does not join
    // it.
    group.AddSim(&source);

    KcTestSim* clone = static_cast<KcTestSim*>(source.Clone());
    EXPECT_EQ(clone->Group(), nullptr);
    EXPECT_EQ(clone->Parent(), nullptr);
    // The remote ID names one particular sim on the network, so a clone starts without one,
    // although it keeps the role. The force is dropped too, since it was applied to the source.
    EXPECT_EQ(clone->RemoteID(), 0u);
    EXPECT_EQ(clone->m_force, KiSim::tVector(0, 0, 0));
    ASSERT_NE(clone->Avatar(), nullptr);
    EXPECT_NE(clone->Avatar(), source.Avatar());
    ASSERT_NE(clone->Collider(), nullptr);
    EXPECT_NE(clone->Collider(), source.Collider());
    EXPECT_EQ(clone->Collider()->Sim(), clone);
    // Copying a collider has to bind the copy to the clone and leave the original bound to the
    // source.
    EXPECT_EQ(source.Collider()->Sim(), &source);
    EXPECT_EQ(clone->NetRole(), KiSim::net_role_server_sim);
    EXPECT_EQ(clone->Mass(), source.Mass());
    ASSERT_EQ(clone->ChildCount(), 1u);
    // The child is cloned rather than shared, and keeps its offset of 2.
    EXPECT_NE(clone->Children()[0], &child);
    EXPECT_EQ(clone->Children()[0]->ChildPosition(), KiSim::tVector(2, 0, 0));
    ASSERT_EQ(clone->SubsimArray().Count(), 1u);
    EXPECT_NE(clone->SubsimArray()[0], source.SubsimArray()[0]);
    clone->SetSimFlag(KiSim::sim_culled);
    delete clone;
    // The child is a local declared after its parent and is destroyed before it, so it is detached
    // first.
    source.DetachChild(&child);
}

namespace
{
// A distinct value in every field of the sim's state.
void FillState(KcTestSim& sim)
{
    // Mass, inertia and orientation come before the velocities, because both momenta are derived
    // from them.
    sim.SetMass(3);
    sim.SetRadius(2);
    sim.SetMomentOfInertia(KiSim::tMatrix(2, 0, 0, 0, 4, 0, 0, 0, 8));
    sim.SetPosition(KiSim::tPosition(1, 2, 3));
    sim.SetOrientation(KiSim::tQuaternion(0, 0, 0, 1));
    sim.SetVelocity(KiSim::tVector(4, 5, 6));
    sim.SetAngularVelocity(KiSim::tVector(0, 1, 0));
    sim.SetSimFlag(KiSim::sim_always_mobile);
    sim.SetCollisionMask(static_cast<KiSim::eCollisionMask>(6));
    sim.SetNetRole(KiSim::net_role_proxy);
    sim.SetRemoteID(9);
    sim.SetRemoteTime(1.5f);
    sim.SetTemplateName("ini:/ship");
    sim.m_setup_scene_name = "lws:/ship";
    // Applied after the orientation is set: the half turn about z makes this own x force point
    // along world -x.
    sim.ApplyForce(KiSim::tVector(1, 0, 0));
    sim.ApplyTorque(KiSim::tVector(0, 0, 1));
    sim.m_update_packet_count = 4;
}

// What a clone takes from its source.
void ExpectSameBody(KcTestSim& copy, KcTestSim& source)
{
    // The comparisons are exact, and derived values such as the inverses and momenta are included:
    // a copy has to hold the same values, not close ones.
    EXPECT_EQ(copy.Mass(), source.Mass());
    EXPECT_EQ(copy.MassInverse(), source.MassInverse());
    EXPECT_EQ(copy.BoundsRadius(), source.BoundsRadius());
    EXPECT_EQ(copy.MomentOfInertia(), source.MomentOfInertia());
    EXPECT_EQ(copy.m_inverse_moment_of_inertia, source.m_inverse_moment_of_inertia);
    EXPECT_EQ(copy.m_momentum, source.m_momentum);
    EXPECT_EQ(copy.m_angular_momentum, source.m_angular_momentum);
    EXPECT_EQ(copy.Radius(), source.Radius());
    EXPECT_EQ(copy.Position(), source.Position());
    EXPECT_EQ(copy.Orientation(), source.Orientation());
    EXPECT_EQ(copy.Velocity(), source.Velocity());
    EXPECT_EQ(copy.AngularVelocity(), source.AngularVelocity());
    EXPECT_EQ(copy.m_world_inverse_moment_of_inertia, source.m_world_inverse_moment_of_inertia);
    EXPECT_EQ(copy.OrientationMatrix(), source.OrientationMatrix());
    EXPECT_EQ(copy.m_flags, source.m_flags);
    EXPECT_EQ(copy.CollisionMask(), source.CollisionMask());
    EXPECT_EQ(copy.NetRole(), source.NetRole());
    EXPECT_EQ(copy.TemplateName(), source.TemplateName());
    EXPECT_EQ(copy.m_setup_scene_name, source.m_setup_scene_name);
}
}  // namespace

TEST(SimCopy, AnAssignmentTakesTheWholeStateAndACloneAllButTheNetworkIdentityAndForces)
{
    KcTestSim source;
    FillState(source);

    KcTestSim assigned;
    assigned = source;
    ExpectSameBody(assigned, source);
    EXPECT_EQ(assigned.m_force, source.m_force);
    EXPECT_EQ(assigned.m_torque, source.m_torque);
    // Assignment and cloning part here: the assigned sim also has the forces, the remote ID and
    // time and the packet count, which the clone below has at zero.
    EXPECT_EQ(assigned.RemoteID(), 9u);
    EXPECT_EQ(assigned.RemoteTime(), 1.5f);
    EXPECT_EQ(assigned.m_update_packet_count, 4u);

    KcTestSim* clone = static_cast<KcTestSim*>(source.Clone());
    ExpectSameBody(*clone, source);
    EXPECT_EQ(clone->m_force, KiSim::tVector(0, 0, 0));
    EXPECT_EQ(clone->m_torque, KiSim::tVector(0, 0, 0));
    EXPECT_EQ(clone->RemoteID(), 0u);
    EXPECT_EQ(clone->RemoteTime(), 0.0f);
    EXPECT_EQ(clone->m_update_packet_count, 0u);
    clone->SetSimFlag(KiSim::sim_culled);
    delete clone;
}

TEST(SimClass, TablePropertiesReadTheSimsOwnState)
{
    KcTestSim sim;
    FillState(sim);
    EXPECT_EQ(sim.Property("position").DoubleVector(), sim.Position());
    // Each property is read back with the accessor of its own type; the position needs the double
    // vector, since a float one would lose precision far from the origin.
    EXPECT_EQ(sim.Property("velocity").Vector(), sim.Velocity());
    EXPECT_EQ(sim.Property("angular_velocity").Vector(), sim.AngularVelocity());
    EXPECT_EQ(sim.Property("mass").Float(), sim.Mass());
    EXPECT_EQ(sim.Property("radius").Float(), sim.Radius());
    EXPECT_EQ(sim.Property("remote_id").OID(), 9u);
    EXPECT_EQ(sim.Property("template_name").String(), KcString("ini:/ship"));
}

// ---- Archive form ----

TEST(SimArchive, RoundTripRestoresTheStateAndRebuildsWhatDerivesFromIt)
{
    KcTestSim source;
    source.SetMass(2);
    source.SetRadius(4);
    source.SetMomentOfInertia(KiSim::tMatrix(2, 0, 0, 0, 4, 0, 0, 0, 8));
    // 1e9 goes through exactly only if the archive stores the position in double; a float could be
    // as much as 32 off.
    source.SetPosition(KiSim::tPosition(1e9, -2, 3.5));
    source.SetOrientation(KiSim::tQuaternion(0, 0, 0, 1));
    source.SetVelocity(KiSim::tVector(1, 2, 3));
    source.SetAngularVelocity(KiSim::tVector(0, 0, 1));
    source.SetSimFlag(KiSim::sim_always_mobile);
    // The mask, the role and the remote fields are set but not compared after loading. The next
    // test looks for them in the stored bytes.
    source.SetCollisionMask(static_cast<KiSim::eCollisionMask>(6));
    source.SetNetRole(KiSim::net_role_server_sim);
    source.SetRemoteID(0x01000007);
    source.SetRemoteTime(2.5f);

    KcTestSim loaded;
    archive_testing::FileRoundTrip(source, loaded);
    EXPECT_EQ(loaded.Name(), source.Name());
    EXPECT_EQ(loaded.Mass(), 2.0f);
    EXPECT_EQ(loaded.MassInverse(), 0.5f);
    EXPECT_EQ(loaded.Radius(), 4.0f);
    EXPECT_EQ(loaded.MomentOfInertia(), source.MomentOfInertia());
    EXPECT_EQ(loaded.m_inverse_moment_of_inertia, source.m_inverse_moment_of_inertia);
    EXPECT_EQ(loaded.Position(), source.Position());
    EXPECT_EQ(loaded.Orientation(), source.Orientation());
    EXPECT_EQ(loaded.OrientationMatrix(), source.OrientationMatrix());
    EXPECT_EQ(loaded.Velocity(), source.Velocity());
    EXPECT_EQ(loaded.AngularVelocity(), source.AngularVelocity());
    // The momentum follows from the loaded mass and velocity: 2 * (1, 2, 3) = (2, 4, 6).
    EXPECT_EQ(loaded.m_momentum, KiSim::tVector(2, 4, 6));
    EXPECT_EQ(loaded.m_angular_momentum, source.m_angular_momentum);
    EXPECT_EQ(loaded.m_flags, source.m_flags);
}

// Without a class map the three object pointers are stored (a class index of
// 0 each for null) but read back as nothing, so only the stored bytes show
// the fields that follow them.
TEST(SimArchive, StoresTheTailAfterTheObjectPointers)
{
    KcTestSim sim;
    sim.SetName("s");
    sim.SetCollisionMask(static_cast<KiSim::eCollisionMask>(6));
    sim.SetNetRole(KiSim::net_role_server_sim);
    sim.SetRemoteID(0x01000007);
    sim.SetRemoteTime(2.5f);
    const std::string bytes = archive_testing::FileBytes([&](KcArchive& archive) { sim.Serialise(archive); });
    // The last nine fields take four bytes each, which makes 36. They are stored with the high
    // byte first, so the remote ID 0x01000007 set above appears as 1, 0, 0, 7.
    const std::string tail = bytes.substr(bytes.size() - 36);
    using archive_testing::Bytes;
    EXPECT_EQ(tail, Bytes({0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0, 0,
                           0, 0, 0, 0, 0, 6, 0, 0, 0, 4, 1, 0, 0, 7, 0x40, 0x20, 0, 0}))
        << "flags, world, avatar, collider, subsim count, mask, role, remote id, remote time";
}

TEST(SimArchive, SubsimsThatLoadAsNullLeaveTheSimsOwnInPlace)
{
    KcTestSim source;
    source.AddSubsim(new KcSubsim);
    source.AddSubsim(new KcSubsim);
    KcTestSim loaded;
    KcSubsim* own = new KcSubsim;
    loaded.AddSubsim(own);
    // The result is thrown away: the call clears an error left by an earlier test, so that the one
    // read after the round trip comes from the load.
    KDebugLastError();
    archive_testing::FileRoundTrip(source, loaded);
    EXPECT_EQ(KDebugLastError(), 0x10192u) << "the engine's archives exchange no class map";
    // The archive announces two subsims but both come back as null. The sim must not store the
    // nulls or give up the subsim it has.
    ASSERT_EQ(loaded.SubsimArray().Count(), 1u);
    EXPECT_EQ(loaded.SubsimArray()[0], own);
    EXPECT_EQ(own->Sim(), &loaded);
}

// ---- Traversal and base hooks ----

TEST(SimTraversal, ThinkAndSimulateVisitTheSimThenEachChildInOrder)
{
    KcTestSim root, a, b, grandchild;
    const KiSim::tQuaternion identity(1, 0, 0, 0);
    root.AttachChild(&a, KiSim::tVector(1, 0, 0), identity);
    root.AttachChild(&b, KiSim::tVector(2, 0, 0), identity);
    a.AttachChild(&grandchild, KiSim::tVector(3, 0, 0), identity);
    // Only the root is called. The counts of one each show that every sim below is reached, and
    // none twice, even the grandchild two levels down.
    root.ThinkTraversal(0.1f);
    root.SimulateTraversal(0.1f);
    for (KcTestSim* sim : {&root, &a, &b, &grandchild}) {
        EXPECT_EQ(sim->m_calls.m_think, 1u);
        EXPECT_EQ(sim->m_calls.m_simulate, 1u);
    }
    // Locals are destroyed in reverse order, children before the root, so the tree is taken apart
    // while all of it still exists.
    a.DetachChild(&grandchild);
    root.DetachAllChildren();
}

TEST(SimHooks, BaseAnswersOfTheQueries)
{
    KcTestSim sim, other;
    EXPECT_TRUE(sim.CanCollideWith(other));
    // All the bits passed in are ignored by the base, which answers with none set.
    EXPECT_EQ(sim.OnCollider(KcFlags(0xFF)).Bits(), 0u);
    // The base makes no memento; a sim class that takes part in network play has to supply its
    // own.
    EXPECT_EQ(sim.CreateMemento(), nullptr);
    EXPECT_FALSE(sim.IsWeaklyParented());
}

class SafePlacingWorld : public KcWorld
{
public:
    // Only records the sim, so the test sees which ones the hook asks for without moving them.
    void MakeSimPositionSafe(KiSim& sim) override { m_placed.push_back(&sim); }
    std::vector<KiSim*> m_placed;
};

TEST(SimHooks, BecomingInterestingMakesThePositionSafeUnlessKept)
{
    KcTestSim outside;
    // This sim is in no world, so the hook has to do nothing instead of calling through a null
    // pointer.
    outside.OnBecomeInteresting();
    SafePlacingWorld world;
    KcTestSim* kept = new KcTestSim;
    KcTestSim* moved = new KcTestSim;
    world.AddSim(kept);
    world.AddSim(moved);
    // The flag is what sets the two sims apart: the hook leaves the flagged one where it is and
    // passes the other to the world.
    kept->SetSimFlag(KiSim::sim_keep_position);
    kept->OnBecomeInteresting();
    moved->OnBecomeInteresting();
    ASSERT_EQ(world.m_placed.size(), 1u);
    EXPECT_EQ(world.m_placed[0], moved);
}
}  // namespace
