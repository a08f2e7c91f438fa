// The loadout manifest of the heavy corvette fitted with the sample
// universe's systems, weapons, magazines, programs and both turret fighters,
// against concatenating the page's own lines: the difference is what reading
// the record and its templates costs. And one mode change of the
// customisation screen (the computer's programs: breadcrumb, list box and
// buttons made again) on a GUI screen, against making the same panes and
// buttons directly. Run with --benchmark_repetitions=9
// --benchmark_enable_random_interleaving=true and compare the medians.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "engine/app/GUIScreen.h"
#include "engine/gui/Button.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/Config.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "support/NullGraphicsDevice.h"
#include "support/RunningGame.h"
#include "support/TempFolder.h"
#include "support/TestFontFile.h"

namespace
{
// What the presets fit and the sample has no template for yet.
const char* const upgrades[][2] = {
    {"bench/cooler", "[Class]\nname=qcHeatSink\n[Properties]\nname=cargo_turretfighter\ncapacity=*1.2\n"},
    {"bench/plating", "[Class]\nname=qcShip\n[Properties]\nname=cargo_remotefighter\nhit_points=+50\n"},
    {"bench/barrel", "[Class]\nname=qcCannon\n[Properties]\nname=cargo_dockonautoturret\nrefire_delay=*0.9\n"}};

// Four of these magazines stand at mounts 21 to 24 of the list below, and each turret fighter
// carries two more. The flares stand at mounts 25 and 26.
const char* const magazine = "ini:/subsims/weapons/fighter_seeker_magazine";
const char* const flares = "ini:/subsims/weapons/fighter_countermeasure_magazine";

// The heavy corvette's mounts in order, each with what is fitted there.
const char* const fitted[] = {"ini:/sims/systems/fighter_heat_sink",
                              "ini:/sims/systems/fighter_reactor",
                              "ini:/subsims/mountpoints/eps",
                              "ini:/sims/systems/fighter_thrusters",
                              "ini:/sims/systems/fighter_drive",
                              "ini:/sims/systems/fighter_sensor",
                              "ini:/sims/systems/fighter_active_sensor",
                              "ini:/sims/systems/fighter_lds_drive",
                              "ini:/sims/systems/fighter_capsule_drive",
                              "ini:/sims/systems/fighter_cpu",
                              "ini:/sims/systems/fighter_lda",
                              "ini:/subsims/systems/autorepair",
                              "ini:/subsims/weapons/aggressor_shield",
                              "ini:/subsims/weapons/turret",
                              "ini:/subsims/mountpoints/dock_on_turret",
                              "ini:/subsims/weapons/beam_projector",
                              "ini:/subsims/weapons/fighter_launcher",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_cannon",
                              "ini:/subsims/weapons/fighter_launcher",
                              magazine,
                              magazine,
                              magazine,
                              magazine,
                              flares,
                              flares};
// Positions in the fitted list, counted from 0: the two fighter_launcher entries are at 16 and 20.
// Inserting or moving an entry shifts these, the computer's number 9 and the literal mount numbers
// in the BenchLoadout constructor, so all of them must change together.
constexpr unsigned launcher = 16;
constexpr unsigned countermeasure_launcher = 20;

class BenchLoadout : public qcLoadout
{
public:
    // Fills the inherited loadout record directly instead of going through a preset. The ship's
    // template comes first, then the arrays indexed by mount, then programs, turret fighters and
    // cargo.
    BenchLoadout()
    {
        m_ship = S_HeavyCorvette;
        for (unsigned i = 0; i < sizeof(fitted) / sizeof(fitted[0]); ++i) {
            m_loadout_template.SetValue("Subsims", "template", i, fitted[i]);
        }
        // Of the three cannons at mounts 17 to 19, the second and third also name a null; the
        // first has none.
        m_loadout_template.SetValue("Subsims", "null", 18u, "pylon1");
        m_loadout_template.SetValue("Subsims", "null", 19u, "pylon2");
        m_loadout_template.SetValue("Modifiers", "template", 0u, "ini:/bench/plating");
        m_loadout_template.SetValue("Modifiers", "template", 1u, "ini:/subsims/programs/stealth");
        // Takes the template as its input, so it has to follow the SetValue calls above.
        CreateSubsimsArray(m_fitted_subsims, m_loadout_template);
        // One upgrade list and one magazine list for every mount, most of them left empty. They
        // must exist before the code below indexes them by mount number.
        for (unsigned i = 0; i < sizeof(fitted) / sizeof(fitted[0]); ++i) {
            m_system_upgrades.Add(KcList<KcString>());
            m_launcher_magazines.Add(KcList<int>());
        }
        // The same upgrade is entered twice on mount 0, the heat sink, so the page also has to
        // deal with a repeated upgrade.
        m_system_upgrades[0].AddTail("ini:/bench/cooler");
        m_system_upgrades[0].AddTail("ini:/bench/cooler");
        for (unsigned cannon = 17; cannon < 20; ++cannon) {
            m_system_upgrades[cannon].AddTail("ini:/bench/barrel");
        }
        // A launcher's list holds mount numbers, not templates: 21 to 24 are the four seeker
        // magazines in the fitted list, and 25 and 26 below are the flares.
        for (int i : {21, 22, 23, 24}) {
            m_launcher_magazines[launcher].AddTail(i);
        }
        m_launcher_magazines[countermeasure_launcher].AddTail(25);
        m_launcher_magazines[countermeasure_launcher].AddTail(26);
        for (const char* program : {"engine_management", "military_tracking", "pursuit", "remote_link", "zoom"}) {
            m_programs.AddTail(KcString("ini:/subsims/programs/") + program);
        }
        m_remote_fighter_mounted = true;
        for (unsigned f = 0; f < 2; ++f) {
            m_turret_fighter_present[f] = true;
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 0u, "ini:/subsims/weapons/fighter_cannon");
            // Slot 0 keeps its cannon because the loop starts at 1. Slots 9 and 10 are written
            // after the loop, so they end up as magazines even where the loop has already put a
            // cpu mount there.
            for (unsigned i = 1; i < m_turret_fighter_num_subsims; ++i) {
                m_turret_fighter_templates[f].SetValue("Subsims", "template", i, "ini:/subsims/mountpoints/cpu");
            }
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 9u, magazine);
            m_turret_fighter_templates[f].SetValue("Subsims", "template", 10u, magazine);
        }
        SetCargo(ore);
    }

    // The Fixture constructor registers a cargo type under this number, which is why the
    // benchmarks call Resources() before they make a loadout.
    static constexpr int ore = 30;
};

// The sample universe's resources with the bench's upgrades beside them,
// the prototype caches the game keeps, and an inventory naming the cargo.
class Fixture
{
public:
    // Sets up the global state the loadouts read: the upgrade files and search paths first, then
    // the two prototype caches, then the inventory.
    Fixture()
    {
        KDebugSuppressErrors(true);
        // The key doubles as path and resource name: "bench/cooler" is written as bench/cooler.ini
        // in the temporary folder, and with that folder on the search path the loadout refers to
        // it as ini:/bench/cooler.
        for (const auto& upgrade : upgrades) {
            m_folder.Write(std::string(upgrade[0]) + ".ini", upgrade[1]);
        }
        // The macro has to expand to a string literal, since it is joined to "/resource" by
        // literal concatenation.
        KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
        KcResourceManager::Instance().AddSearchPath(m_folder.Path("").c_str());
        KiSim::CreateCache();
        KcSubsim::CreateCache();
        qcInventory* inventory = qcInventory::Create();
        // Both cargo types share one name key and differ in their number, the one for the cargo in
        // the hold, the other for the turret fighters.
        inventory->AddCargoType(
            *new qcCargo(BenchLoadout::ore, "cargo_turretfighter", true, 1, false, 0, true, 1, "", "", false));
        inventory->AddCargoType(*new qcCargo(qcLoadout::turret_fighter_cargo, "cargo_turretfighter", true, 1, false, 0,
                                             true, 1, "", "", false));
    }
    // Takes the global state down in the reverse order of its creation. The folder member is
    // destroyed only after this body has run.
    ~Fixture()
    {
        qcInventory::Destroy();
        KcSubsim::DestroyCache();
        KiSim::DestroyCache();
    }
    // A copy would run the destructor a second time on the same global caches and inventory.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    const KcTempFolder& Folder() const { return m_folder; }

private:
    KcTempFolder m_folder;
};

// Built on the first call and kept until the program exits, so all benchmarks in the process share
// one set of resources.
Fixture& Resources()
{
    static Fixture fixture;
    return fixture;
}

// The page, once made, warms the description cache and the prototypes.
void BM_LoadoutDescription(benchmark::State& state)
{
    Resources();
    BenchLoadout loadout;
    benchmark::DoNotOptimize(loadout.LoadoutDescription());
    for (auto _ : state) {
        benchmark::DoNotOptimize(loadout.LoadoutDescription());
    }
    // A plain counter, not a rate: the length of one page, made once more after the timed loop has
    // ended.
    state.counters["bytes"] = static_cast<double>(loadout.LoadoutDescription().Length());
}
BENCHMARK(BM_LoadoutDescription)->Unit(benchmark::kMicrosecond);

// The reference: the same page put together from its lines.
void BM_ConcatenateLines(benchmark::State& state)
{
    Resources();
    const KcString page = BenchLoadout().LoadoutDescription();
    std::vector<KcString> lines;
    unsigned start = 0;
    for (unsigned i = 0; i < page.Length(); ++i) {
        // Each line keeps its newline, so joining the lines gives back the page up to its last
        // newline. With start at 0 and a newline at index 4, Mid takes 5 characters and the next
        // line starts at 5.
        if (page.GetAt(i) == '\n') {
            lines.push_back(page.Mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // Each pass starts from an empty string, so the cost of growing it is part of the reference,
    // as it is when a page is built.
    for (auto _ : state) {
        KcString joined;
        for (const KcString& line : lines) {
            joined += line;
        }
        benchmark::DoNotOptimize(joined.CString());
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_ConcatenateLines)->Unit(benchmark::kMicrosecond);

// ---- the customisation screen ----

class KcBenchCustomiseScreen : public KcGUIScreen
{
    KM_DECLARE_CLASS(KcBenchCustomiseScreen);
};
KM_DEFINE_CLASS(KcBenchCustomiseScreen, KcGUIScreen);

// The position in this list sets the cargo number: pursuit becomes 600 and stealth, the eighth,
// 607. The names are also the last part of each program's template URL.
const char* const programs[] = {
    "pursuit", "engine_management", "military_tracking", "repair_output", "remote_link", "zoom", "occlusion_monitoring",
    "stealth"};
constexpr unsigned computer = 9;
constexpr int first_program_cargo = 600;

// The command section's computer on mount 9 and every program of the
// standard preset owned: the programs mode lists all eight.
class BenchCustomisation : public BenchLoadout
{
public:
    // The base constructor has already fitted the heavy corvette; only the ship type and mount 9
    // are replaced here, and the other mounts, programs and fighters stay as they were.
    BenchCustomisation()
    {
        m_ship = S_CommandSection;
        SetLoadoutSubsim(computer, "ini:/subsims/systems/player/cpu", KcString());
    }
};

// The screen over that loadout, opened on the computer's programs.
class BenchCustomiseScreen : public qcLoadoutCustomiseScreen
{
public:
    using qcLoadoutCustomiseScreen::qcLoadoutCustomiseScreen;
    using qcLoadoutCustomiseScreen::SetCustomisedLoadoutMode;

    // Builds the path of levels a player would have taken to the programs page. Each level is
    // added at the head, so the programs level, added last, comes first with the computer's
    // options behind it.
    void Open(KcSplitterWindow* splitter, KcTextWindow* text)
    {
        StartCustomisedLoadout(splitter, text);
        m_customise_levels.AddHead(sCustomisationLevel{static_cast<int>(computer), CM_CPUOptions, "COMPUTER", 1});
        m_customise_levels.AddHead(sCustomisationLevel{static_cast<int>(computer), CM_CPUPrograms, "", -1});
    }
};

// A running game on the null device with the game's window avatars, the
// screen's fonts, and the scripts' splitter and explanation windows.
class ScreenFixture
{
public:
    // Order matters here: Resources() creates the folder and inventory used below, and the
    // graphics device, avatar factory setting and application class name are all in place before
    // the application is created.
    ScreenFixture()
    {
        const KcTempFolder& folder = Resources().Folder();
        std::filesystem::create_directories(folder.Path("fonts"));
        // The file name and the font's own name come from the same string: fonts/handelgothic
        // bt_8pt.frf is known as font:/fonts/handelgothic bt_8pt, the name the reference benchmark
        // passes to SetFont.
        for (const char* font : {"fonts/handelgothic bt_8pt", "fonts/handelgothic bt_7pt"}) {
            KWriteTestFontFile(folder.Path(std::string(font) + ".frf"), (std::string("font:/") + font).c_str(), 8,
                               true);
        }
        qcInventory* inventory = qcInventory::Instance();
        for (int i = 0; i < static_cast<int>(std::size(programs)); ++i) {
            const KcString url = KcString("ini:/subsims/programs/") + programs[i];
            inventory->AddCargoType(
                *new qcCargo(first_program_cargo + i, "cargo_program", true, 1, false, 0, true, 1, url, "", true));
            // Registering a type does not put it in stock, so one of each program is added as
            // well; the list is meant to show programs that are owned.
            inventory->Add(first_program_cargo + i, 1, false);
        }
        KiGraphicsDevice::Create("KcNullGraphicsDevice");
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
        // Selects the class that KcApp::Create makes; the KcRunningGame::Instance() calls below
        // rely on it.
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcRunningGame::Instance().PushScreen("KcBenchCustomiseScreen");
        KcRunningGame::Instance().Tick();
        // Read only after the push and one tick, as the splitter and text window are attached to
        // this screen's top window.
        KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        m_manager = screen->WindowManager();
        m_splitter = new KcSplitterWindow(m_manager, 2, KcSplitterWindow::SS_Horizontal);
        m_splitter->Set(screen->TopWindow(), {0, 0, 220, 400}, 20);
        m_text = new KcTextWindow(m_manager);
        m_text->Set(screen->TopWindow(), {240, 0, 400, 200}, "");
    }
    // The application goes before the graphics device it was created on. Resources() was completed
    // first, inside this fixture's constructor, so as a static it is destroyed after this one.
    ~ScreenFixture()
    {
        KcApp::Destroy();
        KiGraphicsDevice::Destroy();
    }
    ScreenFixture(const ScreenFixture&) = delete;
    ScreenFixture& operator=(const ScreenFixture&) = delete;

    KcWindowManager* m_manager = nullptr;
    KcSplitterWindow* m_splitter = nullptr;
    KcTextWindow* m_text = nullptr;
};

// The game starts on the first call, so a run filtered to the page benchmarks never creates it.
ScreenFixture& Screen()
{
    static ScreenFixture fixture;
    return fixture;
}

// Warm: the programs' templates, the computer's prototype and the fonts are
// read by the first change.
void BM_CustomisationModeChange(benchmark::State& state)
{
    ScreenFixture& screen = Screen();
    BenchCustomisation loadout;
    BenchCustomiseScreen customise(loadout);
    customise.Open(screen.m_splitter, screen.m_text);
    // Setting the mode that is already current still rebuilds the panes, which is what the loop
    // repeats; this untimed call pays for the first reads.
    customise.SetCustomisedLoadoutMode(qcLoadoutCustomiseScreen::CM_CPUPrograms);
    for (auto _ : state) {
        customise.SetCustomisedLoadoutMode(qcLoadoutCustomiseScreen::CM_CPUPrograms);
    }
    customise.EndCustomisedLoadout();
    // The list box is looked up as the first child of the lower pane. The count shows whether this
    // benchmark makes as many buttons as the nine of the reference; 0 means that no list box was
    // found there or that it was empty.
    const KcListBox* list = KcListBox::Cast(KcWindow::Cast(screen.m_splitter->BottomWindow()->FirstChild()));
    state.counters["entries"] = list ? static_cast<double>(list->NumEntries()) : 0.0;
}
// Every window made takes an object id for good and ids run out after 2^24,
// so the two screen benchmarks run a fixed count that nine repetitions of
// both stay far below.
constexpr benchmark::IterationCount screen_iterations = 2000;
BENCHMARK(BM_CustomisationModeChange)->Unit(benchmark::kMicrosecond)->Iterations(screen_iterations);

// The reference: the same three strips, list box and nine buttons with the
// same looks, made without the loadout.
void BM_CreatePanesAndButtons(benchmark::State& state)
{
    using A = qcCustomisableWindowAvatar;
    ScreenFixture& screen = Screen();
    const KcColour amber(1.0f, 0.749f, 0.0f);
    const KcColour black(0.0f, 0.0f, 0.0f);
    // Each source rectangle is as high as the window it dresses: strips run from 69 to 82, the 13
    // pixels of a strip, and button pieces from 69 to 85, the 16 pixels of a button.
    const KcRect<int> strip_a{24, 69, 42, 82};
    const KcRect<int> strip_b{43, 69, 44, 82};
    const KcRect<int> neutral{3, 69, 4, 85};
    const KcRect<int> focused{11, 69, 12, 85};
    const KcRect<int> selected{19, 69, 20, 85};
    const auto make = [&] {
        KcSplitterWindow* splitter = screen.m_splitter;
        // The old panes go first, so every pass includes the cost of removing the previous one, as
        // a mode change does. SetSplit then has to run before the panes are used as parents again.
        delete splitter->TopWindow();
        delete splitter->BottomWindow();
        // Three strips of 13 pixels and 14 more put the split at 53; the last strip covers 26 to
        // 39.
        splitter->SetSplit(3 * 13 + 14);
        for (int k = 0; k < 3; ++k) {
            auto* strip = new KcStaticWindow(screen.m_manager);
            strip->Set(splitter->TopWindow(), {0, 13 * k, 220, 13 * k + 13});
            strip->SetFont("font:/fonts/handelgothic bt_8pt");
            strip->SetTitle("COMPUTER");
            A* avatar = A::Of(strip);
            avatar->SetTextFormatting(false, k == 0 ? 9 : 22);
            avatar->SetStateColours(amber, amber, amber);
            // The same three rectangles serve all three groups, so a strip looks alike in every
            // state. The buttons below pass a different rectangle for each group.
            avatar->SetStateTextures("texture:/images/gui/gui", strip_a, strip_b, strip_b, strip_a, strip_b, strip_b,
                                     strip_a, strip_b, strip_b);
        }
        auto* list = new KcListBox(screen.m_manager);
        list->Set(splitter->BottomWindow(), splitter->BottomWindow()->ClientAreaAtOrigin(), KcListBox::SELECT_MULTIPLE,
                  {});
        for (int entry = 0; entry < 9; ++entry) {
            auto* button = new KcButton(screen.m_manager);
            // Made without a parent; the list box receives it through its id in AddEntry below.
            button->Set(nullptr, {0, 0, 196, 16});
            button->SetTitle("ENGINE MANAGEMENT");
            // Has to come before A::Of below, which fetches the avatar to set its looks.
            button->AttachAvatar(new A(button));
            button->SetFont("font:/fonts/handelgothic bt_7pt");
            A* avatar = A::Of(button);
            avatar->SetTextFormatting(false, 9);
            avatar->SetStateColours(black, black, black);
            avatar->SetStateTextures("texture:/images/gui/gui", neutral, neutral, neutral, focused, focused, focused,
                                     selected, selected, selected);
            avatar->SetStateIcons(A::I_Fitted, A::I_Fitted, A::I_Fitted);
            list->AddEntry(button->ID());
        }
        list->SetFocusedEntry(0);
    };
    // An untimed pass clears whatever the shared splitter held before, so each timed pass removes
    // exactly the set that the one before it made.
    make();
    for (auto _ : state) {
        make();
    }
}
// A pass makes 13 windows here: three strips, the list box and nine buttons. Nine repetitions of
// 2000 passes come to about 234,000 of them, against 16,777,216 ids.
BENCHMARK(BM_CreatePanesAndButtons)->Unit(benchmark::kMicrosecond)->Iterations(screen_iterations);
}  // namespace
