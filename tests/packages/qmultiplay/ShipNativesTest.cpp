// The multiplayer package's natives of ships, AI pilots and power-ups, on a
// ship of the player's joined to a game through the capture device.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../engine/net/ClientSessionFixture.h"
#include "engine/world/Subsim.h"
#include "game/ai/AIPilot.h"
#include "game/core/CoreTesting.h"
#include "game/core/PowerUp.h"
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/Autorepair.h"
#include "game/systems/Gun.h"
#include "game/systems/Magazine.h"
#include "game/systems/WeaponLink.h"
#include "support/PackageTesting.h"

namespace
{
typedef cNativeCaller C;
typedef KiSim::tVector tVector;

// Runs the natives on one ship at a time, built in memory and fitted from templates that the
// constructor writes. Tests that need the game connection call Join first; the others work on the
// bare ship.
class ShipNativesTest : public ClientSessionFixture
{
protected:
    // Guns take their bullets from the prototype cache.
    ShipNativesTest()
    {
        KiSim::CreateCache();
        m_templates.WriteTemplate("sims/bullets/pulse", SimTemplate("qcBullet", "speed=1000\nlifetime=2\n"));
        // Ends at "name=" so that each template adds its own name. Both guns fire the same bullet,
        // and the names alone tell a fitted gun (Pulse) from one given by a power-up (Bonus).
        const std::string gun = "projectile_template=ini:/sims/bullets/pulse\nname=";
        m_gun_url = m_templates.WriteTemplate("sims/weapons/pulse", SimTemplate("qcCannon", gun + "Pulse\n"));
        m_bonus_url = m_templates.WriteTemplate("sims/weapons/bonus", SimTemplate("qcCannon", gun + "Bonus\n"));
        m_templates.WriteTemplate("sims/missiles/hornet", SimTemplate("qcMissile", ""));
        m_missile_url = m_templates.WriteTemplate(
            "sims/weapons/hornet_pack",
            SimTemplate("qcMissileMagazine",
                        "name=Hornet\nammo_count=4\nprojectile_template=ini:/sims/missiles/hornet\n"));
        m_powerup_url = m_templates.WriteTemplate("sims/powerups/gun", SimTemplate("qcPowerUp", ""));
    }
    ~ShipNativesTest() override
    {
        // The ship goes while the caches still exist. Left to the member's own destruction, it
        // would outlive them, since members are destroyed after this body.
        m_ship.reset();
        KiSim::DestroyCache();
        KcSubsim::DestroyCache();
    }

    // Each call replaces the ship before it, so references to the old one and pointers to its
    // subsims dangle afterwards. The 30 of 100 hit points leave room to move both up and down.
    qcShip& Ship()
    {
        m_ship = std::make_unique<qcShip>();
        m_ship->SetMaxHitPoints(100);
        m_ship->SetHitPoints(30);
        return *m_ship;
    }
    // Needs a ship from Ship() first, as m_ship is null until then. Returns null, with nothing
    // added, when the template gives no subsim; callers check for that.
    KcSubsim* Fit(const KcString& url)
    {
        KcSubsim* subsim = KcSubsim::Create(url);
        if (subsim) {
            m_ship->AddSubsim(subsim);
        }
        return subsim;
    }
    // The resource property holds the URL of the weapon that the power-up gives, while the
    // template name is that of the power-up itself.
    std::unique_ptr<qcPowerUp> PowerUp(const KcString& resource)
    {
        auto powerup = std::make_unique<qcPowerUp>();
        powerup->SetProperty("resource", KcValue(resource));
        powerup->SetTemplateName(m_powerup_url);
        return powerup;
    }
    // Guns of the name; the links of linked guns take the name too.
    unsigned Named(const char* name)
    {
        unsigned count = 0;
        for (KiSim::tSubsimIterator it = m_ship->Subsims(); !it.IsDone(); it.Next()) {
            // The && binds tighter than the ?:, so a subsim counts only when it is a gun and also
            // has the name.
            count += KObjectCast<qiGun>(it.Current()) && it.Current()->Name() == name ? 1 : 0;
        }
        return count;
    }
    // The gun the pilot's primary entry fires, the first of a link.
    static unsigned PrimaryGun(const qcPlayerPilot& pilot)
    {
        // The pilot's entry may be a link or a single gun. When the cast to a link fails, the
        // entry is already the gun's id, so results compare alike in both cases.
        const qcWeaponLink* link = KObjectCast<qcWeaponLink>(pilot.PrimaryWeapon());
        return link ? link->FirstWeapon()->ID() : pilot.PrimaryWeapon();
    }
    // The ids of a list result; the sims it names are the test's to free.
    std::vector<unsigned> Created(const KcScriptList* list)
    {
        // A null list and an empty one both give no ids. The sims are deleted here, so the ids
        // returned are good for counting but no longer name anything.
        std::vector<unsigned> ids;
        if (list) {
            for (unsigned id : list->List()) {
                ids.push_back(id);
                delete KObjectCast<KiSim>(id);
            }
        }
        return ids;
    }

    GameSession m_session;
    std::unique_ptr<qcShip> m_ship;
    KcString m_gun_url;
    KcString m_bonus_url;
    KcString m_missile_url;
    KcString m_powerup_url;
    cNativeCaller m_natives{"qMultiplay"};
};

TEST_F(ShipNativesTest, HealthAndSpeedChangeByTheirFactors)
{
    // The fraction is of the maximum and is added to the 30 points: 0.5 gives 30 + 50 = 80, 2
    // would give 230 and is held at 100, -1 would give -70 and is held at 0.
    const struct
    {
        float fraction;
        float hit_points;
    } cases[] = {{0.5f, 80}, {2, 100}, {-1, 0}};
    for (const auto& c : cases) {
        // A new ship for each case, so that each starts from 30 again.
        qcShip& ship = Ship();
        m_natives.Call("AddHealth", {C::Id(ship.ID()), C::Float(c.fraction)});
        EXPECT_FLOAT_EQ(ship.HitPoints(), c.hit_points) << c.fraction;
    }
    qcShip& ship = Ship();
    ship.SetMaximumSpeed(tVector(1, 2, 3));
    // Factors of zero and below are ignored rather than stopping or reversing the ship.
    for (float factor : {0.0f, -2.0f}) {
        m_natives.Call("ChangeMaxSpeed", {C::Id(ship.ID()), C::Float(factor)});
    }
    EXPECT_EQ(ship.BaseSpeed(), tVector(1, 2, 3));
    // The factor works on the present speed, so two calls compound: (1, 2, 3) becomes (2, 4, 6)
    // and then (4, 8, 12).
    for (int i = 0; i < 2; ++i) {
        m_natives.Call("ChangeMaxSpeed", {C::Id(ship.ID()), C::Float(2)});
    }
    EXPECT_EQ(ship.BaseSpeed(), tVector(4, 8, 12));
}

TEST_F(ShipNativesTest, AnArcadeGameQuadruplesAccelerationAndThePlayersGunsAreMarked)
{
    Join();
    // The world info has to arrive before the limits are set, since the quadrupling checked below
    // belongs to an arcade game.
    SendWorldInfo();
    ASSERT_TRUE(m_client.ArcadeMode());
    qcShip& ship = Ship();
    ship.SetMaximumAcceleration(tVector(1, 2, 3));
    KcSubsim* first = Fit(m_gun_url);
    KcSubsim* second = Fit(m_gun_url);
    ASSERT_TRUE(first && second);
    // Called before the ship has a pilot: the acceleration already changes, but the guns stay
    // unmarked.
    m_natives.Call("SetShipLimits", {C::Id(ship.ID())});
    EXPECT_EQ(ship.Acceleration(), tVector(4, 8, 12));
    EXPECT_FALSE(first->IsProperty("mp_is_mountpoint1")) << "not the player's ship";
    ship.AttachPilot(qcPlayerPilot::Instance());
    m_natives.Call("SetShipLimits", {C::Id(ship.ID())});
    // The marks follow the order of fitting, and each gun gets its own: the second must not carry
    // the first one's mark as well.
    EXPECT_TRUE(static_cast<bool>(first->Property("mp_is_mountpoint1")));
    EXPECT_TRUE(static_cast<bool>(second->Property("mp_is_mountpoint2")));
    EXPECT_FALSE(second->IsProperty("mp_is_mountpoint1"));
}

TEST_F(ShipNativesTest, GunPowerUpsFillTheMountsAndAThirdIsDroppedForThePreviousPrimary)
{
    Join();
    qcShip& ship = Ship();
    ship.AttachPilot(qcPlayerPilot::Instance());
    Fit(m_gun_url);
    Fit(m_gun_url);
    // Has to follow AttachPilot, because guns are marked on the player's ship alone. These two
    // marked guns are the mounts that the power-ups fill.
    m_natives.Call("SetShipLimits", {C::Id(ship.ID())});
    qcPlayerPilot& pilot = *qcPlayerPilot::Instance();
    pilot.RecacheWeapons();
    // The test keeps ownership, so the same power-up can be passed to each call below.
    const std::unique_ptr<qcPowerUp> powerup = PowerUp(m_bonus_url);
    m_natives.Call("AddPowerupWeapon", {C::Id(ship.ID()), C::Id(powerup->ID())});
    ASSERT_EQ(Named("Bonus"), 1u);
    const KcObject* selected = KObjectCast<KcObject>(PrimaryGun(pilot));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Name(), "Bonus") << "the new gun is selected";
    m_natives.Call("AddPowerupWeapon", {C::Id(ship.ID()), C::Id(powerup->ID())});
    EXPECT_EQ(Named("Bonus"), 2u);
    // Cycling moves the selection by hand, and the result is noted before the third gun comes. If
    // the native left its own choice selected, the comparison after the call would show it.
    pilot.CyclePrimaryWeapon();
    const unsigned primary = PrimaryGun(pilot);
    m_natives.Call("AddPowerupWeapon", {C::Id(ship.ID()), C::Id(powerup->ID())});
    EXPECT_EQ(Named("Bonus"), 2u) << "a third is destroyed";
    EXPECT_EQ(PrimaryGun(pilot), primary) << "the primary before it is selected again";
    // Both bonus guns carry mp_powerup, but mp_powerup_mountpoint is true for just one of them, so
    // the two mounts can be told apart.
    unsigned at_mount1 = 0;
    for (KiSim::tSubsimIterator it = ship.Subsims(); !it.IsDone(); it.Next()) {
        if (KObjectCast<qiGun>(it.Current()) && it.Current()->Name() == "Bonus") {
            EXPECT_TRUE(static_cast<bool>(it.Current()->Property("mp_powerup")));
            at_mount1 += static_cast<bool>(it.Current()->Property("mp_powerup_mountpoint")) ? 1 : 0;
        }
    }
    EXPECT_EQ(at_mount1, 1u);

    // With 1, the native hands back a sim for each weapon it had on record, here two, and forgets
    // the records: the same call again gives nothing.
    const std::vector<unsigned> recreated =
        Created(m_natives.CallForList("RemovePowerupWeapons", {C::Id(ship.ID()), C::Int(1)}));
    EXPECT_EQ(recreated.size(), 2u) << "one sim for each weapon kept";
    EXPECT_TRUE(Created(m_natives.CallForList("RemovePowerupWeapons", {C::Id(ship.ID()), C::Int(1)})).empty())
        << "the records went";
    m_natives.Call("AddPowerupWeapon", {C::Id(ship.ID()), C::Id(powerup->ID())});
    // With 0 no sims are made. The call with 1 after it comes back empty too, so 0 also clears the
    // record of the gun just added.
    EXPECT_TRUE(Created(m_natives.CallForList("RemovePowerupWeapons", {C::Id(ship.ID()), C::Int(0)})).empty());
    EXPECT_TRUE(Created(m_natives.CallForList("RemovePowerupWeapons", {C::Id(ship.ID()), C::Int(1)})).empty());
}

TEST_F(ShipNativesTest, AMissilePowerUpFillsTheMagazineOfItsName)
{
    // The maximum is 10 and a new pack holds 4. The result is the larger of the maximum and the
    // sum: 3 + 4 = 7 is raised to 10, while 8 + 4 = 12 is kept although it is over the maximum.
    const struct
    {
        int ammo;
        int filled;
    } cases[] = {{3, 10}, {8, 12}};
    for (const auto& c : cases) {
        qcShip& ship = Ship();
        KcSubsim* magazine = Fit(m_missile_url);
        ASSERT_NE(magazine, nullptr);
        // The template sets no maximum, so the test gives the magazine one.
        magazine->SetProperty("max_ammo_count", KcValue(10));
        magazine->SetProperty("ammo_count", KcValue(c.ammo));
        // The power-up's weapon has the fitted magazine's name, Hornet, so its ammunition goes
        // there and the number of subsims must not change.
        const unsigned before = ship.SubsimArray().Count();
        const std::unique_ptr<qcPowerUp> powerup = PowerUp(m_missile_url);
        m_natives.Call("AddPowerupWeapon", {C::Id(ship.ID()), C::Id(powerup->ID())});
        EXPECT_EQ(static_cast<int>(magazine->Property("ammo_count")), c.filled) << c.ammo;
        EXPECT_EQ(ship.SubsimArray().Count(), before) << "no weapon is added";
    }
}

TEST_F(ShipNativesTest, AnAIShipIsNetworkedWhetherOrNotItHadAPilot)
{
    qcShip& ship = Ship();
    // The answer tells whether a pilot was added, not whether the call worked: the piloted ship
    // below gives 0 and is networked all the same.
    EXPECT_EQ(m_natives.Call("AddAIShip", {C::Id(ship.ID())}).m_unsigned, 1u);
    EXPECT_NE(ship.GameAIPilot(), nullptr);
    // Destroys the first ship, so its reference must not be used from here on.
    qcShip& piloted = Ship();
    piloted.AttachPilot(new qcAIPilot());
    EXPECT_EQ(m_natives.Call("AddAIShip", {C::Id(piloted.ID())}).m_unsigned, 0u);
    EXPECT_EQ(piloted.NetRole(), KiSim::net_role_server_sim);
    // One flag at a time, so that a failure names the one that is missing.
    for (unsigned flag : {0x10u, 0x40u, 0x100u, 0x400u}) {
        EXPECT_TRUE(piloted.IsSimFlagSet(flag)) << flag;
    }
    // Turning transmission off clears 0x100 and leaves 0x10 as it was.
    m_natives.Call("SetTransmitFlag", {C::Id(piloted.ID()), C::Int(0)});
    EXPECT_FALSE(piloted.IsSimFlagSet(0x100));
    EXPECT_TRUE(piloted.IsSimFlagSet(0x10));
}

TEST_F(ShipNativesTest, ThePlayersShipTakesTheOldOnesPlaceInThePlayerList)
{
    Join();
    // Both ships have to live at once, which Ship() cannot give, as it replaces the one before.
    qcShip first;
    qcShip second;
    EXPECT_EQ(m_natives.Call("SetPlayerShip", {C::Id(first.ID()), m_natives.Text("Ace"), C::Id(0)}).m_unsigned, 1u);
    // The last argument names the ship to be replaced; 0 above meant none. The list must still
    // hold one player, now under the second ship's id, rather than two.
    EXPECT_EQ(
        m_natives.Call("SetPlayerShip", {C::Id(second.ID()), m_natives.Text("Ace"), C::Id(first.ID())}).m_unsigned, 1u);
    ASSERT_EQ(m_client.PlayerList().Count(), 1u);
    EXPECT_EQ(m_client.PlayerID(0), second.ID());
    EXPECT_EQ(second.Name(), "Ace");
    EXPECT_EQ(second.NetRole(), KiSim::net_role_client_owned);
    EXPECT_TRUE(second.IsSimFlagSet(0x10 | 0x100 | 0x400));
    // An id of no ship is refused with 0.
    EXPECT_EQ(m_natives.Call("SetPlayerShip", {C::Id(0), m_natives.Text("Ace"), C::Id(0)}).m_unsigned, 0u);
}

TEST_F(ShipNativesTest, AmmunitionIsAddedWithoutALimitButWithinAnInt)
{
    qcShip& ship = Ship();
    KcSubsim* magazine = Fit(m_missile_url);
    KcSubsim* gun = Fit(m_gun_url);
    ASSERT_TRUE(magazine && gun);
    // The magazine holds 4 from its template, and 4 + 7 = 11 goes past this maximum of 5, so the
    // maximum does not limit what is added.
    magazine->SetProperty("max_ammo_count", KcValue(5));
    m_natives.Call("AddAmmo", {C::Id(ship.ID()), C::Int(7)});
    EXPECT_EQ(static_cast<int>(magazine->Property("ammo_count")), 11);
    EXPECT_FALSE(gun->IsProperty("ammo_count"));
    // 11 plus the largest int would overflow; the count has to stop at that largest value instead
    // of wrapping to a negative one.
    m_natives.Call("AddAmmo", {C::Id(ship.ID()), C::Int(2147483647)});
    EXPECT_EQ(static_cast<int>(magazine->Property("ammo_count")), 2147483647);
}
// On connects every repair system to its ship again, as a fresh fit does;
// off takes each one's rate away and leaves it connected.
TEST_F(ShipNativesTest, AutoRepairReconnectsTheRepairSystemsOrTakesTheirRateAway)
{
    qcShip& ship = Ship();
    const KcString url =
        m_templates.WriteTemplate("sims/systems/repair", SimTemplate("qcAutorepair", "autorepair_rate=2\n"));
    // Two systems, to show that the native reaches each of them and not just the first. A cast
    // that fails gives null, which the loop below catches.
    qcAutorepair* repairs[] = {KObjectCast<qcAutorepair>(Fit(url)), KObjectCast<qcAutorepair>(Fit(url))};
    for (qcAutorepair* repair : repairs) {
        ASSERT_NE(repair, nullptr);
        // Fitting has connected them already, so they are taken off first; otherwise the check
        // after the call would pass without it.
        repair->Disconnect(&ship);
        ASSERT_EQ(repair->Ship(), nullptr);
    }
    m_natives.Call("AutoRepair", {C::Id(ship.ID()), C::Int(1)});
    for (qcAutorepair* repair : repairs) {
        EXPECT_EQ(repair->Ship(), &ship);
        EXPECT_FLOAT_EQ(repair->AutorepairRate(), 2);
    }
    // Off comes second because it sets the rate to 0, and the check for on needs the template's
    // rate of 2.
    m_natives.Call("AutoRepair", {C::Id(ship.ID()), C::Int(0)});
    for (qcAutorepair* repair : repairs) {
        EXPECT_FLOAT_EQ(repair->AutorepairRate(), 0);
        EXPECT_EQ(repair->Ship(), &ship);
    }
    qcShip other;
    m_natives.Call("AutoRepair", {C::Id(other.ID()), C::Int(0)});
    m_natives.Call("AutoRepair", {C::Id(0), C::Int(1)});
    EXPECT_FLOAT_EQ(repairs[0]->AutorepairRate(), 0) << "another ship's and no ship's call change nothing here";
}
}  // namespace
