// The block instruments: the clock, the contact list with its selection and
// scroll mark, the LDA rows and the weapon rows with their counters, drawn
// by a HUD on the recording device.
#include "HUDKitTesting.h"
#include "HUDTesting.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/utils/Value.h"
#include "game/core/CoreTesting.h"
#include "game/hud/HUDBlocks.h"
#include "game/player/PlayerLDA.h"
#include "game/systems/Cannon.h"
#include "game/systems/Magazine.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/WeaponLink.h"

namespace
{
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Sprite numbers the tests look for: the charge icon appears once for each working field or cannon
// row, the pip once for each missile up to six, and the rounds icon once for a slug thrower.
constexpr int sprite_charge = 69;
constexpr int sprite_pip = 78;
constexpr int sprite_rounds = 79;

class HUDBlocksTest : public HUDTest
{
protected:
    // The sim cache lasts as long as the fixture: made after the HUD fixture's own set-up and
    // dropped before that is taken down.
    HUDBlocksTest() { KiSim::CreateCache(); }
    ~HUDBlocksTest() override { KiSim::DestroyCache(); }

    template<class T>
    static T& Block()
    {
        // Searches the HUD's blocks anchor by anchor and returns the first of the class; the kind
        // check is what makes the cast valid. A missing block throws, which ends the test as a
        // failure instead of handing back a null reference. The block belongs to the HUD, so fetch
        // it after RemakeHUD.
        for (unsigned anchor = 0; anchor < qcHUD::anchor_count; ++anchor) {
            for (qiHUDBlockElement* block : HUD().Blocks(anchor)) {
                if (block->IsKindOf(T::StaticClass())) {
                    return *static_cast<T*>(block);
                }
            }
        }
        throw std::runtime_error("no such block");
    }

    std::vector<tPrimitive> Drawn()
    {
        // Clears the record before the frame, so the result holds what one frame drew and nothing
        // from earlier ones.
        m_device->Forget();
        Frame();
        return m_device->Primitives();
    }

    static std::vector<std::string> Texts(const std::vector<tPrimitive>& primitives, int font)
    {
        return KitTexts(primitives, {font});
    }

    // How many lines, told apart by their height, show the text.
    static unsigned LinesSaying(const std::vector<tPrimitive>& primitives, int font, const std::string& text)
    {
        // The set is keyed by the height of each text's first vertex, so the same words drawn
        // twice on one line count once, while three rows reading 0% count three times.
        std::set<float> lines;
        for (const tPrimitive& p : primitives) {
            if (KitText(font, p) == text) {
                lines.insert(p.m_vertices.front().m_y);
            }
        }
        return static_cast<unsigned>(lines.size());
    }

    static std::vector<sDrawnSprite> Sprites(const std::vector<tPrimitive>& primitives, int sprite)
    {
        // One primitive may carry several sprites, so each is unpacked. They stay in drawing
        // order, which the tests rely on when they check the position of the first, second and
        // later icons.
        std::vector<sDrawnSprite> sprites;
        for (const tPrimitive& p : primitives) {
            for (const sDrawnSprite& s : SpritesOf(p)) {
                if (s.m_sprite == sprite) {
                    sprites.push_back(s);
                }
            }
        }
        return sprites;
    }

    // Contacts ahead, named as given, the one at `target` being the target
    // (none when out of range).
    void NamedContacts(const std::vector<std::string>& names, unsigned target)
    {
        std::vector<qcContact> contacts;
        // Stays zero, meaning no target, when the index matches no name; passing 100 for ten names
        // clears the target this way.
        unsigned target_id = 0;
        for (unsigned i = 0; i < names.size(); ++i) {
            // Contacts stand 100 m apart from 1000 m on, so the list reads 1000m, 1100m, 1200m and
            // each row can be told by its range.
            const double z = 1000 + 100.0 * i;
            qiSim* sim = m_world.Add(MakeTarget(), tPosition(0, 0, z));
            sim->SetName(names[i].c_str());
            contacts.push_back(ContactOf(*sim, tVector(0, 0, static_cast<float>(z))));
            target_id = i == target ? sim->ID() : target_id;
        }
        Contacts(contacts, target_id);
    }

    // A new system of the class with the properties given, fitted to the
    // player's ship.
    template<class T>
    T* Fit(std::initializer_list<std::pair<const char*, KcValue>> properties = {})
    {
        // Properties are set before the system joins the ship and connects, so it is complete when
        // the ship first sees it. Call Recache once everything is fitted: the HUD tests depend on
        // the ship's and the pilot's lists knowing the new system.
        T* system = new T();
        for (const auto& property : properties) {
            system->SetProperty(property.first, property.second);
        }
        m_ship->AddSubsim(system);
        system->Connect(m_ship);
        return system;
    }

    void Recache()
    {
        // The ship sorts out its systems first and the pilot then gathers weapons from it; in the
        // other order the pilot would work from the ship's earlier state.
        m_ship->SetupSystems();
        Pilot().RecacheWeapons();
    }

    // A frame in the half of the game second in which warnings show, or not.
    void FrameInBlinkHalf(bool shown)
    {
        // Only the clock moves here; the caller draws afterwards. Warnings show from 500 to 999 ms
        // of each second, so from 300 ms a wait for the shown half takes two tenth-second steps.
        // Returns at once when the half is already right.
        while ((KnTimeWin32::GameTime() % 1000 >= 500) != shown) {
            m_clock.Advance();
        }
    }
};
}  // namespace

// ---- Clock ----

TEST(HUDClockFormat, HundredthsOfGameTimeWithHoursWrappingAfter99)
{
    // Hundredths are cut, not rounded: 3723456 ms ends in .45 and 9 ms reads zero. The 290 catches
    // arithmetic in floating point, where 0.29 * 100 falls just below 29. Hours run modulo 100, so
    // 360000000 ms, exactly 100 hours, starts again at zero. The largest 32-bit count is 1193
    // hours, 2 minutes and 47.295 seconds, and 1193 shows as 93.
    const struct
    {
        unsigned m_milliseconds;
        const char* m_text;
    } cases[] = {{3723456, "01:02:03.45"},   {0, "00:00:00.00"},          {290, "00:00:00.29"},
                 {9, "00:00:00.00"},         {359999999, "99:59:59.99"},  {360000000, "00:00:00.00"},
                 {363723456, "01:02:03.45"}, {4294967295u, "93:02:47.29"}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(qcHUDClock::FormatTime(c.m_milliseconds).CString()), c.m_text) << c.m_milliseconds;
    }
}

TEST_F(HUDBlocksTest, TheClockShowsTheGameTimeRightAlignedInItsBlock)
{
    RemakeHUD({"qcHUDClock"});
    qcHUDClock& clock = Block<qcHUDClock>();
    float width = 0, height = 0;
    K::MeasureText(0, "00:00:00.00", width, height);
    // The text plus 2 pixels on each side, rounded up to a multiple of 16: a text 88 wide needs 92
    // and gets 96. The last check finds the text ending at that 2 pixel margin.
    EXPECT_EQ(clock.Width(), std::ceil((width + 4) / 16) * 16);
    EXPECT_EQ(clock.Anchor(), qiHUDBlockElement::A_TopRight);
    const std::vector<tPrimitive> drawn = Drawn();
    // Read after the frame, so it is the time the frame had to show.
    const std::string now = qcHUDClock::FormatTime(KnTimeWin32::GameTime()).CString();
    const tPrimitive* text = nullptr;
    for (const tPrimitive& p : drawn) {
        // Keeps a pointer into the drawn list, which must outlive it; a later match replaces an
        // earlier one.
        text = KitText(0, p) == now ? &p : text;
    }
    ASSERT_NE(text, nullptr) << now;
    float right = 0;
    for (const auto& v : text->m_vertices) {
        right = std::max(right, v.m_x);
    }
    EXPECT_NEAR(right, clock.Width() - 2, 1);
}

// ---- Contact list ----

TEST(HUDContactListFormat, NamesOf13CharactersOrMoreEndInAMark)
{
    // Twelve characters are what a row has room for, so the thirteenth is the first that calls for
    // the mark.
    EXPECT_EQ(qcHUDContactList::NameMark("ABCDEFGHIJKL"), ' ');
    EXPECT_EQ(qcHUDContactList::NameMark("ABCDEFGHIJKLM"), '>');
    EXPECT_EQ(qcHUDContactList::NameMark(""), ' ');
}

TEST_F(HUDBlocksTest, TheContactListMarksScrollingOnlyBeyondSixEntries)
{
    RemakeHUD({"qcHUDContactList"});
    const qcHUDContactList& list = Block<qcHUDContactList>();
    EXPECT_EQ(list.Height(), 96);
    EXPECT_EQ(list.Width(), std::ceil((30 * K::Font(0).m_cell_width + 16) / 16) * 16);
    // The scroll mark is recognised by its shape, a triangle strip of five vertices. A block that
    // drew another strip of that size would upset the count.
    const auto scroll_marks = [](const std::vector<tPrimitive>& drawn) {
        unsigned n = 0;
        for (const tPrimitive& p : drawn) {
            n += p.m_type == KcGraphicsEngine::PT_TriangleStrip && p.m_vertices.size() == 5 ? 1 : 0;
        }
        return n;
    };
    NamedContacts({"a", "b", "c", "d", "e", "f"}, 0);
    EXPECT_EQ(scroll_marks(Drawn()), 0u) << "six entries fit";
    NamedContacts({"a", "b", "c", "d", "e", "f", "g"}, 0);
    EXPECT_EQ(scroll_marks(Drawn()), 1u) << "seven do not";
}

TEST_F(HUDBlocksTest, RowsCloseWithABlankOrAMarkAndTheTargetsNameRunsInTheTicker)
{
    RemakeHUD({"qcHUDContactList"});
    // Names of exactly 12 and 13 characters stand on either side of the cut. Names are given in
    // small letters and read back in capitals.
    NamedContacts({"target", "abcdefghijkl", "abcdefghijklm"}, 0);
    const std::vector<std::string> texts = Texts(Drawn(), 0);
    EXPECT_TRUE(Has(texts, "      PROBE 1100m ABCDEFGHIJKL ")) << "12 characters end with a blank";
    EXPECT_TRUE(Has(texts, "      PROBE 1200m ABCDEFGHIJKL>")) << "13: the first 12 and the mark";
    // The fourteen blanks at the end are the column gap, the twelve places of the name and the
    // mark; the row keeps its full length so that the ticker can run over the empty part.
    EXPECT_TRUE(Has(texts, "      PROBE 1000m              ")) << "the target's name is left to the ticker";
    EXPECT_EQ(std::string(Block<qcHUDContactList>().NameTicker().Text().CString()), "TARGET");
    EXPECT_TRUE(Has(texts, "TARGET"));
}

TEST_F(HUDBlocksTest, TheWindowFollowsTheTargetAndEmptiesWithoutOne)
{
    RemakeHUD({"qcHUDContactList"});
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    // Index 8 of ten lies beyond the first six rows, so the window has to move to show it.
    NamedContacts(names, 8);
    Frame();
    const qcHUDContactList& list = Block<qcHUDContactList>();
    ASSERT_GE(HUD().TargetRecordIndex(), 0);
    // The index comes from the HUD's own records, not from the order given above, and the window
    // must hold it: first row <= target <= first row + 5.
    const int target = HUD().TargetRecordIndex();
    EXPECT_EQ(list.Selected(), target);
    EXPECT_LE(list.FirstRow(), target);
    EXPECT_GE(list.FirstRow() + 5, target);

    // No name has index 100, so there is no target; the selection goes to -1, the window returns
    // to the top and the ticker is emptied.
    NamedContacts(names, 100);
    Frame();
    EXPECT_EQ(list.Selected(), -1);
    EXPECT_EQ(list.FirstRow(), 0);
    EXPECT_TRUE(list.NameTicker().Text().IsEmpty());
}

TEST_F(HUDBlocksTest, AContactOutsideThePlayersSystemReadsOutOfSystemTargetOrNot)
{
    RemakeHUD({"qcHUDContactList"});
    GameWorld other;
    // With two worlds in being, the player's own is made the active one before the contacts are
    // placed.
    m_world.World().SetAsActiveWorld();
    qiSim* near = m_world.Add(MakeTarget(), tPosition(0, 0, 1000));
    near->SetName("near");
    // Placed at 1100 m so that a row ignoring the difference of worlds would read 1100m, which the
    // check below rules out.
    qiSim* away = other.Add(MakeTarget(), tPosition(0, 0, 1100));
    away->SetName("away");
    const std::vector<qcContact> contacts = {ContactOf(*near, tVector(0, 0, 1000)),
                                             ContactOf(*away, tVector(0, 0, 1100))};
    const std::string out_of_system = K::StatusText(K::S_OutOfSystemRange).CString();
    ASSERT_FALSE(out_of_system.empty());
    const auto row = [](const std::string& range, const std::string& name) {
        char line[64];
        // Lays a row out as the list does: three columns of five, then the name cut and padded to
        // twelve and a closing mark. The mark is fixed as a blank, so this serves names of up to
        // 12 characters.
        std::snprintf(line, sizeof line, "%-5s %-5s %-5s %-12.12s%c", "", "PROBE", range.c_str(), name.c_str(), ' ');
        return std::string(line);
    };

    Contacts(contacts, near->ID());
    std::vector<std::string> texts = Texts(Drawn(), 0);
    EXPECT_TRUE(Has(texts, row(out_of_system, "AWAY"))) << "not the target";
    EXPECT_FALSE(Has(texts, row("1100m", "AWAY")));

    // The same contacts with the far one as the target: its name moves to the ticker, but its
    // range must still read as out of system.
    Contacts(contacts, away->ID());
    texts = Texts(Drawn(), 0);
    ASSERT_EQ(Block<qcHUDContactList>().Selected(), HUD().TargetRecordIndex());
    EXPECT_TRUE(Has(texts, "      PROBE " + out_of_system + std::string(14, ' '))) << "nor the target's range";
    EXPECT_TRUE(Has(texts, row("1000m", "NEAR"))) << "the player's own system";
}

// ---- LDA status ----

TEST_F(HUDBlocksTest, NoFieldTakesNoRoomAndEachFieldARowWithItsChargeAndTracking)
{
    RemakeHUD({"qcHUDShields"});
    qcHUDShields& shields = Block<qcHUDShields>();
    const std::vector<tPrimitive> bare = Drawn();
    EXPECT_EQ(shields.Height(), 0);
    EXPECT_FALSE(Has(Texts(bare, 0), "Shield"));

    // Two equal fields, of which only the first is simulated below. That is when it picks up the
    // vessel, leaving the second with no target, so the word can be pinned to one row.
    qcPlayerLDA* tracking = Fit<qcPlayerLDA>({{"capacity", KcValue(100.0f)}});
    qcPlayerLDA* idle = Fit<qcPlayerLDA>({{"capacity", KcValue(100.0f)}});
    ASSERT_TRUE(tracking && idle);
    Recache();
    qiSim* vessel = m_world.Add(MakeTarget(), tPosition(0, 0, 500));
    Contacts({ContactOf(*vessel, tVector(0, 0, 500), qcContact::CF_Vessel)}, 0);
    tracking->Simulate(0.1f);
    ASSERT_NE(tracking->TrackedTarget(), 0u);
    ASSERT_EQ(idle->TrackedTarget(), 0u);

    const std::vector<tPrimitive> drawn = Drawn();
    EXPECT_EQ(shields.Width(), 112);
    // A header of 16 and 32 for each row: 16 + 2 * 32 = 80. The icons are likewise 32 apart, at 32
    // and 64.
    EXPECT_EQ(shields.Height(), 80) << "two rows";
    EXPECT_EQ(LinesSaying(drawn, 0, "Tracking"), 1u) << "only the tracking field says so";
    const std::vector<sDrawnSprite> icons = Sprites(drawn, sprite_charge);
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0].m_x, 96);
    EXPECT_EQ(icons[0].m_y, 32);
    EXPECT_EQ(icons[1].m_y, 64);
}

// The header fits the block: typed out after its second of waiting, it
// stands whole.
TEST_F(HUDBlocksTest, TheHeaderStandsWholeOnceTyped)
{
    RemakeHUD({"qcHUDShields"});
    ASSERT_TRUE(Fit<qcPlayerLDA>({{"capacity", KcValue(100.0f)}}));
    Recache();
    Frames(40);
    EXPECT_TRUE(Has(Texts(Drawn(), 0), "Shield"));
    EXPECT_EQ(Block<qcHUDShields>().Header().ShownLength(), 6u);
}

TEST_F(HUDBlocksTest, AFieldThatIsNotWorkingBlinksItsState)
{
    RemakeHUD({"qcHUDShields"});
    qcPlayerLDA* lda = Fit<qcPlayerLDA>({{"capacity", KcValue(100.0f)}});
    ASSERT_TRUE(lda);
    Recache();
    // Destroyed comes first in the choice: with the below-zero flag set as well, the field still
    // reads DESTROYED. The other three states share the word OFFLINE and are told apart by flag
    // and icon.
    const struct
    {
        unsigned m_flags;
        int m_sprite;
        const char* m_text;
    } cases[] = {{qiShipSystem::F_Destroyed | qiShipSystem::F_BelowZero, 31, "DESTROYED"},
                 {qiShipSystem::F_BelowZero, 65, "OFFLINE"},
                 {qiShipSystem::F_Underpowered, 63, "OFFLINE"},
                 {qiShipSystem::F_Off, 31, "OFFLINE"}};
    for (const auto& c : cases) {
        // Clears what the last case set, since flags add up and an earlier one could decide the
        // icon.
        lda->Flags().Clear(qiShipSystem::not_working_mask);
        lda->Flags().Set(c.m_flags, true);
        FrameInBlinkHalf(true);
        std::vector<tPrimitive> drawn = Drawn();
        EXPECT_EQ(Sprites(drawn, c.m_sprite).size(), 1u) << c.m_flags;
        EXPECT_TRUE(Has(Texts(drawn, 1), c.m_text)) << c.m_flags;
        // The state takes the place of the charge icon, so a field that is not working must not
        // show both.
        EXPECT_TRUE(Sprites(drawn, sprite_charge).empty());
        FrameInBlinkHalf(false);
        drawn = Drawn();
        EXPECT_TRUE(Sprites(drawn, c.m_sprite).empty()) << "the first half of the second is dark";
    }
}

// ---- Weapons ----

TEST_F(HUDBlocksTest, ALinkOfThreeMakesThreeRowsWithTheirChargeBars)
{
    RemakeHUD({"qcHUDWeapons"});
    qcHUDWeapons& weapons = Block<qcHUDWeapons>();
    Frame();
    EXPECT_EQ(weapons.Height(), 0) << "no weapon";
    // The guns are fitted one by one and joined to the link before the link itself goes on the
    // ship. The pilot then holds the link as the current weapon, and the block opens it into one
    // row for each gun: 16 + 3 * 32 = 112.
    qcWeaponLink* link = new qcWeaponLink();
    for (int i = 0; i < 3; ++i) {
        qcCannon* gun = Fit<qcCannon>();
        ASSERT_TRUE(gun);
        link->AddWeapon(*gun);
    }
    m_ship->AddSubsim(link);
    link->Connect(m_ship);
    Recache();
    ASSERT_EQ(Pilot().CurrentWeapon(), link->ID());
    const std::vector<tPrimitive> drawn = Drawn();
    EXPECT_EQ(weapons.Width(), 112);
    EXPECT_EQ(weapons.Height(), 112);
    EXPECT_EQ(weapons.WeaponCount(), 3u);
    EXPECT_EQ(weapons.CounterKind(), qcHUDWeapons::C_Bar);
    EXPECT_EQ(Sprites(drawn, sprite_charge).size(), 3u);
    EXPECT_EQ(LinesSaying(drawn, 0, "0%"), 3u);
}

TEST_F(HUDBlocksTest, MissilesShowPipsUpToSixAndACountBeyond)
{
    RemakeHUD({"qcHUDWeapons"});
    qcMagazine* magazine = Fit<qcMagazine>();
    ASSERT_TRUE(magazine);
    Recache();
    ASSERT_EQ(Pilot().CurrentWeapon(), magazine->ID());
    // Up to six missiles are shown one pip each. Beyond that a single pip stands beside a number
    // of three digits, so 8 reads x008 and 1234 stops at x999. A null text means that the case
    // checks pips alone.
    const struct
    {
        int m_count;
        unsigned m_pips;
        const char* m_text;
    } cases[] = {{8, 1, "x008"}, {6, 6, nullptr}, {1, 1, nullptr}, {1234, 1, "x999"}};
    for (const auto& c : cases) {
        magazine->SetAmmoCount(c.m_count);
        const std::vector<tPrimitive> drawn = Drawn();
        const std::vector<sDrawnSprite> pips = Sprites(drawn, sprite_pip);
        ASSERT_EQ(pips.size(), c.m_pips) << c.m_count;
        for (unsigned i = 0; i < pips.size(); ++i) {
            // Pips run to the right 12 apart: six of them stand at 11, 23, 35, 47, 59 and 71.
            EXPECT_EQ(pips[i].m_x, 11 + 12 * i);
            EXPECT_EQ(pips[i].m_y, 16 + 5 + 11);
        }
        const std::vector<std::string> texts = Texts(drawn, 2);
        if (c.m_text) {
            EXPECT_TRUE(Has(texts, c.m_text)) << c.m_count;
        }
    }
    magazine->SetAmmoCount(0);
    // The empty magazine's warning blinks, so the clock must be in the shown half before the frame
    // is drawn.
    FrameInBlinkHalf(true);
    std::vector<tPrimitive> drawn = Drawn();
    EXPECT_TRUE(Sprites(drawn, sprite_pip).empty());
    EXPECT_TRUE(Has(Texts(drawn, 2), "NO MISSILES"));
}

TEST_F(HUDBlocksTest, SlugThrowersBelowFiftyRoundsCountPlainlyAndLargerOnesRoll)
{
    RemakeHUD({"qcHUDWeapons"});
    // A capacity of 40 lies below the limit of fifty, so the count is shown as it is: 37 rounds
    // read x0037.
    qcSlugThrower* small = Fit<qcSlugThrower>(
        {{"max_ammo_count", KcValue(40)}, {"ammo_count", KcValue(40)}, {"refire_delay", KcValue(1.0f)}});
    ASSERT_TRUE(small);
    Recache();
    qcHUDWeapons& weapons = Block<qcHUDWeapons>();
    small->SetAmmoCount(37);
    std::vector<tPrimitive> drawn = Drawn();
    EXPECT_EQ(weapons.CounterKind(), qcHUDWeapons::C_Rounds);
    EXPECT_FALSE(weapons.Rolling());
    EXPECT_EQ(Sprites(drawn, sprite_rounds).size(), 1u);
    EXPECT_TRUE(Has(Texts(drawn, 2), "x0037"));

    // Marks the first thrower destroyed so that the pilot's choice falls on the second; the
    // assertion below makes sure it did.
    small->Flags().Set(qiShipSystem::F_Destroyed, true);
    qcSlugThrower* large = Fit<qcSlugThrower>(
        {{"max_ammo_count", KcValue(50)}, {"ammo_count", KcValue(50)}, {"refire_delay", KcValue(1.0f)}});
    ASSERT_TRUE(large);
    Recache();
    ASSERT_EQ(Pilot().CurrentWeapon(), large->ID());
    Frame();
    EXPECT_TRUE(weapons.Rolling());
    // The rolling counter shows five for each round, so 50 rounds read 250. A capacity of exactly
    // 50 already rolls.
    EXPECT_EQ(weapons.ShownCount(), 250);
    large->SetAmmoCount(49);
    Frame();
    // One round is worth 5 on the counter and takes the refire delay of 1 second to roll off: a
    // step of 0.1 s takes away 0.5, leaving 249.5.
    const float step = 5 * GameClock::Step() / 1.0f;
    EXPECT_NEAR(weapons.ShownCount(), 250 - step, 1e-3f) << "one round rolls down at the refire rate";
    // From 249.5 the goal drops to 40 * 5 = 200, far more than one round's 5 away, so the counter
    // goes there at once instead of rolling.
    large->SetAmmoCount(40);
    Frame();
    EXPECT_EQ(weapons.ShownCount(), 200) << "more than a round behind jumps";
    // A hundred more frames with the ammunition unchanged must not carry the counter past its
    // goal.
    Frames(100);
    EXPECT_EQ(weapons.ShownCount(), 200) << "never below five a round";
    EXPECT_TRUE(Has(Texts(Drawn(), 2), "x0200"));
}

TEST_F(HUDBlocksTest, AWeaponLeavingTheShipEmptiesTheBlock)
{
    RemakeHUD({"qcHUDWeapons"});
    qcCannon* gun = Fit<qcCannon>();
    ASSERT_TRUE(gun);
    Recache();
    qcHUDWeapons& weapons = Block<qcHUDWeapons>();
    Frame();
    EXPECT_EQ(weapons.Height(), 48);
    EXPECT_EQ(weapons.WeaponID(), gun->ID());
    // Taken off the ship before it is deleted, so the ship is not left with a dead pointer.
    // Recache is left out on purpose of the check: the pilot's selection still holds the old id,
    // and the block has to find for itself that it leads to no weapon.
    m_ship->RemoveSubsim(gun);
    delete gun;
    Frame();
    EXPECT_EQ(weapons.Height(), 0) << "the selection's id no longer names a weapon";
}
