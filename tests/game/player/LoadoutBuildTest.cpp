// Building the player's ship and its turret fighters from the loadout:
// per-index records, magazines, dock ports, weapon links; then rearming
// from the inventory or a third party, the ammunition registry, and
// stripping ships and fighters back into the inventory.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "game/systems/Cannon.h"
#include "game/systems/DockPort.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/TurretShip.h"
#include "game/systems/WeaponLink.h"

namespace
{
const char* const cannon = "ini:/subsims/weapons/fighter_cannon";
const char* const beam = "ini:/subsims/weapons/beam_projector";
const char* const flares = "ini:/subsims/weapons/fighter_countermeasure_magazine";
const char* const fighter_launcher = "ini:/subsims/weapons/fighter_launcher";
const char* const seekers = "ini:/subsims/weapons/fighter_seeker_magazine";
const char* const heatsink_mount = "ini:/subsims/mountpoints/heatsink";
const char* const dock_on_turret = "ini:/subsims/mountpoints/dock_on_turret";
const char* const pylon_mount = "ini:/subsims/mountpoints/pylon_mount";
const char* const general_port = "ini:/subsims/dockports/general_port";
const char* const slug = "ini:/test/slug";
const char* const rockets = "ini:/test/rocket_magazine";

// Cargo types of the fixture.
constexpr int rounds_cargo = 20;
constexpr int pod_cargo = 21;
constexpr int cannon_cargo = 22;

using tShipPtr = std::unique_ptr<qcShip>;

// The position of a template in the list given to MakeLoadout is its loadout index. Overrides,
// upgrades and launcher magazine lists refer to a system by that index, not by its place on the
// finished ship. Built ships come back as raw pointers, which the tests take over in tShipPtr.
class LoadoutBuildTest : public LoadoutContentTest
{
protected:
    // Guns find their rounds among the sim prototypes.
    LoadoutBuildTest()
    {
        KiSim::CreateCache();
        // A round names its pod template, and that link lets rearming open pods when loose rounds
        // run short. A pod holds 12, so 4 loose rounds and 2 pods count as 28.
        m_templates.WriteTemplate("test/round",
                                  "[Class]\nname=qcBullet\n[Properties]\ndamage=1\nspeed=100\nlifetime=1\n"
                                  "pod_template=ini:/test/round_pod\n");
        m_templates.WriteTemplate("test/round_pod", "[Class]\nname=qcCargoPod\n[Properties]\nholds=12\n");
        m_templates.WriteTemplate("test/slug", "[Class]\nname=qcSlugThrower\n[Properties]\nname=Slug\n"
                                               "projectile_template=ini:/test/round\nmax_ammo_count=10\n"
                                               "ammo_count=0\n");
        m_templates.WriteTemplate("test/rocket_magazine",
                                  "[Class]\nname=qcMissileMagazine\n[Properties]\nname=Rockets\nmax_ammo_count=4\n"
                                  "ammo_count=4\nprojectile_template=ini:/sims/munitions/rocket\n");
        m_templates.WriteTemplate("test/slower", "[Class]\nname=qcUpgrade\n[Properties]\nrefire_delay=*2\n");
        // Index 0 is the cannon, 1 the slug thrower and 2 an empty mount. With the mount last,
        // dropping it leaves the thrower at position 1 of a built fighter.
        m_templates.WriteTemplate("test/turret_fighter",
                                  "[Class]\nname=qcTurretShip\n[Subsims]\ntemplate[0]=" + std::string(cannon) +
                                      "\ntemplate[1]=ini:/test/slug\ntemplate[2]=" + heatsink_mount + "\n");
        qcInventory* inventory = qcInventory::Create();
        const struct
        {
            int m_type;
            const char* m_template;
        } cargo[] = {{rounds_cargo, "ini:/test/round"},
                     {pod_cargo, "ini:/test/round_pod"},
                     {cannon_cargo, cannon},
                     {qcLoadout::turret_fighter_cargo, ""},
                     {qcLoadout::weapon_link_cargo, ""}};
        for (const auto& item : cargo) {
            inventory->AddCargoType(*new qcCargo(item.m_type, "cargo_name", true, 1, false, 0, true, 1, item.m_template,
                                                 "", *item.m_template != '\0'));
        }
    }

    static qcInventory& Inventory() { return *qcInventory::Instance(); }
    static int Held(int type) { return Inventory().NumberOfCargoType(type); }
    // Sets the count outright: what is held is removed first. The table tests need this, since
    // leftovers of one case would add to the next.
    static void Stock(int type, int units)
    {
        Inventory().Remove(type, Held(type));
        Inventory().Add(type, units, false);
    }

    // A bare ship whose loadout template lists the systems, index by index.
    static void MakeLoadout(LoadoutProbe& loadout, const std::vector<const char*>& systems)
    {
        loadout.m_loadout_template.SetValue("Class", "name", "qcShip");
        for (unsigned i = 0; i < systems.size(); ++i) {
            loadout.SetLoadoutSubsim(i, systems[i], KcString());
        }
    }
    // Override lists are kept by loadout index, so the array is first padded with empty lists up
    // to i. Overriding index 3 on an empty array adds four lists, and 0 to 2 change nothing.
    static void Override(LoadoutProbe& loadout, unsigned i, const char* name, const KcValue& value)
    {
        while (loadout.m_property_overrides.Count() <= i) {
            loadout.m_property_overrides.Add(KcList<qcLoadout::sPropertyOverride>());
        }
        loadout.m_property_overrides[i].AddTail({name, value});
    }
    // A ship carrying the systems, made without a loadout.
    static tShipPtr ShipWith(const std::vector<const char*>& systems)
    {
        tShipPtr ship(new qcShip());
        for (const char* system : systems) {
            ship->AddSubsim(KcSubsim::Create(system));
        }
        return ship;
    }

    // Filters by run-time type and keeps the ship's order; an empty vector means the ship carries
    // no such subsim.
    template<class T>
    static std::vector<T*> SubsimsOf(qcShip& ship)
    {
        std::vector<T*> found;
        for (KcSubsim* subsim : ship.SubsimArray()) {
            if (T* typed = KObjectCast<T>(subsim)) {
                found.push_back(typed);
            }
        }
        return found;
    }
    static int Ammo(const KcSubsim& subsim) { return subsim.Property("ammo_count").Int(true); }
    static int MaxAmmo(const KcSubsim& subsim) { return subsim.Property("max_ammo_count").Int(true); }
};

// Index 1 names a template that cannot be made, so four loadout entries become two subsims and the
// places on the ship no longer match the loadout indices. Counting places on the ship instead
// would hand a surviving system the records of the lost one, such as the name Lost.
TEST_F(LoadoutBuildTest, EachIndexRecordReachesOnlyTheSubsimMadeFromItsTemplateAndNoMountPointIsLeft)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {heatsink_mount, "ini:/no/such/system", cannon, slug});
    Override(loadout, 1, "name", KcValue(KcString("Lost")));
    Override(loadout, 2, "name", KcValue(KcString("Left Gun")));
    Override(loadout, 3, "ammo_count", KcValue(3));
    // One upgrade belongs to the lost system and one to the cannon. The upgrade doubles the refire
    // delay, so if both reached the cannon it would be 1.2 instead of 0.6.
    loadout.AddUpgrade(1, "ini:/test/slower");
    loadout.AddUpgrade(2, "ini:/test/slower");
    loadout.m_subsim_avatars.Add("");
    loadout.m_subsim_avatars.Add("lost_model");

    tShipPtr ship(loadout.CreateShipFromINIFiles());
    ASSERT_NE(ship, nullptr);
    EXPECT_TRUE(SubsimsOf<qcMountPoint>(*ship).empty()) << "the appended medium mount goes with the others";
    ASSERT_EQ(ship->SubsimArray().Count(), 2u);
    ASSERT_EQ(SubsimsOf<qcCannon>(*ship).size(), 1u);
    const KcSubsim& gun = *SubsimsOf<qcCannon>(*ship)[0];
    const KcSubsim& thrower = *SubsimsOf<qcSlugThrower>(*ship).at(0);
    EXPECT_EQ(gun.Name(), KcString("Left Gun"));
    EXPECT_FLOAT_EQ(gun.Property("refire_delay").Float(true), 0.6f) << "upgraded once";
    EXPECT_EQ(thrower.Name(), KcString("Slug"));
    EXPECT_EQ(Ammo(thrower), 3);
    EXPECT_FALSE(loadout.LoadoutActive()) << "only CreatePlayerShip activates";

    // A loadout without a template has nothing to build: both creators return null, and
    // CreatePlayerShip must not activate the loadout on that path.
    LoadoutProbe empty;
    EXPECT_EQ(empty.CreateShipFromINIFiles(), nullptr);
    EXPECT_EQ(empty.CreatePlayerShip(), nullptr);
    EXPECT_FALSE(empty.LoadoutActive());
}

// Linking goes by shared name and needs two: the cannons at 0 and 4, the seeker magazines at 3 and
// 7 and the beams at 6 and 8 pair up. The single slug thrower gets no link, nor do the two flare
// magazines although they share a name.
TEST_F(LoadoutBuildTest, SameNamedGunsBeamsAndMagazinesAreLinkedButNotLoneOrCountermeasureOnes)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {cannon, slug, flares, seekers, cannon, flares, beam, seekers, beam});
    tShipPtr ship(loadout.CreatePlayerShip());
    ASSERT_NE(ship, nullptr);
    const std::vector<qcWeaponLink*> links = SubsimsOf<qcWeaponLink>(*ship);
    ASSERT_EQ(links.size(), 3u);
    const struct
    {
        qcWeaponLink::eLinkType m_type;
        const char* m_name;
    } expected[] = {{qcWeaponLink::LT_Guns, "Fighter Cannon"},
                    {qcWeaponLink::LT_Beams, "Beam Projector"},
                    {qcWeaponLink::LT_Magazines, "Seeker Magazine"}};
    for (const auto& e : expected) {
        unsigned found = 0;
        for (const qcWeaponLink* link : links) {
            if (link->LinkType() == e.m_type) {
                ++found;
                ASSERT_EQ(link->Count(), 2u) << e.m_name;
                EXPECT_EQ(link->Weapon(0)->Name(), KcString(e.m_name));
                EXPECT_EQ(link->Weapon(1)->Name(), KcString(e.m_name));
            }
        }
        EXPECT_EQ(found, 1u) << e.m_name;
    }
    EXPECT_TRUE(loadout.LoadoutActive());
    EXPECT_EQ(ship->Property("turret_fighters").Int(true), 0);
}

// The seekers at 1 to 3 hold 1, 2 and 3 rounds with a capacity of 6 apiece, so the merged magazine
// carries 6 of 18. The rockets at 4 come from another template and stay separate, which leaves two
// magazines.
TEST_F(LoadoutBuildTest, ALaunchersMagazinesOfOneTemplateBecomeOneOfTheirSummedCapacity)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {fighter_launcher, seekers, seekers, seekers, rockets});
    for (unsigned i = 1; i <= 4; ++i) {
        Override(loadout, i, "ammo_count", KcValue(static_cast<int>(i)));
    }
    // Entry 0 belongs to the launcher at loadout index 0, and the numbers in it are loadout
    // indices of magazines, not places on the ship.
    loadout.m_launcher_magazines.Add(KcList<int>());
    // Index 2 is listed twice. Counted twice it would give 8 rounds of 24 instead of 6 of 18.
    for (int m : {1, 2, 3, 4, 2}) {
        loadout.m_launcher_magazines[0].AddTail(m);
    }
    tShipPtr ship(loadout.CreateShipFromINIFiles());
    ASSERT_NE(ship, nullptr);
    const std::vector<qcMagazine*> magazines = SubsimsOf<qcMagazine>(*ship);
    ASSERT_EQ(magazines.size(), 2u);
    EXPECT_EQ(magazines[0]->Name(), KcString("Seeker Magazine"));
    EXPECT_EQ(MaxAmmo(*magazines[0]), 18) << "three times the capacity; the index listed twice counts once";
    EXPECT_EQ(Ammo(*magazines[0]), 6);
    EXPECT_EQ(MaxAmmo(*magazines[1]), 4) << "the other template unchanged";
    EXPECT_EQ(Ammo(*magazines[1]), 4);
    const std::vector<qcMissileLauncher*> launchers = SubsimsOf<qcMissileLauncher>(*ship);
    ASSERT_EQ(launchers.size(), 1u);
    EXPECT_EQ(launchers[0]->Magazines().Count(), 2u);
    for (const qcMagazine* magazine : magazines) {
        EXPECT_EQ(magazine->Launcher(), launchers[0]);
    }
}

// One mount is turned into the port and the other is dropped with the empty mounts, so the ship
// ends with the cannon and one port. A port for each mount would make three subsims.
TEST_F(LoadoutBuildTest, TheFirstOfTwoEmptyDockOnTurretMountsBecomesOneUniversalPort)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {cannon, dock_on_turret, dock_on_turret});
    tShipPtr ship(loadout.CreateShipFromINIFiles());
    ASSERT_NE(ship, nullptr);
    const std::vector<qcDockPort*> ports = SubsimsOf<qcDockPort>(*ship);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0]->TemplateName(), KcString("ini:/subsims/dockports/universal_port"));
    EXPECT_EQ(ship->SubsimArray().Count(), 2u);
    EXPECT_TRUE(SubsimsOf<qcMountPoint>(*ship).empty());
}

// The salvo setting takes effect only while hardware is held. With none held, 1 still builds an
// unlinked ship; with one held, 1 gives salvo mode; with two held and 0, the hardware is there but
// the weapons start unlinked.
TEST_F(LoadoutBuildTest, OnlyHeldLinkingHardwareChangesTheShipsLinkingDefaults)
{
    const struct
    {
        int m_held;
        int m_salvo;
        bool m_hardware;
        qcShip::eLinkingMode m_mode;
    } cases[] = {{0, 1, false, qcShip::LM_Unlinked}, {1, 1, true, qcShip::LM_Salvo}, {2, 0, true, qcShip::LM_Unlinked}};
    for (const auto& c : cases) {
        LoadoutProbe loadout;
        MakeLoadout(loadout, {cannon, cannon});
        Stock(qcLoadout::weapon_link_cargo, c.m_held);
        loadout.m_salvo_fire = c.m_salvo;
        tShipPtr ship(loadout.CreatePlayerShip());
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->WeaponLinkingHardware(), c.m_hardware) << c.m_held;
        EXPECT_EQ(ship->WeaponLinkingMode(), c.m_mode) << c.m_held;
        EXPECT_EQ(Held(qcLoadout::weapon_link_cargo), c.m_held) << "building takes none";
    }
}

// Both slots get the same template but just slot 1 is marked present, so fighter 0 is missing
// because of its flag and not for want of a template. The fighter built takes 10 of the 25 rounds.
TEST_F(LoadoutBuildTest, TurretFightersAreNamedByTheirSlotAndArmedFromTheInventory)
{
    LoadoutProbe loadout;
    bool found = false;
    ASSERT_TRUE(KLoadObjectTemplate("ini:/test/turret_fighter", loadout.m_turret_fighter_templates[1], found));
    loadout.m_turret_fighter_templates[0] = loadout.m_turret_fighter_templates[1];
    loadout.m_turret_fighter_present[1] = true;
    Stock(rounds_cargo, 25);

    qcLoadout::tShips fighters = loadout.CreateTurretFighters();
    ASSERT_EQ(fighters.Count(), 1u) << "fighter 0 is absent";
    tShipPtr fighter(fighters.Head()->m_value);
    EXPECT_NE(KObjectCast<qcTurretShip>(fighter.get()), nullptr);
    EXPECT_EQ(fighter->Name(), qcLoadout::m_turret_fighter_names[1]);
    EXPECT_TRUE(SubsimsOf<qcMountPoint>(*fighter).empty());
    const std::vector<qcSlugThrower*> throwers = SubsimsOf<qcSlugThrower>(*fighter);
    ASSERT_EQ(throwers.size(), 1u);
    EXPECT_EQ(Ammo(*throwers[0]), 10) << "emptied, then filled from the stock";
    EXPECT_EQ(Held(rounds_cargo), 15);
}

// Rearming one slug thrower of a capacity holding some rounds, with loose
// rounds and pods of 12 held, from the player's stock or a third party.
TEST_F(LoadoutBuildTest, RearmingFillsWhatTheStockOrTheThirdPartyGivesAndReportsHowComplete)
{
    // Pods are opened as far as needed and their surplus stays as loose rounds: 4 loose and one
    // pod make 16, the thrower takes 10 and 6 remain. The third-party rows fit a share of the
    // capacity, cut to whole rounds and limited to what is lacking: 0.5 of 7 is 3.5, so 3 rounds
    // raise 2 to 5; 0.1 gives none; 1 gives the 5 lacking.
    const struct
    {
        int m_capacity;
        int m_holding;
        int m_loose;
        int m_pods;
        bool m_third_party;
        // Used in the third-party rows alone. Negative and NaN fractions must give nothing, and
        // NaN needs its own row because comparisons with it are false, so a check for values below
        // zero lets it through.
        float m_fraction;
        int m_ammo;
        qcLoadout::eRearmSuccess m_result;
        // Rounds given by the third party come off the held stock too, down to zero: 10 held
        // become 7 after 3 are given, yet with none held the thrower still receives its 3.
        int m_loose_after;
        int m_pods_after;
    } cases[] = {
        {10, 0, 4, 1, false, 0, 10, qcLoadout::RS_Complete, 6, 0},
        {10, 0, 4, 0, false, 0, 4, qcLoadout::RS_Partial, 0, 0},
        {10, 0, 0, 0, false, 0, 0, qcLoadout::RS_Nothing, 0, 0},
        {30, 0, 4, 3, false, 0, 30, qcLoadout::RS_Complete, 10, 0},
        {10, 0, 0, 2, false, 0, 10, qcLoadout::RS_Complete, 2, 1},
        {10, 10, 4, 1, false, 0, 10, qcLoadout::RS_NoneLacking, 4, 1},
        {7, 2, 10, 0, true, 0.5f, 5, qcLoadout::RS_Partial, 7, 0},
        {7, 2, 0, 0, true, 0.5f, 5, qcLoadout::RS_Partial, 0, 0},
        {7, 2, 10, 0, true, 1, 7, qcLoadout::RS_Complete, 5, 0},
        {7, 2, 10, 0, true, 0.1f, 2, qcLoadout::RS_Nothing, 10, 0},
        {7, 2, 10, 0, true, -0.5f, 2, qcLoadout::RS_Nothing, 10, 0},
        {7, 2, 10, 0, true, NAN, 2, qcLoadout::RS_Nothing, 10, 0},
        {7, 7, 10, 0, true, 0.5f, 7, qcLoadout::RS_NoneLacking, 10, 0},
    };
    for (const auto& c : cases) {
        LoadoutProbe loadout;
        Stock(rounds_cargo, c.m_loose);
        Stock(pod_cargo, c.m_pods);
        tShipPtr ship = ShipWith({slug});
        KcSubsim& thrower = *ship->SubsimArray()[0];
        thrower.SetProperty("max_ammo_count", KcValue(c.m_capacity));
        thrower.SetProperty("ammo_count", KcValue(c.m_holding));
        const qcLoadout::eRearmSuccess result =
            c.m_third_party ? loadout.RearmFromThirdParty(ship.get(), c.m_fraction) : loadout.RearmFromRusk(ship.get());
        EXPECT_EQ(result, c.m_result) << c.m_capacity << " " << c.m_loose << " " << c.m_fraction;
        EXPECT_EQ(Ammo(thrower), c.m_ammo) << c.m_capacity << " " << c.m_loose << " " << c.m_fraction;
        EXPECT_EQ(Held(rounds_cargo), c.m_loose_after) << c.m_capacity << " " << c.m_loose << " " << c.m_fraction;
        EXPECT_EQ(Held(pod_cargo), c.m_pods_after) << c.m_capacity << " " << c.m_loose << " " << c.m_fraction;
    }

    // The first system filled, the second given nothing: partly rearmed.
    LoadoutProbe loadout;
    // Ten rounds fill the first thrower and leave the second empty. The result has to combine both
    // systems, since either one alone would read as complete or as nothing.
    Stock(rounds_cargo, 10);
    Stock(pod_cargo, 0);
    tShipPtr two = ShipWith({slug, slug});
    EXPECT_EQ(loadout.RearmFromRusk(two.get()), qcLoadout::RS_Partial);
    EXPECT_EQ(loadout.RearmFromRusk(nullptr), qcLoadout::RS_Nothing);
    EXPECT_EQ(loadout.RearmFromThirdParty(nullptr, 1), qcLoadout::RS_Nothing);
}

// The stock amounts to 28 rounds. A fitted thrower reserves its capacity of 10 even while empty,
// so the figure falls to 18 with one on the ship and to 8 with another on a fighter that is
// present.
TEST_F(LoadoutBuildTest, AvailableAmmoIsWhatTheStockHoldsBeyondTheCapacityOfEveryFittedSystem)
{
    LoadoutProbe loadout;
    Stock(rounds_cargo, 4);
    Stock(pod_cargo, 2);
    EXPECT_EQ(loadout.AvailableAmmo(slug), 0u) << "not registered";
    // Until a weapon's template is registered, the answer for it is 0 even with 28 rounds held.
    // Registering also leaves avatar loading switched on.
    loadout.RegisterAmmoType(slug);
    EXPECT_TRUE(KiSim::AvatarLoading());
    EXPECT_EQ(loadout.AvailableAmmo(slug), 28u);
    EXPECT_EQ(loadout.AvailableAmmo(cannon), 0u);

    MakeLoadout(loadout, {slug});
    EXPECT_EQ(loadout.AvailableAmmo(slug), 18u) << "spoken for while empty";
    bool found = false;
    ASSERT_TRUE(KLoadObjectTemplate("ini:/test/turret_fighter", loadout.m_turret_fighter_templates[0], found));
    EXPECT_EQ(loadout.AvailableAmmo(slug), 18u) << "an absent fighter takes none";
    loadout.m_turret_fighter_present[0] = true;
    EXPECT_EQ(loadout.AvailableAmmo(slug), 8u);
    EXPECT_EQ(loadout.AmmoDrain(slug), 20u);
    loadout.SetLoadoutSubsim(1, slug, KcString());
    // Three throwers would reserve 30 of 28 rounds. The result stops at 0, where a plain unsigned
    // subtraction would wrap to a huge number.
    EXPECT_EQ(loadout.AvailableAmmo(slug), 0u);

    // A template registered once keeps its entry.
    m_templates.WriteTemplate("test/round", "[Class]\nname=qcBullet\n[Properties]\n");
    // The rewritten round names no pod. Had the entry been built again, just the 4 loose rounds
    // would count and the answer would be 0; the old entry still gives 28 less 20.
    loadout.RegisterAmmoType(slug);
    loadout.SetLoadoutSubsim(1, cannon, KcString());
    EXPECT_EQ(loadout.AvailableAmmo(slug), 8u);
}

// Building takes 20 of the 25 rounds. With 6 fired from one thrower, 4 and 10 join the 5 left,
// which makes 19. The linking hardware rises from 1 to 3, one for the cannon pair and one for the
// slug pair.
TEST_F(LoadoutBuildTest, StrippingReturnsTheRoundsLeftAndALinkingHardwarePerGunLink)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {cannon, slug, cannon, slug, seekers, seekers});
    Stock(rounds_cargo, 25);
    Stock(qcLoadout::weapon_link_cargo, 1);
    // Together with the hardware held, this starts the ship in salvo mode. The ship is unlinked
    // before stripping, and the loadout must end with 0 rather than this 1.
    loadout.m_salvo_fire = 1;
    tShipPtr ship(loadout.CreatePlayerShip());
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(Held(rounds_cargo), 5) << "both throwers rearmed";
    ASSERT_EQ(SubsimsOf<qcWeaponLink>(*ship).size(), 3u);
    // Six rounds fired.
    SubsimsOf<qcSlugThrower>(*ship)[0]->SetProperty("ammo_count", KcValue(4));
    ship->SetWeaponLinkMode(qcShip::LM_Unlinked);

    loadout.StripShip(ship.get());
    EXPECT_EQ(Held(rounds_cargo), 19);
    EXPECT_EQ(Held(qcLoadout::weapon_link_cargo), 3) << "the two gun links, not the magazines' link";
    EXPECT_FALSE(loadout.LoadoutActive());
    EXPECT_EQ(loadout.m_salvo_fire, 0);
    EXPECT_EQ(loadout.m_fitted_subsims.Count(), 6u) << "the systems stay fitted";

    // The first strip cleared the active flag, and that flag keeps the same ship from being paid
    // back twice.
    loadout.StripShip(ship.get());
    EXPECT_EQ(Held(rounds_cargo), 19) << "not active any more";
    // Set by hand so that the null ship, not an inactive loadout, is what stops the call; the flag
    // has to survive it.
    loadout.m_loadout_active = true;
    loadout.StripShip(nullptr);
    EXPECT_TRUE(loadout.LoadoutActive());
}

// Fighter 0 comes back, hands in its 7 rounds and keeps its place. Fighter 1 is left out of the
// list: its rounds and hull are lost, but its cannon and whatever stands on its pylon go to the
// inventory, its template is cleared and the pylon becomes an empty mount again.
TEST_F(LoadoutBuildTest, AFighterThatDidNotComeBackGivesBackItsCannonAndPylonButNotItsHull)
{
    LoadoutProbe loadout;
    loadout.m_ship = qcLoadout::S_HeavyCorvette;
    bool found = false;
    ASSERT_TRUE(
        KLoadObjectTemplate(qcLoadout::m_template_ini[qcLoadout::S_HeavyCorvette], loadout.m_loadout_template, found));
    qcLoadout::CreateSubsimsArray(loadout.m_fitted_subsims, loadout.m_loadout_template);
    constexpr unsigned pylons[2] = {18, 19};
    // Guards the fixed indices: if the corvette's layout changes, the test stops here rather than
    // working on the wrong mounts.
    ASSERT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "null", pylons[1], ""), KcString("pylon2"));
    for (unsigned f = 0; f < 2; ++f) {
        ASSERT_TRUE(KLoadObjectTemplate("ini:/test/turret_fighter", loadout.m_turret_fighter_templates[f], found));
        loadout.m_turret_fighter_present[f] = true;
        loadout.SetLoadoutSubsim(pylons[f], general_port, KcString());
    }
    Stock(rounds_cargo, 20);
    qcLoadout::tShips fighters = loadout.CreateTurretFighters();
    ASSERT_EQ(fighters.Count(), 2u);
    std::vector<tShipPtr> owned;
    for (qcShip* fighter : fighters) {
        owned.emplace_back(fighter);
    }
    owned[0]->SubsimArray()[1]->SetProperty("ammo_count", KcValue(7));

    // A stranger first ends the strip before anything is returned.
    tShipPtr stranger = ShipWith({slug});
    stranger->SetName("someone");
    stranger->SubsimArray()[0]->SetProperty("ammo_count", KcValue(5));
    qcLoadout::tShips strange;
    strange.AddTail(stranger.get());
    // Fighter 0 follows the stranger and holds 7 rounds, so a stock of 0 afterwards shows that the
    // whole list was given up and the stranger was not merely passed over.
    strange.AddTail(owned[0].get());
    loadout.StripTurretFighters(strange);
    EXPECT_EQ(Held(rounds_cargo), 0);
    EXPECT_TRUE(loadout.m_turret_fighter_present[0] && loadout.m_turret_fighter_present[1]);

    // Fighter 1's pylon is found by position; what was fitted there goes
    // back rather than being lost.
    loadout.SetLoadoutSubsim(pylons[1], cannon, KcString());
    qcLoadout::tShips back;
    // A null entry, unlike a stranger, is passed over and the strip goes on to the fighter behind
    // it.
    back.AddTail(nullptr);
    back.AddTail(owned[0].get());
    loadout.StripTurretFighters(back);
    EXPECT_EQ(Held(rounds_cargo), 7);
    EXPECT_EQ(Held(cannon_cargo), 2) << "the fighter's cannon and the one on the pylon";
    EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), 0);
    EXPECT_TRUE(loadout.m_turret_fighter_present[0]);
    EXPECT_FALSE(loadout.m_turret_fighter_present[1]);
    EXPECT_EQ(loadout.m_turret_fighter_templates[1].Sections().Count(), 0u);
    EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "template", pylons[1], ""), KcString(pylon_mount));
    EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "null", pylons[1], ""), KcString("pylon2"));
    EXPECT_NE(KObjectCast<qcMountPoint>(loadout.m_fitted_subsims[pylons[1]]), nullptr);
    EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "template", pylons[0], ""), KcString(general_port));
}

// Taking the fighters off returns the hull as well, in contrast to a fighter that did not come
// back. The cannon counted is the fighter's; if the ship's own at index 0 were returned too, the
// count would be 2.
TEST_F(LoadoutBuildTest, RemovingTheFightersReturnsThemWholeAndEmptiesTheirPylons)
{
    LoadoutProbe loadout;
    MakeLoadout(loadout, {cannon, general_port});
    // This loadout has just two entries, so the corvette's pylon positions do not apply; the name
    // pylon2 marks index 1 as fighter 1's place.
    loadout.m_loadout_template.SetValue("Subsims", "null", 1u, "pylon2");
    loadout.CarryTurretFighter(1, cannon, true);
    loadout.RemoveTurretFighters();
    EXPECT_FALSE(loadout.m_turret_fighter_present[1]);
    EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), 1);
    EXPECT_EQ(Held(cannon_cargo), 1);
    EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "template", 1, ""), KcString(pylon_mount));
    EXPECT_EQ(loadout.m_loadout_template.NumberedString("Subsims", "null", 1, ""), KcString("pylon2"));
    EXPECT_NE(KObjectCast<qcMountPoint>(loadout.m_fitted_subsims[1]), nullptr);
    // The presence flag is already cleared, so a second call must find no hull to return.
    loadout.RemoveTurretFighters();
    EXPECT_EQ(Held(qcLoadout::turret_fighter_cargo), 1) << "once";
}
}  // namespace
