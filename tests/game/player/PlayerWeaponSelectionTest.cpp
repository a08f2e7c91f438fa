/*
 * Tests how the player's choice of weapon is built from a ship and moved around. A recache gathers
 * the ship's guns, beams and link groups into one list, primary entries ahead of secondary ones,
 * and picks the current entry; the cycling calls then move the current index while each channel
 * remembers its own. Weapons are therefore fitted first, then recached, and the result is read
 * back as weapon ids. Stored entries outlive a recache and decide which one comes back. Weapon
 * linking works on the ship alone and reports through the log.
 */
#include "game/player/PlayerWeaponSelection.h"

#include "engine/utils/Value.h"
#include "game/LogRecord.h"
#include "game/core/Ship.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/Cannon.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/WeaponLink.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Ids = std::vector<unsigned>;

// Weapons are handed to the ship when fitted and not deleted here; the selection is declared after
// the ship, so it is destroyed first.
class PlayerWeaponSelectionTest : public ::testing::Test
{
protected:
    template<class T>
    T* Fit(qiWeapon::eFireChannel channel, qiWeapon::eMode mode = qiWeapon::M_Player)
    {
        T* weapon = new T();
        weapon->SetFireChannel(channel);
        weapon->SetMode(mode);
        m_ship->AddSubsim(weapon);
        return weapon;
    }
    // A link group of one new gun on the channel.
    qcWeaponLink* FitLink(qiWeapon::eFireChannel channel)
    {
        // The gun is a subsim of the ship as well as a member of the link, but is listed through
        // the link alone. The link is given no channel: it is listed under its gun's.
        qcCannon* gun = Fit<qcCannon>(channel);
        qcWeaponLink* link = new qcWeaponLink();
        link->AddWeapon(*gun);
        m_ship->AddSubsim(link);
        return link;
    }
    Ids Listed() const
    {
        Ids ids;
        for (unsigned id : m_selection.Weapons())
            ids.push_back(id);
        return ids;
    }
    void Recache() { m_selection.RecacheWeapons(m_ship.get()); }

    std::unique_ptr<qcShip> m_ship = std::make_unique<qcShip>();
    qcPlayerWeaponSelection m_selection;
};

// Fitted first, the secondary link still comes last. Both indices count in the one list {a, b, c}:
// 1 is b, the last primary entry, and 2 is c, the secondary one behind it.
TEST_F(PlayerWeaponSelectionTest, PrimaryEntriesComeFirstAndTheLastOfThemIsSelected)
{
    qcWeaponLink* c = FitLink(qiWeapon::FC_Secondary);
    qcCannon* a = Fit<qcCannon>(qiWeapon::FC_Primary);
    Fit<qcMissileLauncher>(qiWeapon::FC_Primary);
    Fit<qcCannon>(qiWeapon::FC_Primary, qiWeapon::M_Locked);
    Fit<qcCannon>(qiWeapon::FC_Primary, qiWeapon::M_Automatic);
    m_ship->AddSubsim(new qcWeaponLink());
    qcCannon* b = Fit<qcCannon>(qiWeapon::FC_Primary);
    Recache();
    EXPECT_EQ(Listed(), (Ids{a->ID(), b->ID(), c->ID()})) << "no launcher, locked, automatic, linked or empty link";
    EXPECT_EQ(m_selection.PrimaryIndex(), 1);
    EXPECT_EQ(m_selection.SecondaryIndex(), 2);
    EXPECT_EQ(m_selection.CurrentWeapon(), b->ID());
    EXPECT_EQ(m_selection.CurrentGun(), b);

    m_selection.CycleSecondaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), c->ID());
    EXPECT_EQ(m_selection.CurrentGun(), nullptr) << "a link group is no gun";
}

TEST_F(PlayerWeaponSelectionTest, TheMostRecentlyStoredEntryComesBack)
{
    qcCannon* a = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcCannon* b = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcWeaponLink* c = FitLink(qiWeapon::FC_Secondary);
    Recache();
    struct sCase
    {
        std::vector<qiShipSystem*> m_stored;
        qiShipSystem* m_selected;
    } cases[] = {{{a, b}, b}, {{b, a}, a}, {{c, a, b}, b}, {{a, c}, c}, {{b, c, a, a}, a}};
    // With nothing stored the last primary, b, would come back, so {a, b} alone would prove
    // little; {b, a} and {a, c} show the stored entry winning over that default, even across
    // channels.
    for (const sCase& row : cases) {
        qcPlayerWeaponSelection selection;
        for (qiShipSystem* stored : row.m_stored) {
            selection.RecacheWeapons(m_ship.get());
            // CycleWeapon() goes through both channels and wraps, so this ends for a listed entry;
            // one that is not listed would loop for ever.
            while (selection.CurrentWeapon() != stored->ID())
                selection.CycleWeapon();
            selection.StoreWeapon();
        }
        // A null ship empties the selection but keeps what was stored, which the next recache
        // uses.
        selection.RecacheWeapons(nullptr);
        EXPECT_FALSE(selection.HasSelectedWeapon());
        selection.RecacheWeapons(m_ship.get());
        EXPECT_EQ(selection.CurrentWeapon(), row.m_selected->ID()) << row.m_stored.size();
    }
}

// The list is {a, b, d, c}, with b current and c remembered for the other channel. A channel's
// call steps when the current entry is in that channel, skipping the other's, and otherwise
// returns to what that channel remembers. CycleWeapon() ignores channels: index 2 to 3, then 3 to
// 0.
TEST_F(PlayerWeaponSelectionTest, CyclingStepsWithinAChannelAndComesBackFromTheOther)
{
    qcCannon* a = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcCannon* b = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcCannon* d = Fit<qcCannon>(qiWeapon::FC_Secondary);
    qcWeaponLink* c = FitLink(qiWeapon::FC_Secondary);
    Recache();
    ASSERT_EQ(Listed(), (Ids{a->ID(), b->ID(), d->ID(), c->ID()}));
    ASSERT_EQ(m_selection.CurrentWeapon(), b->ID());

    m_selection.CyclePrimaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), a->ID()) << "B steps to A, past the secondary entries";
    m_selection.CycleSecondaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), c->ID()) << "from A: the remembered secondary entry";
    m_selection.CycleSecondaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), d->ID()) << "C steps to D, past the primary entries";
    m_selection.CyclePrimaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), a->ID()) << "back to the remembered A without stepping";
    m_selection.CycleSecondaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), d->ID()) << "back to the remembered D without stepping";
    m_selection.CycleWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), c->ID());
    m_selection.CycleWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), a->ID()) << "the last entry wraps to the first";
}

TEST_F(PlayerWeaponSelectionTest, AChannelWithoutEntriesLeavesTheSelection)
{
    qcCannon* a = Fit<qcCannon>(qiWeapon::FC_Secondary);
    qcCannon* b = Fit<qcCannon>(qiWeapon::FC_Secondary);
    Recache();
    // -1 marks a channel without entries; asking for its next weapon then leaves b current instead
    // of moving.
    EXPECT_EQ(m_selection.PrimaryIndex(), -1);
    EXPECT_EQ(m_selection.SecondaryIndex(), 1);
    EXPECT_EQ(m_selection.CurrentWeapon(), b->ID());
    m_selection.GetNextWeapon(qiWeapon::FC_Primary, false);
    EXPECT_EQ(m_selection.CurrentWeapon(), b->ID());
    m_selection.CyclePrimaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), b->ID());
    m_selection.CycleSecondaryWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), a->ID());
}

TEST_F(PlayerWeaponSelectionTest, NoWeaponsLeaveEverythingUnselected)
{
    Fit<qcMissileLauncher>(qiWeapon::FC_Primary);
    Recache();
    EXPECT_TRUE(m_selection.Weapons().Count() == 0);
    m_selection.CycleWeapon();
    m_selection.CyclePrimaryWeapon();
    m_selection.CycleSecondaryWeapon();
    m_selection.CycleToBestWeapon();
    m_selection.StoreWeapon();
    EXPECT_EQ(m_selection.CurrentIndex(), -1);
    EXPECT_EQ(m_selection.PrimaryIndex(), -1);
    EXPECT_EQ(m_selection.SecondaryIndex(), -1);
    EXPECT_FALSE(m_selection.HasSelectedWeapon());
    EXPECT_EQ(m_selection.CurrentWeapon(), 0u);
    EXPECT_EQ(m_selection.CurrentGun(), nullptr);
    // The event is an output; a value put in beforehand shows that having no weapon selected
    // leaves it untouched.
    qcLog::eEvent event = qcLog::E_NoCPU;
    EXPECT_FALSE(m_selection.GotSniperWeapon(event));
    EXPECT_EQ(event, qcLog::E_NoCPU);
}

// The beam projector is current as the last primary entry and is passed over for the cannon. With
// no cannon listed, the selection ends on the entry it started from.
TEST_F(PlayerWeaponSelectionTest, TheBestWeaponIsTheNextPrimaryGun)
{
    qcCannon* a = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcBeamProjector* beam = Fit<qcBeamProjector>(qiWeapon::FC_Primary);
    Recache();
    ASSERT_EQ(m_selection.CurrentWeapon(), beam->ID());
    m_selection.CycleToBestWeapon();
    EXPECT_EQ(m_selection.CurrentWeapon(), a->ID());

    qcPlayerWeaponSelection beams_only;
    std::unique_ptr<qcShip> ship = std::make_unique<qcShip>();
    qcBeamProjector* only = new qcBeamProjector();
    only->SetMode(qiWeapon::M_Player);
    ship->AddSubsim(only);
    beams_only.RecacheWeapons(ship.get());
    beams_only.CycleToBestWeapon();
    EXPECT_EQ(beams_only.CurrentWeapon(), only->ID()) << "no gun: back where it began";
}

TEST_F(PlayerWeaponSelectionTest, OnlyAWorkingSniperGunZooms)
{
    qcCannon* plain = Fit<qcCannon>(qiWeapon::FC_Primary);
    qcCannon* sniper = Fit<qcCannon>(qiWeapon::FC_Primary);
    sniper->SetProperty("sniper_zoom", KcValue(true));
    // The group ends up with one plain gun and one sniper gun, both in it before the recache, so
    // the secondary channel has the link as its single entry.
    qcWeaponLink* link = FitLink(qiWeapon::FC_Secondary);
    qcCannon* linked_sniper = Fit<qcCannon>(qiWeapon::FC_Secondary);
    linked_sniper->SetProperty("sniper_zoom", KcValue(true));
    link->AddWeapon(*linked_sniper);
    Recache();
    const qcLog::eEvent untouched = qcLog::E_NoCPU;
    auto zooms = [this](qcLog::eEvent& event) { return m_selection.GotSniperWeapon(event); };

    qcLog::eEvent event = untouched;
    ASSERT_EQ(m_selection.CurrentWeapon(), sniper->ID());
    EXPECT_TRUE(zooms(event));
    EXPECT_EQ(event, untouched);
    sniper->BeginDisrupt();
    EXPECT_FALSE(zooms(event));
    EXPECT_EQ(event, qcLog::E_WeaponDamaged);

    // Reset, so that the refusal of a plain gun is seen to give no reason; the damage event is for
    // a sniper gun that does not work.
    event = untouched;
    m_selection.CyclePrimaryWeapon();
    ASSERT_EQ(m_selection.CurrentWeapon(), plain->ID());
    EXPECT_FALSE(zooms(event));
    EXPECT_EQ(event, untouched);

    m_selection.CycleSecondaryWeapon();
    ASSERT_EQ(m_selection.CurrentWeapon(), link->ID());
    EXPECT_TRUE(zooms(event)) << "a working sniper gun in the group";
    // The group's plain gun still works, which is not enough.
    linked_sniper->BeginDisrupt();
    EXPECT_FALSE(zooms(event));
    EXPECT_EQ(event, qcLog::E_WeaponDamaged);
}

TEST_F(PlayerWeaponSelectionTest, LinkingNeedsTheHardwareAndTellsTheMode)
{
    qcLog::Create();
    LogRecord record;
    // A null ship and a ship without the hardware are refused alike, with one E_NoWeaponLink each.
    qcPlayerWeaponSelection::ToggleWeaponLinking(nullptr);
    qcPlayerWeaponSelection::ToggleWeaponLinking(m_ship.get());
    EXPECT_EQ(m_ship->WeaponLinkingMode(), qcShip::LM_Unlinked);
    m_ship->SetWeaponLinkingHardware(true);
    qcPlayerWeaponSelection::ToggleWeaponLinking(m_ship.get());
    EXPECT_EQ(m_ship->WeaponLinkingMode(), qcShip::LM_Salvo);
    qcPlayerWeaponSelection::ToggleWeaponLinking(m_ship.get());
    EXPECT_EQ(m_ship->WeaponLinkingMode(), qcShip::LM_Unlinked);
    std::vector<unsigned> events;
    for (const qcLog::sEntry& entry : LogRecord::Entries())
        events.push_back(entry.m_event);
    // Going back to LM_Unlinked is told as E_ChainFireMode.
    EXPECT_EQ(events, (std::vector<unsigned>{qcLog::E_NoWeaponLink, qcLog::E_NoWeaponLink, qcLog::E_SalvoFireMode,
                                             qcLog::E_ChainFireMode}));
    qcLog::Destroy();
}
}  // namespace
