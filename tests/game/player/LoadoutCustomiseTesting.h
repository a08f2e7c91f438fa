#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/script/Package.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

// The player's missile launcher and magazines that the pylons and the missile
// options fit.
inline const char* const twinpack = "ini:/subsims/systems/player/missile_launcher_twinpack";
inline const std::string player_seekers = "ini:/subsims/systems/player/magazines/seeker";
inline const std::string player_rockets = "ini:/subsims/systems/player/magazines/rocket";

// The customisation screen's protected parts the tests drive or read.
class CustomiseProbe : public qcLoadoutCustomiseScreen
{
public:
    using qcLoadoutCustomiseScreen::AddCustomisedLoadoutButton;
    using qcLoadoutCustomiseScreen::AddCustomisedNoneButton;
    using qcLoadoutCustomiseScreen::AddCustomisedSystemUpgrade;
    using qcLoadoutCustomiseScreen::ChangeCustomisationMode;
    using qcLoadoutCustomiseScreen::m_customise_entry_ids;
    using qcLoadoutCustomiseScreen::m_customise_levels;
    using qcLoadoutCustomiseScreen::m_customise_scrollbar;
    using qcLoadoutCustomiseScreen::m_manifest_update_time;
    using qcLoadoutCustomiseScreen::m_missile_options;
    using qcLoadoutCustomiseScreen::MountPointOfVitalSystem;
    using qcLoadoutCustomiseScreen::qcLoadoutCustomiseScreen;
    using qcLoadoutCustomiseScreen::RemoveCustomisedSystemUpgrade;
    using qcLoadoutCustomiseScreen::RemoveSubsim;
    using qcLoadoutCustomiseScreen::SetCargoSpaceWarning;
    using qcLoadoutCustomiseScreen::SubsimCategory;
};

// Calls of the scripts' select and back functions since the fixture began.
unsigned& CustomiseSelectCalls();
unsigned& CustomiseBackCalls();

// A running game over the recording device with the game's avatar factory,
// on a GUI screen of the tests' own, with the screen's fonts and the window
// cues recorded. Once the test's content is written, OpenScreen makes the
// inventory (which reads its text tables when made) unless the test made
// it, the loadout (which reads its priorities when made), its screen and the scripts'
// splitter, explanation and manifest windows in the screen's top window.
// The scripts' two functions are recorders.
class CustomiseScreenTest : public ::testing::Test
{
protected:
    CustomiseScreenTest();
    ~CustomiseScreenTest() override;

    // Written under text/ and added to the localised text until the end.
    void AddTextTable(const char* name, const char* rows);
    // The sample universe's resources under the test's own, which it may
    // add to or replace, with the sim cache the guns find their rounds in.
    void UseSampleUniverse();
    void OpenScreen();

    void Frame(unsigned milliseconds = 20);
    void Start() { m_screen->StartCustomisedLoadout(m_splitter, m_text); }
    KcListBox* List() const;
    template<class T>
    static std::vector<T*> Children(KcWindow* parent)
    {
        std::vector<T*> found;
        for (KcTree* child = parent ? parent->FirstChild() : nullptr; child; child = child->NextSibling()) {
            KcWindow* window = KcWindow::Cast(child);
            if (window && window->IsKindOf(T::StaticClass())) {
                found.push_back(static_cast<T*>(window));
            }
        }
        return found;
    }
    KcWindow* Entry(unsigned position) const { return KcWindow::FindWindow(List()->Entry(position)); }
    std::vector<std::string> Captions() const;
    std::vector<int> Ids() const;
    // The list position of the entry id; -1 when none has it.
    int PositionOf(int id) const;
    void Focus(int position);
    // Focuses the entry of the id and selects it; a failure, and false, when
    // the list has none.
    bool Choose(int id);
    // Selects the entry at the position; the first cue that played or is
    // queued after it, -1 for none.
    int Select(int position);
    // The window cues played since the last call, the one queued played
    // first.
    static std::vector<int> Cues();
    // Whether the cue is among them.
    static bool CuePlayed(int cue);
    // The icon the entry at the position shows: I_None for none, -1 for one
    // of no known kind.
    int Icon(unsigned position) const;
    std::vector<int> Icons() const;
    static bool Shows(const KcTextWindow* window);
    // The window's characters, lines joined by a blank and paragraphs by a
    // newline; only those in red when asked.
    static std::string Plain(const KcTextWindow* window, bool red_only = false);
    // The explanation's characters, blanks and line ends left out (lines
    // wrap at them).
    std::string Explanation(bool red_only = false) const;
    bool Explained() const { return Shows(m_text); }
    bool ManifestFocused() { return m_manifest->FocusedTarnTag() != nullptr; }

    KcTemplateFolder m_templates;
    KcRecordingDeviceScope m_device;
    KcTestClock m_clock;
    std::unique_ptr<LoadoutProbe> m_loadout;
    std::unique_ptr<CustomiseProbe> m_screen;
    KcSplitterWindow* m_splitter = nullptr;
    KcTextWindow* m_text = nullptr;
    KcTextWindow* m_manifest = nullptr;
    KcPackage m_base_gui;
    std::vector<std::string> m_tables;
    bool m_sample_universe = false;
};

// The sample universe's heavy corvette, empty, with its standard preset and
// an inventory of the cargo types the tests stock: launchers, their upgrade,
// rounds, cannons, the fighters and the auto turret.
class FittingScreenTest : public CustomiseScreenTest
{
protected:
    static constexpr unsigned dock_on_mount = 14;
    static constexpr unsigned large_external_mount = 15;
    static constexpr unsigned launcher_mount = 17;
    static constexpr unsigned pylons[2] = {18, 19};
    static constexpr unsigned countermeasure_mount = 20;

    enum eCargo : int
    {
        C_Twinpack = 400,
        C_Quadpack,
        C_Countermeasures,
        C_InternalMagazine,
        C_Seekers,
        C_Rockets,
        C_Flares,
        C_FighterCannon,
        C_LightCannon,
        C_AutoTurret = 234,
        C_TurretFighter = qcLoadout::turret_fighter_cargo,
        C_RemoteFighter = qcLoadout::remote_fighter_cargo
    };

    FittingScreenTest();

    static int Held(int type) { return qcInventory::Instance()->NumberOfCargoType(type); }
    static void Stock(int type, int units)
    {
        qcInventory::Instance()->Remove(type, Held(type));
        qcInventory::Instance()->Add(type, units, false);
    }
    // The system on the mount, taken from the inventory as fitting does.
    void Fit(unsigned index, const char* system, int cargo);
    // The screen in the mode for the index, one level below the root.
    void Open(qcLoadoutCustomiseScreen::eCustomisationMode mode, int index)
    {
        Start();
        m_screen->ChangeCustomisationMode(index, mode);
    }
    std::vector<std::string> Magazines(unsigned launcher) const;
    std::string At(unsigned index) const
    {
        return m_loadout->m_loadout_template.NumberedString("Subsims", "template", index, "").CString();
    }
    std::string FighterEntry(unsigned fighter, unsigned entry) const
    {
        return m_loadout->m_turret_fighter_templates[fighter]
            .NumberedString("Subsims", "template", entry, "")
            .CString();
    }
    unsigned FighterEntries(unsigned fighter) const
    {
        return m_loadout->m_turret_fighter_templates[fighter].CountNumber("Subsims", "template");
    }
    qcLoadoutCustomiseScreen::eCustomisationMode Mode() const
    {
        return static_cast<qcLoadoutCustomiseScreen::eCustomisationMode>(m_screen->CustomisedLoadoutMode());
    }
};
