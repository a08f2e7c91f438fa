#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/script/Package.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutTesting.h"
#include "support/GraphicsTesting.h"
#include "support/SimTesting.h"
#include "support/TestClock.h"

// The customisation screen's protected parts the tests drive or read, over
// the record's own.
class CustomiseProbe : public LoadoutProbe
{
public:
    using qcLoadout::AddCustomisedLoadoutButton;
    using qcLoadout::AddCustomisedNoneButton;
    using qcLoadout::AddCustomisedSystemUpgrade;
    using qcLoadout::ChangeCustomisationMode;
    using qcLoadout::m_customise_entry_ids;
    using qcLoadout::m_customise_levels;
    using qcLoadout::m_customise_scrollbar;
    using qcLoadout::m_manifest_update_time;
    using qcLoadout::MountPointOfVitalSystem;
    using qcLoadout::RemoveCustomisedSystemUpgrade;
    using qcLoadout::RemoveSubsim;
    using qcLoadout::SetCargoSpaceWarning;
    using qcLoadout::SetLoadoutSubsim;
    using qcLoadout::SubsimCategory;
};

// Calls of the scripts' select and back functions since the fixture began.
unsigned& CustomiseSelectCalls();
unsigned& CustomiseBackCalls();

// A running game over the recording device with the game's avatar factory,
// on a GUI screen of the tests' own, with the screen's fonts, an inventory
// and the window cues recorded. Once the test's content is written,
// OpenScreen makes the loadout (which reads its priorities when made) and
// the scripts' splitter, explanation and manifest windows in the screen's
// top window. The scripts' two functions are recorders.
class CustomiseScreenTest : public ::testing::Test
{
protected:
    CustomiseScreenTest();
    ~CustomiseScreenTest() override;

    // Written under text/ and added to the localised text until the end.
    void AddTextTable(const char* name, const char* rows);
    void OpenScreen();

    void Frame(unsigned milliseconds = 20);
    void Start() { m_loadout->StartCustomisedLoadout(m_splitter, m_text); }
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
    std::unique_ptr<CustomiseProbe> m_loadout;
    KcSplitterWindow* m_splitter = nullptr;
    KcTextWindow* m_text = nullptr;
    KcTextWindow* m_manifest = nullptr;
    KcPackage m_base_gui;
    std::vector<std::string> m_tables;
};
