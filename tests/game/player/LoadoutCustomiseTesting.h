#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/gui/Font.h"
#include "engine/gui/HtmlParagraph.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/resources/Config.h"
#include "engine/world/Sim.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

// The customisation screen's tests run a game over the recording device with
// the game's avatar factory, on a GUI screen of their own, with the fonts the
// screen asks for; the scripts' splitter, explanation and manifest windows
// sit in the screen's top window.
class KcCustomiseTestScreen : public KcGUIScreen
{
    KM_DECLARE_CLASS(KcCustomiseTestScreen);
};

class CustomiseScreenTest : public ::testing::Test
{
protected:
    CustomiseScreenTest()
    {
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcRunningGame::Instance().PushScreen("KcCustomiseTestScreen");
        Frame();
        std::filesystem::create_directories(m_templates.Folder().Path() / "fonts");
        for (const char* font : {"fonts/handelgothic bt_8pt.frf", "fonts/handelgothic bt_7pt.frf"}) {
            EXPECT_TRUE(KMakeTestFont()->WriteToFile(m_templates.Folder().Path(font).c_str()));
        }
    }
    ~CustomiseScreenTest() override
    {
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(""));
        qcInventory::Destroy();
        KPurgeTestResources();
        KiSim::SetAvatarLoading(true);
    }

    // The windows the scripts would give the screen; the loadout follows the
    // manifest window.
    void OpenWindows(qcLoadout& loadout)
    {
        KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        ASSERT_NE(screen, nullptr);
        KcWindowManager* manager = screen->WindowManager();
        m_splitter = new KcSplitterWindow(manager, 2, KcSplitterWindow::SS_Horizontal);
        m_splitter->Set(screen->TopWindow(), {0, 0, 220, 200}, 20);
        m_text = new KcTextWindow(manager);
        m_text->Set(screen->TopWindow(), {240, 0, 400, 200}, "");
        m_manifest = new KcTextWindow(manager);
        m_manifest->Set(screen->TopWindow(), {400, 0, 600, 400}, "");
        loadout.SetManifestWindow(m_manifest->ID());
    }

    void Frame(unsigned milliseconds = 20)
    {
        m_clock.Advance(milliseconds);
        KcRunningGame::Instance().Tick();
    }
    KcListBox* List() const
    {
        KcWindow* pane = m_splitter->BottomWindow();
        for (KcTree* child = pane ? pane->FirstChild() : nullptr; child; child = child->NextSibling()) {
            if (KcListBox* list = KcListBox::Cast(KcWindow::Cast(child))) {
                return list;
            }
        }
        return nullptr;
    }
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
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (unsigned i = 0; List() && i < List()->NumEntries(); ++i) {
            captions.push_back(Entry(i)->Title().CString());
        }
        return captions;
    }
    static bool Shows(const KcTextWindow* window)
    {
        for (const KcHtmlParagraph& paragraph : window->Paragraphs()) {
            if (!paragraph.Empty()) {
                return true;
            }
        }
        return false;
    }
    bool Explained() const { return Shows(m_text); }
    bool ManifestFocused() { return m_manifest->FocusedTarnTag() != nullptr; }

    KcTemplateFolder m_templates;
    KcRecordingDeviceScope m_device;
    KcTestClock m_clock;
    KcSplitterWindow* m_splitter = nullptr;
    KcTextWindow* m_text = nullptr;
    KcTextWindow* m_manifest = nullptr;
};

// The loadout as the fitting modes' tests reach it.
class FittingProbe : public qcLoadout
{
public:
    using qcLoadout::ChangeCustomisationMode;
    using qcLoadout::EmptyShip;
    using qcLoadout::m_customise_entry_ids;
    using qcLoadout::m_customise_levels;
    using qcLoadout::m_fitted_subsims;
    using qcLoadout::m_launcher_magazines;
    using qcLoadout::m_loadout_template;
    using qcLoadout::m_missile_options;
    using qcLoadout::m_pylon_mountpoints;
    using qcLoadout::m_remote_fighter_mounted;
    using qcLoadout::m_ship;
    using qcLoadout::m_system_upgrades;
    using qcLoadout::m_template_subsims;
    using qcLoadout::m_turret_fighter_present;
    using qcLoadout::m_turret_fighter_templates;
    using qcLoadout::m_unused_internal_cargo_slots;
    using qcLoadout::RemoveSubsim;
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
    ~FittingScreenTest() override;

    static int Held(int type) { return qcInventory::Instance()->NumberOfCargoType(type); }
    static void Stock(int type, int units)
    {
        qcInventory::Instance()->Remove(type, Held(type));
        qcInventory::Instance()->Add(type, units, false);
    }
    // The system on the mount, taken from the inventory as fitting does.
    void Fit(unsigned index, const char* system, int cargo);
    void Start() { m_loadout->StartCustomisedLoadout(m_splitter, m_text); }
    // The screen in the mode for the index, one level below the root.
    void Open(qcLoadout::eCustomisationMode mode, int index)
    {
        Start();
        m_loadout->ChangeCustomisationMode(index, mode);
    }
    std::vector<int> Ids() const;
    std::vector<int> Icons() const;
    void Focus(int position)
    {
        List()->SetFocusedEntry(position);
        m_loadout->UpdateCustomisedLoadoutTextBox();
    }
    // Selects the entry of the id; false when the list has none.
    bool Choose(int id);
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
    qcLoadout::eCustomisationMode Mode() const
    {
        return static_cast<qcLoadout::eCustomisationMode>(m_loadout->CustomisedLoadoutMode());
    }

    std::unique_ptr<FittingProbe> m_loadout;
};
