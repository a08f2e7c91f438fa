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
#include "engine/resources/LocalisedText.h"
#include "engine/world/Sim.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "support/GraphicsTesting.h"
#include "support/RunningGame.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

// The customisation screen's protected parts the tests drive or read, over
// the record's own.
class CustomiseProbe : public LoadoutProbe
{
public:
    using qcLoadout::AddCustomisedLoadoutButton;
    using qcLoadout::AddCustomisedNoneButton;
    using qcLoadout::ChangeCustomisationMode;
    using qcLoadout::m_customise_entry_ids;
    using qcLoadout::m_customise_levels;
    using qcLoadout::m_customise_scrollbar;
    using qcLoadout::m_manifest_update_time;
    using qcLoadout::MountPointOfVitalSystem;
    using qcLoadout::RemoveCustomisedSystemUpgrade;
    using qcLoadout::SetCargoSpaceWarning;
    using qcLoadout::SubsimCategory;
};

// A running game over the recording device with the game's avatar factory,
// on a GUI screen of the test's own class; once the test's content is
// written, the loadout (which reads its priorities when made) and the
// scripts' splitter, explanation and manifest windows in the screen's top
// window.
class CustomiseScreenTest : public ::testing::Test
{
protected:
    explicit CustomiseScreenTest(const char* screen_class)
    {
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
        KcApp::m_class_name = "KcRunningGame";
        KcGame::m_full_screen = false;
        KcApp::Create();
        KcRunningGame::Instance().Run();
        KcRunningGame::Instance().PushScreen(screen_class);
        Frame();
        std::filesystem::create_directories(m_templates.Folder().Path() / "fonts");
        for (const char* font : {"fonts/handelgothic bt_8pt.frf", "fonts/handelgothic bt_7pt.frf"}) {
            EXPECT_TRUE(KMakeTestFont()->WriteToFile(m_templates.Folder().Path(font).c_str()));
        }
        qcInventory::Create();
    }
    ~CustomiseScreenTest() override
    {
        qcLoadout::SetInstance(nullptr);
        m_loadout.reset();
        KcApp::Destroy();
        KcApp::m_class_name = "";
        KcGame::m_full_screen = true;
        KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(""));
        qcInventory::Destroy();
        KcLocalisedText::Instance().Remove("csv:/text/customise_test");
        KPurgeTestResources();
        KiSim::SetAvatarLoading(true);
    }

    // The texts are the lines of the test's localised table.
    void Open(const std::string& texts)
    {
        m_templates.Write("text/customise_test.csv", texts);
        KcLocalisedText::Instance().Add("csv:/text/customise_test");
        m_loadout = std::make_unique<CustomiseProbe>();
        qcLoadout::SetInstance(m_loadout.get());

        KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
        EXPECT_NE(screen, nullptr);
        KcWindowManager* manager = screen->WindowManager();
        m_splitter = new KcSplitterWindow(manager, 2, KcSplitterWindow::SS_Horizontal);
        m_splitter->Set(screen->TopWindow(), {0, 0, 220, 200}, 20);
        m_text = new KcTextWindow(manager);
        m_text->Set(screen->TopWindow(), {240, 0, 400, 200}, "");
        m_manifest = new KcTextWindow(manager);
        m_manifest->Set(screen->TopWindow(), {400, 0, 600, 400}, "");
        m_loadout->SetManifestWindow(m_manifest->ID());
    }

    void Frame(unsigned milliseconds = 20)
    {
        m_clock.Advance(milliseconds);
        KcRunningGame::Instance().Tick();
    }
    void Start() { m_loadout->StartCustomisedLoadout(m_splitter, m_text); }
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
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (const int id : m_loadout->m_customise_entry_ids) {
            ids.push_back(id);
        }
        return ids;
    }
    void Focus(int position)
    {
        List()->SetFocusedEntry(position);
        m_loadout->UpdateCustomisedLoadoutTextBox();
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
    std::unique_ptr<CustomiseProbe> m_loadout;
    KcSplitterWindow* m_splitter = nullptr;
    KcTextWindow* m_text = nullptr;
    KcTextWindow* m_manifest = nullptr;
};
