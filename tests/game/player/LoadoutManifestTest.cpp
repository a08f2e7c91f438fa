// The loadout's manifest page and the developer's table of the loadout, on a
// loadout filled by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "game/systems/MissileLauncher.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"
#include "support/SupportScript.h"

namespace
{
// Fills a loadout by hand and checks two views of it: the HTML manifest page that
// LoadoutDescription returns and the table that RenderLoadoutDebugInfo draws on the recording
// device. FillWholeLoadout builds the loadout that many tests start from, and its subsim indices,
// such as 7 for the ring or 9 for the launcher, appear in them as plain numbers. Refitting makes
// subsims with new ids, so WithIds puts the current ids into expected text and WithoutIds takes
// them out of pages. Section cuts one part out of a page for closer checks.
typedef KcRecordingGraphicsDevice::sPrimitive tPrimitive;

// Lets a test set the loadout's parts directly. The Fit below takes a whole list; without the
// using line it would hide the inherited Fit for a single mount, which the tests also call.
class ManifestProbe : public LoadoutProbe
{
public:
    using LoadoutProbe::Fit;
    using qcLoadout::AddMissileDescription;
    using qcLoadout::m_cargo_space_warning;

    // The templates go on mount indices 0, 1 ... with their nulls; the fitted
    // subsims follow.
    void Fit(const std::vector<std::pair<const char*, const char*>>& systems)
    {
        for (unsigned i = 0; i < systems.size(); ++i) {
            m_loadout_template.SetValue("Subsims", "template", i, systems[i].first);
            m_loadout_template.SetValue("Subsims", "null", i, systems[i].second);
        }
        CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
        // Reports a template that could not be made here, by name, where later checks would fail
        // far from the cause.
        for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
            EXPECT_NE(m_fitted_subsims[i], nullptr) << systems[i].first;
        }
    }
    // Replaces the launcher's magazine list. The outer array is first grown with empty lists up to
    // the launcher's index, so feeding 9 also creates lists for those below it that lack one.
    void Feed(unsigned launcher, std::initializer_list<int> magazines)
    {
        while (m_launcher_magazines.Count() <= launcher) {
            m_launcher_magazines.Add(KcList<int>());
        }
        m_launcher_magazines[launcher].RemoveAll();
        for (int magazine : magazines) {
            m_launcher_magazines[launcher].AddTail(magazine);
        }
    }
    unsigned Id(unsigned i) const { return m_fitted_subsims[i]->ID(); }
};

// The ship type's mounts, by index of the loadout below.
const char* const keelpod = "[Class]\nname=qcShip\n[Subsims]\n"
                            "template[0]=ini:/m/heatsink\ntemplate[1]=ini:/m/drive\ntemplate[2]=ini:/m/lds\n"
                            "template[3]=ini:/m/sensors\ntemplate[4]=ini:/m/cpu\ntemplate[5]=ini:/m/lda\n"
                            "template[6]=ini:/m/shield\ntemplate[7]=ini:/m/gun\ntemplate[8]=ini:/m/countermeasures\n"
                            "template[9]=ini:/m/launcher\n";

// Rounds that the tests count: a seeker magazine holds 4, a rocket magazine 6 and a flare magazine
// 10, and deep_magazine adds 2 to the one it upgrades. The m/ entries are mounts; a mount's own
// template put in a loadout place stands for nothing fitted there.
const struct
{
    const char* m_name;
    const char* m_text;
} templates[] = {
    {"m/heatsink", "[Class]\nname=qcMountPoint\n[Properties]\ntype=1\n"},
    {"m/drive", "[Class]\nname=qcMountPoint\n[Properties]\ntype=256\n"},
    {"m/lds", "[Class]\nname=qcMountPoint\n[Properties]\ntype=64\n"},
    {"m/sensors", "[Class]\nname=qcMountPoint\n[Properties]\ntype=32\n"},
    {"m/cpu", "[Class]\nname=qcMountPoint\n[Properties]\ntype=32768\n"},
    {"m/lda", "[Class]\nname=qcMountPoint\n[Properties]\ntype=128\n"},
    {"m/shield", "[Class]\nname=qcMountPoint\n[Properties]\ntype=2048\n"},
    {"m/gun", "[Class]\nname=qcMountPoint\n[Properties]\ntype=4096\nhardpoint=1\n"},
    {"m/countermeasures", "[Class]\nname=qcMountPoint\n[Properties]\ntype=4096\nhardpoint=32\n"},
    {"m/launcher", "[Class]\nname=qcMountPoint\n[Properties]\ntype=4096\nhardpoint=51\n"},
    {"m/spare", "[Class]\nname=qcMountPoint\n[Properties]\ntype=2\n"},
    {"t/heat_sink", "[Class]\nname=qcHeatSink\n[Properties]\nname=sys_heat_sink\n"},
    {"t/drive", "[Class]\nname=qcDrive\n[Properties]\nname=sys_drive\n"},
    {"t/lds", "[Class]\nname=qcLDSDrive\n[Properties]\nname=sys_lds\n"},
    {"t/sensor", "[Class]\nname=qcSensor\n[Properties]\nname=sys_sensor\n"},
    {"t/cpu", "[Class]\nname=qcCPU\n[Properties]\nname=sys_cpu\n"},
    {"t/lda", "[Class]\nname=qcPlayerLDA\n[Properties]\nname=sys_lda\n"},
    {"t/shield", "[Class]\nname=qcAggressorShield\n[Properties]\nname=sys_shield\n"},
    {"subsims/systems/player/assault_cannon_ring",
     "[Class]\nname=qcCannon\n[Properties]\nname=sys_ring\nprojectile_template=ini:/t/bullet\n"},
    {"t/flare_launcher", "[Class]\nname=qcMissileLauncher\n[Properties]\nname=sys_flare_launcher\n"},
    {"t/launcher", "[Class]\nname=qcMissileLauncher\n[Properties]\nname=sys_launcher\n"},
    {"t/seeker", "[Class]\nname=qcMissileMagazine\n[Properties]\nname=mag_seeker\nmax_ammo_count=4\n"
                 "projectile_template=ini:/t/missile\n"},
    {"t/flares", "[Class]\nname=qcCounterMeasureMagazine\n[Properties]\nname=mag_flares\nmax_ammo_count=10\n"
                 "projectile_template=ini:/t/flare\n"},
    {"t/rockets", "[Class]\nname=qcMissileMagazine\n[Properties]\nname=mag_rockets\nmax_ammo_count=6\n"
                  "projectile_template=ini:/t/missile\n"},
    {"t/beam", "[Class]\nname=qcBeamProjector\n[Properties]\nname=sys_beam\nbeam_template=ini:/t/ray\n"},
    {"t/cannon", "[Class]\nname=qcCannon\n[Properties]\nname=sys_cannon\nprojectile_template=ini:/t/bullet\n"},
    {"t/cooler", "[Class]\nname=qcHeatSink\n[Properties]\nname=upg_cooler\n"},
    {"t/deep_magazine", "[Class]\nname=qcMagazine\n[Properties]\nmax_ammo_count=+2\n"},
    {"t/bullet", "[Class]\nname=qcBullet\n[Properties]\nspeed=1000\nlifetime=2\n"},
    {"t/missile", "[Class]\nname=qcSimTrackingMissile\n"},
    {"t/flare", "[Class]\nname=qcCounterMeasure\n"},
    {"t/ray", "[Class]\nname=qcBeam\n"},
    {"subsims/systems/player/subsystems/internal_magasine",
     "[Class]\nname=qcCannon\n[Properties]\nname=upg_internal\n"},
    {"t/zoom", "[Class]\nname=qcProgram\n[Properties]\nname=prog_zoom\nprogram_id=8192\n"},
    {"t/pursuit", "[Class]\nname=qcProgram\n[Properties]\nname=prog_pursuit\nprogram_id=4\n"},
    {"t/hull", "[Class]\nname=qcPlainShipSystem\n[Properties]\nname=upg_hull\n"},
};

// The key comes first, then a text and sometimes a second one. Magazines on the page (Seeker
// Magazine), the descriptions of InfoFromINI (Reinforced hull) and the table's mounts (Drive
// mount) use the second, while an upgrade on a system is shown by its first (Internal magazine).
// Swapping the columns would therefore change different outputs.
const char* const manifest_texts =
    "customise_propulsion,Propulsion\ncustomise_offensive,Offensive\n"
    "customise_defensive,Defensive\ncustomise_general,General\n"
    "customise_shipupgrades,Ship upgrades\ncustomise_turretfighter,Turret fighters\n"
    "manifest_ship_cargo,Cargo\nmanifest_no_missiles_warning,No missiles\n"
    "cargo_remotefighter,Remote fighter\ncargo_turretfighter,Turret fighter\n"
    "cargo_ore,Heavy ore\nmountpoint_internal_countermeasure_mount,Flares,Internal flares\n"
    "mountpoint_heatsink,Heat sink,Heat sink mount\nmountpoint_drive,Drive,Drive mount\n"
    "ship_type_command_section,Command section\n"
    "sys_heat_sink,Heat sink\nsys_drive,Drive\nsys_lds,LDS drive\nsys_sensor,Sensor\n"
    "sys_cpu,Computer\nsys_lda,Deflector\nsys_shield,Aggressor shield\n"
    "sys_ring,Assault ring\nsys_flare_launcher,Flare launcher\nsys_launcher,Launcher\n"
    "sys_beam,Beam\nsys_cannon,Fighter cannon\n"
    "mag_seeker,Seekers,Seeker Magazine\nmag_flares,Flares,Flare Pack\n"
    "mag_rockets,Rockets,Rocket Pod\n"
    "upg_cooler,Cooler,Cooling fins\nupg_deep,Deep magazine,Deeper\n"
    "upg_internal,Internal magazine,Magazine inside\n"
    "prog_zoom,Zoom\nprog_pursuit,Pursuit\nupg_hull,Hull,Reinforced hull\n";

constexpr int ore = 20;

// Templates, texts and a debug font of the tests' own, and an inventory
// that names the cargo types the page shows.
class LoadoutManifestTest : public ::testing::Test
{
protected:
    // Guns find their rounds among the sim prototypes, as in the game.
    LoadoutManifestTest()
    {
        KiSim::CreateCache();
        m_templates.WriteTemplate("sims/ships/player/keelpod", keelpod);
        for (const auto& t : templates) {
            m_templates.WriteTemplate(t.m_name, t.m_text);
        }
        // Written and added before the inventory is created, which reads its texts when made.
        m_templates.Write("text/manifest_test.csv", manifest_texts);
        std::filesystem::create_directories(m_templates.Folder().Path() / "fonts");
        // The debug table is drawn with this font file, so a test font takes its place, whose
        // letters KDecodeText can read back.
        EXPECT_TRUE(KMakeTestFont()->WriteToFile(m_templates.Folder().Path("fonts/ocrb_8pt.frf").c_str()));
        KcLocalisedText::Instance().Add("csv:/text/manifest_test");
        qcInventory* inventory = qcInventory::Create();
        inventory->AddCargoType(*new qcCargo(ore, "cargo_ore", true, 1, false, 0, true, 1, "", "", false));
        inventory->AddCargoType(*new qcCargo(qcLoadout::turret_fighter_cargo, "cargo_turretfighter", true, 1, false, 0,
                                             true, 1, "", "", false));
    }
    ~LoadoutManifestTest() override
    {
        // The inventory, the texts and the sim cache are shared by the whole process, so whatever
        // stayed behind would reach the next test.
        qcInventory::Destroy();
        KcLocalisedText::Instance().Remove("csv:/text/manifest_test");
        KPurgeTestResources();
        KiSim::DestroyCache();
    }

    // Every section but the ship's own.
    static void FillWholeLoadout(ManifestProbe& loadout)
    {
        // The position in this list is the subsim's index. The ship type has mounts for 0 to 9
        // only; the magazines, the beam, the second launcher and the spare from 10 on lie past
        // them. Place 17 holds a bare mount, which the page leaves out but the table lists.
        loadout.Fit({{"ini:/t/heat_sink", ""},
                     {"ini:/t/drive", ""},
                     {"ini:/t/lds", ""},
                     {"ini:/t/sensor", ""},
                     {"ini:/t/cpu", ""},
                     {"ini:/t/lda", ""},
                     {"ini:/t/shield", ""},
                     {"ini:/subsims/systems/player/assault_cannon_ring", "ring_null"},
                     {"ini:/t/flare_launcher", ""},
                     {"ini:/t/launcher", ""},
                     {"ini:/t/seeker", ""},
                     {"ini:/t/seeker", ""},
                     {"ini:/t/seeker", ""},
                     {"ini:/t/flares", ""},
                     {"ini:/t/rockets", ""},
                     {"ini:/t/beam", ""},
                     {"ini:/t/launcher", ""},
                     {"ini:/m/spare", ""}});
        loadout.AddUpgrade(0, "ini:/t/cooler");
        loadout.AddUpgrade(7, "ini:/t/cooler");
        loadout.AddUpgrade(7, "ini:/subsims/systems/player/subsystems/internal_magasine");
        // Index 14 is the rocket magazine: 6 rounds plus 2 make the 8 expected on the page.
        loadout.AddUpgrade(14, "ini:/t/deep_magazine");
        loadout.Feed(8, {13});
        // Rockets (14) stand between the seekers (10, 11, 12), so that a count by name can be told
        // from a count of neighbours. The launcher on 16 is left unfed.
        loadout.Feed(9, {10, 14, 11, 12});
        loadout.m_programs.AddTail("ini:/t/zoom");
        loadout.m_programs.AddTail("ini:/t/pursuit");
        loadout.m_remote_fighter_mounted = true;
        // Only the second fighter is present. The page numbers fighters by index and calls it
        // turret_fighter_1, while the table counts from one and calls it Fighter 2.
        loadout.m_turret_fighter_present[1] = true;
        KcINIFile& fighter = loadout.m_turret_fighter_templates[1];
        fighter.SetValue("Subsims", "template", 0u, "ini:/t/cannon");
        // The other places are filled with a bare mount first, so just the cannon on 0 and the two
        // seekers on 9 and 10 show up.
        for (unsigned i = 1; i < qcLoadout::m_turret_fighter_num_subsims; ++i) {
            fighter.SetValue("Subsims", "template", i, "ini:/m/spare");
        }
        fighter.SetValue("Subsims", "template", 9u, "ini:/t/seeker");
        fighter.SetValue("Subsims", "template", 10u, "ini:/t/seeker");
        loadout.m_loadout_template.SetValue("Modifiers", "template", 0u, "ini:/t/hull");
        loadout.SetCargo(ore);
    }

    // The text of a section's lines, between its heading and its closing
    // breaks; empty when the page has no such section.
    static std::string Section(const std::string& page, const std::string& anchor)
    {
        const std::string heading = "<A tarn_key=" + anchor + ">";
        const size_t at = page.find(heading);
        if (at == std::string::npos) {
            return "";
        }
        const size_t begin = page.find("<HR>\n", at) + 5;
        // The next section's heading opens with a FONT face tag; warnings use FONT color and so do
        // not end the section. The last section runs to the closing HTML tag instead. Taking 10
        // off leaves out the two closing breaks, five characters each with their line ends, and
        // the expectation confirms that they were there.
        const size_t next = page.find("<FONT face=", begin);
        const size_t end = (next == std::string::npos ? page.find("</HTML>", begin) : next) - 10;
        EXPECT_EQ(page.substr(end, 10), "<BR>\n<BR>\n");
        return page.substr(begin, end - begin);
    }

    KcTemplateFolder m_templates;
};

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the line ends as they are stored, since the page is compared character by
    // character. A file that cannot be opened gives an empty string, which then shows up as a
    // failed comparison.
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The golden page names each fitted subsim's id as {index}.
std::string WithIds(std::string page, const ManifestProbe& loadout)
{
    // The braces keep {1} from matching inside {10}. An id has no braces, so each replacement
    // removes a mark and the inner search comes to an end, however often the mark occurs.
    for (unsigned i = 0; i < loadout.m_fitted_subsims.Count(); ++i) {
        const std::string mark = "{" + std::to_string(i) + "}";
        for (size_t at = page.find(mark); at != std::string::npos; at = page.find(mark)) {
            page.replace(at, mark.size(), std::to_string(loadout.Id(i)));
        }
    }
    return page;
}

// The page with every anchor's leading id taken out.
std::string WithoutIds(std::string page)
{
    const std::string key = "tarn_key=";
    // Digits are cut only where they directly follow the key: tarn_key=31_Seeker_Magazine becomes
    // tarn_key=_Seeker_Magazine, while tarn_key=program_4 stays as it is. A plain subsim's anchor
    // ends up empty.
    for (size_t at = page.find(key); at != std::string::npos; at = page.find(key, at + 1)) {
        const size_t digits = at + key.size();
        page.erase(digits, page.find_first_not_of("0123456789", digits) - digits);
    }
    return page;
}

TEST_F(LoadoutManifestTest, TheWholeLoadoutGivesTheGoldenPageWhoseAnchorsAPythonReaderListsInOrder)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    const std::string page = loadout.LoadoutDescription().CString();
    // The golden file holds marks, which are filled with this run's ids before comparing; a
    // deliberate change of the page needs the file changed too.
    EXPECT_EQ(page, WithIds(ReadFile(TARN_PLAYER_TEST_DIR "/loadout_manifest.html"), loadout));

    m_templates.Folder().Write("page.html", page);
    // The order is that of the sections, not of the indices: the shield on 6 and the ring on 7
    // come under offensive, before the deflector on 5 under defensive. Three seeker magazines
    // share one anchor, and the bare mount on 17 and the absent fighter 0 have none.
    std::vector<std::string> expected = {"propulsion",
                                         "{0}",
                                         "{0}_ini:/t/cooler",
                                         "{1}",
                                         "{2}",
                                         "offensive",
                                         "{6}",
                                         "{7}",
                                         "{7}_ini:/t/cooler",
                                         "{7}_ini:/subsims/systems/player/subsystems/internal_magasine",
                                         "{8}",
                                         "{8}_Flare_Pack",
                                         "{9}",
                                         "{9}_Seeker_Magazine",
                                         "{9}_Rocket_Pod",
                                         "{15}",
                                         "{16}",
                                         "remote_fighter",
                                         "defensive",
                                         "{5}",
                                         "general",
                                         "{3}",
                                         "{4}",
                                         "program_8192",
                                         "program_4",
                                         "upgrades",
                                         "ini:/t/hull",
                                         "tfighter",
                                         "turret_fighter_1",
                                         "turret_fighter_1_gun",
                                         "turret_fighter_1_Seeker_Magazine",
                                         "cargo"};
    std::string listed;
    for (const std::string& anchor : expected) {
        listed += WithIds(anchor, loadout) + "\n";
    }
    EXPECT_EQ(RunSupportScript("manifest_anchors.py", "'" + m_templates.Folder().Path("page.html") + "'"), listed);
}

// Where the game caches subsim prototypes the page reads them; an upgraded
// or overridden magazine is still made afresh with what changes it.
TEST_F(LoadoutManifestTest, CachedPrototypesGiveTheSamePageAndChangedMagazinesTheirOwnCapacity)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    const std::string uncached = loadout.LoadoutDescription().CString();
    // Scoped, and declared after the loadout, so the cache is gone before the loadout is
    // destroyed, however the test ends.
    struct sCache
    {
        sCache() { KcSubsim::CreateCache(); }
        ~sCache() { KcSubsim::DestroyCache(); }
    } cache;
    EXPECT_EQ(std::string(loadout.LoadoutDescription().CString()), uncached);

    // Overrides one seeker magazine of three: 9 + 4 + 4 gives 17. The rockets keep 6 + 2 = 8 from
    // their upgrade.
    loadout.m_property_overrides[10].AddTail(ManifestProbe::sPropertyOverride{"max_ammo_count", KcValue(9)});
    KcString out;
    loadout.AddMissileDescription(*KObjectCast<qcMissileLauncher>(loadout.m_fitted_subsims[9]), 9, out);
    EXPECT_EQ(std::string(out), WithIds("<LI><A tarn_key={9}_Seeker_Magazine>17 x Seeker Magazine</A><BR>\n"
                                        "<LI><A tarn_key={9}_Rocket_Pod>8 x Rocket Pod</A><BR>\n",
                                        loadout));
}

TEST_F(LoadoutManifestTest, AnEmptyLoadoutGivesTheBarePage)
{
    ManifestProbe loadout;
    // With no fitted subsims at all there are no warnings either; those need a mount's own
    // template in the place.
    EXPECT_EQ(std::string(loadout.LoadoutDescription()), "<HTML>\n<BODY>\n</HTML>\n</BODY>\n");
    // A fighter slot that is not present shows nothing of its template.
    loadout.m_turret_fighter_templates[0].SetValue("Subsims", "template", 0u, "ini:/t/cannon");
    EXPECT_EQ(std::string(loadout.LoadoutDescription()), "<HTML>\n<BODY>\n</HTML>\n</BODY>\n");
}

TEST_F(LoadoutManifestTest, EmptyVitalMountsHeadTheirSectionsAndChangeNoOtherLine)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    // Refitting makes every subsim afresh: the pages are compared without ids.
    const std::string whole = WithoutIds(loadout.LoadoutDescription().CString());
    // Putting the mount's own template in the place empties it: 1 is the drive's and 3 the
    // sensors'.
    loadout.Fit(1, "ini:/m/drive");
    loadout.Fit(3, "ini:/m/sensors");
    const std::string missing = WithoutIds(loadout.LoadoutDescription().CString());

    // The expected section is derived from the whole page: the drive's line is taken out from
    // wherever it stands, and the warning goes to the very top, above the heat sink, not to the
    // place the drive had.
    std::string propulsion = Section(whole, "propulsion");
    const std::string drive = "<A tarn_key=>Drive</A><BR>\n";
    ASSERT_NE(propulsion.find(drive), std::string::npos);
    propulsion.replace(propulsion.find(drive), drive.size(), "");
    EXPECT_EQ(Section(missing, "propulsion"), "<FONT color=#FF0000>No drive</FONT><BR>\n" + propulsion);
    std::string general = Section(whole, "general");
    const std::string sensor = "<A tarn_key=>Sensor</A><BR>\n";
    // The sensor leads this section, so its line must be at 0; the replacement below cuts from
    // there and would otherwise remove other text.
    ASSERT_EQ(general.find(sensor), 0u);
    general.replace(0, sensor.size(), "");
    EXPECT_EQ(Section(missing, "general"), "<FONT color=#FF0000>No passive sensors</FONT><BR>\n" + general);
    for (const char* unchanged : {"offensive", "defensive", "upgrades", "tfighter", "cargo"}) {
        EXPECT_EQ(Section(missing, unchanged), Section(whole, unchanged)) << unchanged;
    }

    // Each empty vital mount warns, the latest on top; other mounts do not.
    loadout.Fit(0, "ini:/m/heatsink");
    loadout.Fit(2, "ini:/m/lds");
    // An empty computer mount brings no warning, yet the programs disappear with the computer,
    // which leaves the general section with the sensor line alone.
    loadout.Fit(4, "ini:/m/cpu");
    EXPECT_EQ(Section(loadout.LoadoutDescription().CString(), "propulsion"),
              "<FONT color=#FF0000>No LDS drive</FONT><BR>\n<FONT color=#FF0000>No drive</FONT><BR>\n"
              "<FONT color=#FF0000>No heatsink</FONT><BR>\n");
    EXPECT_EQ(Section(loadout.LoadoutDescription().CString(), "general"),
              "<FONT color=#FF0000>No passive sensors</FONT><BR>\n");
}

TEST_F(LoadoutManifestTest, MagazinesAreCountedByNameAndAnythingElseInTheListEndsIt)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    // Three seeker magazines of 4 rounds give 12; one rocket magazine of 6 with its upgrade gives
    // 8.
    const std::string seekers = "<LI><A tarn_key={9}_Seeker_Magazine>12 x Seeker Magazine</A><BR>\n";
    const std::string rockets = "<LI><A tarn_key={9}_Rocket_Pod>8 x Rocket Pod</A><BR>\n";
    const std::string none = "<LI>No missiles<BR>\n";
    // Indices outside the fitted subsims, 99 and -1, are passed over and counting goes on, so 10,
    // 11 and 12 still make 12. Index 1 is a drive: meeting it gives up the whole result, and even
    // the seekers before it are not shown.
    const struct
    {
        std::vector<int> m_magazines;
        // False leaves the launcher without a list at all, as opposed to an empty one; both mean
        // no missiles.
        bool m_listed;
        std::string m_lines;
    } cases[] = {
        {{10, 11, 12}, true, seekers},
        {{10, 14, 11, 12}, true, seekers + rockets},
        {{14}, true, rockets},
        {{}, true, none},
        {{}, false, none},
        {{10, 99, -1, 11, 12}, true, seekers},
        {{10, 1, 11}, true, none},
        {{99}, true, none},
    };
    for (const auto& c : cases) {
        loadout.m_launcher_magazines.Clear(true);
        if (c.m_listed) {
            loadout.Feed(9, {});
            for (int magazine : c.m_magazines) {
                loadout.m_launcher_magazines[9].AddTail(magazine);
            }
        }
        KcString out;
        loadout.AddMissileDescription(*KObjectCast<qcMissileLauncher>(loadout.m_fitted_subsims[9]), 9, out);
        EXPECT_EQ(std::string(out), WithIds(c.m_lines, loadout)) << testing::PrintToString(c.m_magazines);
    }
}

TEST_F(LoadoutManifestTest, CargoSpaceLinesAreRedOnlyWhileTheWarningIsOn)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    const std::string calm = loadout.LoadoutDescription().CString();
    // Nothing vital is missing in this loadout, so the page has no red from another cause to
    // confuse the comparison.
    EXPECT_EQ(calm.find("#FF0000"), std::string::npos);
    loadout.m_cargo_space_warning = true;
    const std::string warned = loadout.LoadoutDescription().CString();
    const std::string ring = std::to_string(loadout.Id(7));
    // The ring and internal_magasine are the two templates here for which INIRequiresCargoSpace is
    // true; the cooler on the same ring stays plain.
    const std::string red_ring = "<FONT color=#FF0000><A tarn_key=" + ring + ">Assault ring</A></FONT><BR>\n";
    const std::string red_upgrade = "<FONT color=#FF0000><LI><A tarn_key=" + ring +
                                    "_ini:/subsims/systems/player/subsystems/internal_magasine>Internal "
                                    "magazine</A></FONT><BR>\n";
    EXPECT_NE(warned.find(red_ring), std::string::npos);
    EXPECT_NE(warned.find(red_upgrade), std::string::npos);
    std::string unwrapped = warned;
    for (size_t at = unwrapped.find("<FONT color=#FF0000>"); at != std::string::npos;
         at = unwrapped.find("<FONT color=#FF0000>")) {
        // The opening tag is 20 characters long and the closing one 7. Once the opening tag is
        // erased, the next closing tag after its position is the one that belonged to it.
        unwrapped.erase(at, 20);
        unwrapped.erase(unwrapped.find("</FONT>", at), 7);
    }
    EXPECT_EQ(unwrapped, calm) << "exactly the two lines are wrapped";
    loadout.m_cargo_space_warning = false;
    EXPECT_EQ(std::string(loadout.LoadoutDescription()), calm);
}

TEST_F(LoadoutManifestTest, TheRemoteFighterEndsTheOffensiveSection)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    const std::string line = "<A tarn_key=remote_fighter>Remote fighter</A><BR>\n";
    const std::string offensive = Section(loadout.LoadoutDescription().CString(), "offensive");
    // Keeps the subtraction below from wrapping round when the section is missing or too short.
    ASSERT_GE(offensive.size(), line.size());
    EXPECT_EQ(offensive.substr(offensive.size() - line.size()), line);
    loadout.m_remote_fighter_mounted = false;
    EXPECT_EQ(std::string(loadout.LoadoutDescription()).find("remote_fighter"), std::string::npos);

    // Alone it makes the section.
    ManifestProbe bare;
    bare.m_remote_fighter_mounted = true;
    EXPECT_EQ(Section(bare.LoadoutDescription().CString(), "offensive"), line);
}

TEST_F(LoadoutManifestTest, AnchorsReplaceBlanksTheVisibleTextKeepsThem)
{
    // Each blank turns into one underscore, so two in a row give two, and a tab is left alone.
    // Missile tags look up the key and use its second text; an unknown key adds nothing, which
    // leaves 7 and the underscore.
    const struct
    {
        KcString m_tag;
        const char* m_expected;
    } cases[] = {{qcLoadout::MakeUpgradeTag(12, "ini:/a b/c  d"), "12_ini:/a_b/c__d"},
                 {qcLoadout::MakeMissileTag(7, "mag_seeker"), "7_Seeker_Magazine"},
                 {qcLoadout::MakeMissileTag(7, "no_such_key"), "7_"},
                 {qcLoadout::MakeProgramTag(-3), "program_-3"},
                 {qcLoadout::MakeFighterMissileTag(1, "mag_flares"), "turret_fighter_1_Flare_Pack"},
                 {qcLoadout::RemoveSpaces(" a\tb "), "_a\tb_"},
                 {qcLoadout::RemoveSpaces(""), ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::string(c.m_tag), c.m_expected);
    }
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    const std::string page = loadout.LoadoutDescription().CString();
    EXPECT_NE(page.find("_Flare_Pack>10 x Flare Pack</A>"), std::string::npos);
}

TEST_F(LoadoutManifestTest, TemplateInfoIsCachedAndOnlyTheThreeCargoSpaceTemplatesNeedRoom)
{
    ManifestProbe loadout;
    const qcLoadout::sCacheInfo hull = loadout.InfoFromINI("ini:/t/hull");
    EXPECT_EQ(std::string(hull.m_description), "<LI>Reinforced hull<BR>\n");
    EXPECT_EQ(hull.m_class_id, KcRegistry::Instance().IDFromName("qcPlainShipSystem"));
    // A missing template gives class id 0, so the equality above would prove little if the
    // registry gave 0 as well.
    EXPECT_NE(hull.m_class_id, 0u);
    // The file now names another class and text, yet the answers stay those of the first reading:
    // a template changed after it was read is not seen.
    m_templates.WriteTemplate("t/hull", "[Class]\nname=qcCannon\n[Properties]\nname=upg_cooler\n");
    EXPECT_EQ(std::string(loadout.InfoFromINI("ini:/t/hull").m_description), "<LI>Reinforced hull<BR>\n");
    EXPECT_EQ(loadout.InfoFromINI("ini:/t/hull").m_class_id, hull.m_class_id);
    const qcLoadout::sCacheInfo missing = loadout.InfoFromINI("ini:/t/nowhere");
    EXPECT_EQ(std::string(missing.m_description), "<LI><BR>\n");
    EXPECT_EQ(missing.m_class_id, 0u);
    m_templates.WriteTemplate("t/classless", "[Properties]\nname=upg_deep\n");
    EXPECT_EQ(loadout.InfoFromINI("ini:/t/classless").m_class_id, 0u);
    EXPECT_EQ(std::string(loadout.InfoFromINI("ini:/t/classless").m_description), "<LI>Deeper<BR>\n");

    // The whole path has to match, case included: a trailing 2 or a capital INI is no match. The
    // spellings secondry and magasine are part of the paths and must stay as they are.
    const struct
    {
        const char* m_template;
        bool m_needs_room;
    } cases[] = {{"ini:/subsims/systems/player/assault_cannon_ring", true},
                 {"ini:/subsims/systems/player/subsystems/secondry_ring", true},
                 {"ini:/subsims/systems/player/subsystems/internal_magasine", true},
                 {"ini:/subsims/systems/player/assault_cannon_ring2", false},
                 {"INI:/subsims/systems/player/assault_cannon_ring", false},
                 {"ini:/t/cannon", false},
                 {"", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(qcLoadout::INIRequiresCargoSpace(c.m_template), c.m_needs_room) << c.m_template;
    }
}
// The table as drawn on the recording device: the black background first,
// then the text lines, read back through the test font.
class LoadoutDebugTableTest : public LoadoutManifestTest
{
protected:
    struct sLine
    {
        float m_y;
        std::string m_text;
        bool operator==(const sLine& other) const { return m_y == other.m_y && m_text == other.m_text; }
    };

    std::vector<sLine> Drawn(const qcLoadout& loadout)
    {
        // Drops earlier primitives first, so the result holds one rendering only. The first two
        // primitives must be the backgrounds; those after them are text, one for each line.
        m_device->Forget();
        loadout.RenderLoadoutDebugInfo();
        const std::vector<tPrimitive>& drawn = m_device->Primitives();
        EXPECT_GE(drawn.size(), 2u);
        // Filled rectangles reach half the line width beyond their edges.
        const KcRect<float> backgrounds[] = {{254.5f, -0.5f, 1500.5f, 600.5f}, {254.5f, 599.5f, 775.5f, 1000.5f}};
        // With half a unit added, the edges 255, 0, 1500 and 600 become 254.5, -0.5, 1500.5 and
        // 600.5. The loop also checks the size, because the expectation above does not end the
        // test when fewer were drawn.
        for (size_t i = 0; i < 2 && i < drawn.size(); ++i) {
            const KcRect<float> bounds = KBoundsOf(drawn[i]);
            EXPECT_TRUE(bounds.left == backgrounds[i].left && bounds.top == backgrounds[i].top &&
                        bounds.right == backgrounds[i].right && bounds.bottom == backgrounds[i].bottom)
                << i;
            for (const auto& vertex : drawn[i].m_vertices) {
                EXPECT_TRUE(vertex.m_state.m_r == 0 && vertex.m_state.m_g == 0 && vertex.m_state.m_b == 0) << i;
            }
        }
        std::vector<sLine> lines;
        for (size_t i = 2; i < drawn.size(); ++i) {
            const KcPoint<float> origin = KTextOrigin(drawn[i]);
            EXPECT_EQ(origin.x, 260) << KDecodeText(drawn[i]);
            EXPECT_EQ(drawn[i].m_vertices.front().m_state.m_r, 1) << "white";
            lines.push_back({origin.y, KDecodeText(drawn[i])});
        }
        return lines;
    }
    // The expected lines from y on, 9 apart; empty ones are not drawn.
    static void Expect(std::vector<sLine>& lines, float& y, std::initializer_list<std::string> manifest_texts)
    {
        // The parameter hides the text table of the same name. An empty string moves y without
        // adding a line.
        for (const std::string& text : manifest_texts) {
            if (!text.empty()) {
                lines.push_back({y, text});
            }
            y += 9;
        }
    }
    static std::string Padded(const std::string& text, size_t width)
    {
        // Fills up with blanks but does not cut; the check keeps the unsigned subtraction from
        // wrapping when the text is longer than the column.
        return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
    }
    static std::string SubsimRow(unsigned i, const std::string& mount, const std::string& null,
                                 const std::string& fitted)
    {
        // Columns are 2, 20, 20, 30 and 30 wide with a blank between, so the fitted name starts at
        // character 45. The name must already be cut to 27, which with the three dots makes 30.
        // For these loadouts both last columns hold the same name.
        const std::string index = (i < 10 ? " " : "") + std::to_string(i);
        return index + " " + Padded(mount, 20) + " " + Padded(null, 20) + " " + Padded("..." + fitted, 30) + " " +
               Padded("..." + fitted, 30);
    }

    KcRecordingDeviceScope m_device;
};

TEST_F(LoadoutDebugTableTest, TheWholeLoadoutsTableLineByLine)
{
    ManifestProbe loadout;
    FillWholeLoadout(loadout);
    loadout.m_salvo_fire = 1;
    loadout.m_pylon_mountpoints[1] = 16;
    // Grown to 8 so that index 7 exists; the empty ones before it get no line in the table.
    while (loadout.m_subsim_avatars.Count() < 8) {
        loadout.m_subsim_avatars.Add(KcString());
    }
    loadout.m_subsim_avatars[7] = "ring_model";

    std::vector<sLine> expected;
    float y = 30;
    Expect(expected, y,
           {"SHIP:            Command section", "CARGO:           Heavy ore[20]", "REMOTE FIGHTER:  1",
            "WEAPON LINKING:  1", ""});
    // Four header lines and an empty one, 9 apart: 30 + 5 * 9 = 75.
    ASSERT_EQ(y, 75);
    for (unsigned i = 0; i < loadout.m_fitted_subsims.Count(); ++i) {
        // Three of the mounts have a name in the text table; the other rows, and those past the
        // ship's mounts, stay blank in this column.
        const std::string mount = i == 0 ? "Heat sink mount" : i == 1 ? "Drive mount" : i == 8 ? "Internal flares" : "";
        const std::string fitted = loadout.m_fitted_subsims[i]->TemplateName().CString();
        // Keeps the end of the name: the 47 characters of the ring's template come down to
        // /player/assault_cannon_ring.
        const std::string last = fitted.size() > 27 ? fitted.substr(fitted.size() - 27) : fitted;
        Expect(expected, y, {SubsimRow(i, mount, i == 7 ? "ring_null" : "", last)});
    }
    // Two columns of 30 for the two fighters; the first is absent and leaves its column blank.
    const std::string cannons = Padded("", 30) + " " + Padded("...ini:/t/cannon", 30);
    const std::string seekers = Padded("", 30) + " " + Padded("...ini:/t/seeker", 30);
    Expect(expected, y,
           {"",
            "SUBSIM MODIFIERS",
            " 0: cooler, ",
            " 7: cooler, internal_magasine, ",
            "14: deep_magazine, ",
            "",
            "LAUNCHER MAGAZINES",
            " 8: 13 ",
            " 9: 10 14 11 12 ",
            "",
            "PYLON MOUNTPOINTS",
            "-1",
            "16",
            "",
            "TURRET FIGHTERS",
            "Fighter 1 present: 0          Fighter 2 present: 1",
            cannons,
            seekers,
            seekers,
            "",
            "SUBSIM AVATARS",
            " 7: ring_model",
            "",
            "CPU PROGRAMS",
            "ini:/t/zoom",
            "ini:/t/pursuit",
            "",
            "SHIP UPGRADES",
            "ini:/t/hull",
            ""});
    const std::vector<sLine> drawn = Drawn(loadout);
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].m_y, expected[i].m_y) << expected[i].m_text;
        EXPECT_EQ(drawn[i].m_text, expected[i].m_text) << expected[i].m_y;
    }
    // A long template keeps its last 27 characters, a short one is whole.
    EXPECT_EQ(drawn[4 + 7].m_text, " 7                      ring_null            .../player/assault_cannon_ring "
                                   ".../player/assault_cannon_ring");
    // Four header lines are drawn before the rows, as the empty one is not. The fitted name starts
    // at 45 and is 15 long, so 60 characters cover it and leave out its second copy.
    EXPECT_EQ(drawn[4 + 1].m_text.substr(0, 60), " 1 Drive mount                               ...ini:/t/drive");
}

TEST_F(LoadoutDebugTableTest, WithoutFittedSubsimsTheBlocksFollowTheHeaderAtOnce)
{
    ManifestProbe loadout;
    std::vector<sLine> expected;
    float y = 30;
    // Headings appear even when their blocks are empty. The fighters' row is 61 blanks, two
    // columns of 30 and one between, and it is drawn since it is not an empty string.
    Expect(expected, y,
           {"SHIP:            Command section",
            "CARGO:           [-1]",
            "REMOTE FIGHTER:  0",
            "WEAPON LINKING:  0",
            "",
            "",
            "SUBSIM MODIFIERS",
            "",
            "LAUNCHER MAGAZINES",
            "",
            "PYLON MOUNTPOINTS",
            "-1",
            "-1",
            "",
            "TURRET FIGHTERS",
            "Fighter 1 present: 0          Fighter 2 present: 0",
            std::string(61, ' '),
            "",
            "SUBSIM AVATARS",
            "",
            "CPU PROGRAMS",
            "",
            "SHIP UPGRADES",
            ""});
    EXPECT_EQ(Drawn(loadout), expected);
    // Element 4 is the fifth line drawn. Four header lines and two empty ones take 6 * 9 = 54 from
    // 30 on, hence 84.
    EXPECT_EQ(expected[4].m_y, 84) << "the modifiers' heading after the block's empty line at 75";
    EXPECT_EQ(std::string(loadout.LoadoutDescription()), "<HTML>\n<BODY>\n</HTML>\n</BODY>\n") << "unchanged";
}
}  // namespace
