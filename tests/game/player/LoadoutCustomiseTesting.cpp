#include "game/player/LoadoutCustomiseTesting.h"

#include <algorithm>
#include <filesystem>

#include "engine/app/GUIScreen.h"
#include "engine/app/Game.h"
#include "engine/app/SoundDevice.h"
#include "engine/gui/Font.h"
#include "engine/gui/GuiTesting.h"
#include "engine/gui/HtmlEntity.h"
#include "engine/gui/HtmlParagraph.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/Config.h"
#include "engine/resources/LocalisedText.h"
#include "engine/script/Args.h"
#include "engine/utils/Registry.h"
#include "engine/world/Sim.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/MountPoint.h"
#include "support/CargoTable.h"
#include "support/RunningGame.h"

namespace
{
// Adds nothing to KcGUIScreen. It exists to have a registered class name that PushScreen can be
// given as a string.
class KcCustomiseTestScreen : public KcGUIScreen
{
    KM_DECLARE_CLASS(KcCustomiseTestScreen);
};
KM_DEFINE_CLASS(KcCustomiseTestScreen, KcGUIScreen);

// Takes the place of the script's select handler and counts the calls without passing them on to
// the screen.
void RecordSelect(KcArgs&, KcScriptTask&)
{
    ++CustomiseSelectCalls();
}

void RecordBack(KcArgs&, KcScriptTask&)
{
    ++CustomiseBackCalls();
}

// The page's colours are bytes over 256.
bool IsRed(const KcColour& colour)
{
    // Full red arrives as 255/256, about 0.996, and not as 1, so the channels are compared with
    // thresholds.
    return colour.r > 0.9f && colour.g < 0.1f && colour.b < 0.1f;
}
}  // namespace

// The counter is returned by reference so that the native above and the tests share it. It lasts
// for the whole process, so the fixture's constructor sets it to zero.
unsigned& CustomiseSelectCalls()
{
    static unsigned calls = 0;
    return calls;
}

unsigned& CustomiseBackCalls()
{
    static unsigned calls = 0;
    return calls;
}

CustomiseScreenTest::CustomiseScreenTest()
{
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString("qcWindowAvatarFactory"));
    // Create takes no argument and makes the application from this name, so the name has to be set
    // first.
    KcApp::m_class_name = "KcRunningGame";
    KcGame::m_full_screen = false;
    KcApp::Create();
    KcRunningGame::Instance().Run();
    // The screen's frame takes the engine's viewport, which is the device's
    // only when the engine was first used after the device was made: an
    // earlier test may have left it at another size.
    KcGraphicsEngine::Instance().SetViewportToWindow();
    KcRunningGame::Instance().PushScreen("KcCustomiseTestScreen");
    Frame();
    std::filesystem::create_directories(m_templates.Folder().Path() / "fonts");
    for (const char* font : {"fonts/handelgothic bt_8pt.frf", "fonts/handelgothic bt_7pt.frf"}) {
        EXPECT_TRUE(KMakeTestFont()->WriteToFile(m_templates.Folder().Path(font).c_str()));
    }
    // Live packages are found by the lower-case name.
    m_base_gui.SetName("qbasegui");
    m_base_gui.RegisterNative("SPCustomiseScreen_OnSelect", &RecordSelect);
    m_base_gui.RegisterNative("SPCustomiseScreen_OnBackButton", &RecordBack);
    KcRegistry::Instance().FinishInstanceRegistration();
    CustomiseSelectCalls() = 0;
    CustomiseBackCalls() = 0;
    // Every cue the screen queues has a sound, so that each is recorded.
    KiSoundDevice::Create("KcRecordingSoundDevice");
    for (int cue = 0; cue < KcWindow::S_Count; ++cue) {
        // Each cue is registered under its own number, as cue0, cue1 and so on, so that a played
        // sound can be traced back to the cue that asked for it.
        KcWindow::RegisterSound(("cue" + std::to_string(cue)).c_str(), cue);
    }
}

CustomiseScreenTest::~CustomiseScreenTest()
{
    // The screen was built on a reference to the loadout, so it goes first. The global instance is
    // cleared before the loadout is freed, so that it is not left pointing at a dead object.
    m_screen.reset();
    qcLoadout::SetInstance(nullptr);
    m_loadout.reset();
    KcWindow::UnregisterSounds();
    KiSoundDevice::Destroy();
    KcApp::Destroy();
    KcApp::m_class_name = "";
    KcGame::m_full_screen = true;
    KcConfig::Instance().SetValue("Game", "GUIAvatarFactory", KcString(""));
    qcInventory::Destroy();
    for (const std::string& table : m_tables) {
        KcLocalisedText::Instance().Remove(table.c_str());
    }
    KPurgeTestResources();
    if (m_sample_universe) {
        KiSim::DestroyCache();
    }
    // A started customisation switches avatar loading off. A test that does not end it would
    // otherwise leave it off for the tests that follow.
    KiSim::SetAvatarLoading(true);
}

void CustomiseScreenTest::UseSampleUniverse()
{
    KiSim::DestroyCache();
    KiSim::CreateCache();
    // Files already in the template folder, such as the fonts written by the constructor, are
    // kept: skip_existing passes over them instead of failing.
    std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
    m_sample_universe = true;
}

void CustomiseScreenTest::AddTextTable(const char* name, const char* rows)
{
    m_templates.Write((std::string("text/") + name + ".csv").c_str(), rows);
    // The table's URL is remembered for the destructor, which removes it from the shared
    // LocalisedText. The file is text/name.csv, while the URL has no extension.
    m_tables.push_back(std::string("csv:/text/") + name);
    KcLocalisedText::Instance().Add(m_tables.back().c_str());
}

// ASSERT_NE can only be used in a function returning void. If there is no current screen it leaves
// here with the windows unmade.
void CustomiseScreenTest::OpenScreen()
{
    qcInventory::Create();
    m_loadout = std::make_unique<LoadoutProbe>();
    qcLoadout::SetInstance(m_loadout.get());
    m_screen = std::make_unique<CustomiseProbe>(*m_loadout);

    KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
    ASSERT_NE(screen, nullptr);
    KcWindowManager* manager = screen->WindowManager();
    m_splitter = new KcSplitterWindow(manager, 2, KcSplitterWindow::SS_Horizontal);
    m_splitter->Set(screen->TopWindow(), {0, 0, 220, 200}, 20);
    m_text = new KcTextWindow(manager);
    m_text->Set(screen->TopWindow(), {240, 0, 400, 200}, "");
    m_manifest = new KcTextWindow(manager);
    m_manifest->Set(screen->TopWindow(), {400, 0, 600, 400}, "");
    m_screen->SetManifestWindow(m_manifest->ID());
}

void CustomiseScreenTest::Frame(unsigned milliseconds)
{
    // The clock moves before the tick, so the frame already sees the new time.
    m_clock.Advance(milliseconds);
    KcRunningGame::Instance().Tick();
}

// Looked up afresh on each call, because the list may be replaced when the level changes. Other
// children, such as a scroll bar, are skipped, and the result is null when the pane or the list is
// missing.
KcListBox* CustomiseScreenTest::List() const
{
    KcWindow* pane = m_splitter->BottomWindow();
    for (KcTree* child = pane ? pane->FirstChild() : nullptr; child; child = child->NextSibling()) {
        if (KcListBox* list = KcListBox::Cast(KcWindow::Cast(child))) {
            return list;
        }
    }
    return nullptr;
}

std::vector<std::string> CustomiseScreenTest::Captions() const
{
    std::vector<std::string> captions;
    for (unsigned i = 0; List() && i < List()->NumEntries(); ++i) {
        captions.push_back(Entry(i)->Title().CString());
    }
    return captions;
}

std::vector<int> CustomiseScreenTest::Ids() const
{
    std::vector<int> ids;
    // Read from the screen's own array and not from the list box, so comparing them with Captions
    // shows whether the two have stayed in step.
    for (const int id : m_screen->m_customise_entry_ids) {
        ids.push_back(id);
    }
    return ids;
}

int CustomiseScreenTest::PositionOf(int id) const
{
    const std::vector<int> ids = Ids();
    for (unsigned i = 0; i < ids.size(); ++i) {
        if (ids[i] == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Needs a list on the screen. The update is what lets the explanation and the manifest follow the
// new focus.
void CustomiseScreenTest::Focus(int position)
{
    List()->SetFocusedEntry(position);
    m_screen->UpdateCustomisedLoadoutTextBox();
}

bool CustomiseScreenTest::Choose(int id)
{
    const int position = PositionOf(id);
    if (position == -1) {
        // This records a failure without leaving the function, so the false result tells the
        // caller that nothing was selected.
        ADD_FAILURE() << "no entry " << id;
        return false;
    }
    Focus(position);
    m_screen->OnCustomiseScreenSelect();
    return true;
}

int CustomiseScreenTest::Select(int position)
{
    Focus(position);
    // Drops whatever cue the focus change caused, so that the one returned belongs to the select.
    // The result is -1 when it made no sound.
    Cues();
    m_screen->OnCustomiseScreenSelect();
    const std::vector<int> cues = Cues();
    return cues.empty() ? -1 : cues.front();
}

// A queued cue is not in the record until it is played, hence the first call. Select counts on a
// call here clearing what was recorded so far.
std::vector<int> CustomiseScreenTest::Cues()
{
    KcWindow::PlayQueuedSoundCue();
    return KPlayedCues();
}

bool CustomiseScreenTest::CuePlayed(int cue)
{
    const std::vector<int> cues = Cues();
    return std::find(cues.begin(), cues.end(), cue) != cues.end();
}

// Gives I_None when there is no avatar or no visible icon, and -1 when an icon is shown that
// matches no known cell.
int CustomiseScreenTest::Icon(unsigned position) const
{
    using A = qcCustomisableWindowAvatar;
    A::sIcon icon;
    const A* avatar = A::Of(Entry(position));
    if (!avatar || !avatar->AlphaMappedIcon(icon, 0) || icon.m_area.Width() <= 0) {
        return A::I_None;
    }
    // An icon is known by the cell of the alpha map it shows.
    for (int kind = A::I_Chosen; kind < A::icon_count; ++kind) {
        if (icon.m_area.left == A::m_icons[kind].x && icon.m_area.top == A::m_icons[kind].y) {
            return kind;
        }
    }
    return -1;
}

std::vector<int> CustomiseScreenTest::Icons() const
{
    std::vector<int> icons;
    for (unsigned i = 0; List() && i < List()->NumEntries(); ++i) {
        icons.push_back(Icon(i));
    }
    return icons;
}

bool CustomiseScreenTest::Shows(const KcTextWindow* window)
{
    // A window can hold paragraphs with nothing in them, so their mere presence does not count as
    // showing text.
    for (const KcHtmlParagraph& paragraph : window->Paragraphs()) {
        if (!paragraph.Empty()) {
            return true;
        }
    }
    return false;
}

std::string CustomiseScreenTest::Plain(const KcTextWindow* window, bool red_only)
{
    std::string text;
    for (const KcHtmlParagraph& paragraph : window->Paragraphs()) {
        for (const KcHtmlLine& line : paragraph.Lines()) {
            for (const auto& entity : line.Entities()) {
                // Entities other than characters fail the cast and are left out. With red_only
                // set, characters in other colours are left out too.
                const auto* character = dynamic_cast<const kcHtmlCharacter*>(entity.get());
                if (character && (!red_only || IsRed(character->FontEntry().Colour()))) {
                    text += character->Character();
                }
            }
            text += ' ';
        }
        text += '\n';
    }
    // Lines broken at a blank keep it.
    for (std::size_t at = text.find("  "); at != std::string::npos; at = text.find("  ")) {
        // One blank goes at a time and the search starts over, so a run of three shrinks to two
        // and then to one.
        text.erase(at, 1);
    }
    return text;
}

std::string CustomiseScreenTest::Explanation(bool red_only) const
{
    std::string text = Plain(m_text, red_only);
    // Blanks and line ends are removed so that the result does not depend on where the window
    // wraps: "Pick the engines" reads as "Picktheengines".
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\n'; }), text.end());
    return text;
}

namespace
{
const char* const fitting_texts = "customise_emptymagazine,Empty\ncustomise_fillall,Fill all\n"
                                  "Cargo_InternalMissileMagazine,Internal magazine\ncustomise_none,None\n"
                                  "encyclopaedia_back,Back\ndogfight,Dogfight\nrocket,Rockets\nflare,Flares\n"
                                  "customise_maximumcapacity,Capacity \ncustomise_pylonhardpoint,Hardpoint\n"
                                  "player_rocket_magazine,Rocket pods\n";
}  // namespace

FittingScreenTest::FittingScreenTest()
{
    UseSampleUniverse();
    AddTextTable("customise_fitting", fitting_texts);
    // No rows are written for this table here. It is added by URL, and listed so that the
    // destructor removes it as well.
    m_tables.emplace_back("csv:/text/player_systems");
    KcLocalisedText::Instance().Add(m_tables.back().c_str());
    const struct
    {
        int m_type;
        const char* m_template;
    } cargo[] = {{C_Twinpack, "ini:/subsims/systems/player/missile_launcher_twinpack"},
                 {C_Quadpack, "ini:/subsims/systems/player/missile_launcher_quadpack"},
                 {C_Countermeasures, "ini:/subsims/systems/player/countermeasure_launcher"},
                 {C_InternalMagazine, "ini:/subsims/systems/player/subsystems/internal_magasine"},
                 {C_Seekers, "ini:/sims/munitions/seeker"},
                 {C_Rockets, "ini:/sims/munitions/rocket"},
                 {C_Flares, "ini:/sims/munitions/flare"},
                 {C_FighterCannon, "ini:/subsims/systems/player/turret_fighter_cannon"},
                 {C_LightCannon, "ini:/subsims/systems/player/light_cannon"},
                 {C_AutoTurret, "ini:/subsims/systems/player/dock_on_turret"},
                 {C_TurretFighter, ""},
                 {C_RemoteFighter, ""}};
    qcInventory* inventory = qcInventory::Create();
    for (const auto& item : cargo) {
        inventory->AddCargoType(*new qcCargo(item.m_type, "cargo_name", true, 1, false, 0, true, 1, item.m_template, "",
                                             *item.m_template != '\0'));
    }
    OpenScreen();
    // Needs both the loadout, which OpenScreen has just made, and the cargo types added above.
    RegisterFittableAmmoTypes(*m_loadout, *inventory);
    // Follows the order of dependence: the ship picks the template, the fitted array is laid out
    // from that template, and the free cargo slots are read from it, with 0 if it gives no
    // cargo_space.
    m_loadout->m_ship = qcLoadout::S_HeavyCorvette;
    m_loadout->m_loadout_template = LoadTemplate(qcLoadout::m_template_ini[qcLoadout::S_HeavyCorvette]);
    qcLoadout::CreateSubsimsArray(m_loadout->m_fitted_subsims, m_loadout->m_loadout_template);
    m_loadout->m_unused_internal_cargo_slots = m_loadout->m_loadout_template.Integer("Properties", "cargo_space", 0);
}

// The index counts the subsims of the current ship's template and must name a mount point. Any
// other kind fails the test before something is fitted.
void FittingScreenTest::Fit(unsigned index, const char* system, int cargo)
{
    const auto* mount = KObjectCast<qcMountPoint>(m_loadout->m_template_subsims[m_loadout->m_ship][index]);
    ASSERT_NE(mount, nullptr) << index;
    m_loadout->AddShipSystem({mount, index}, cargo, system, 0);
}

std::vector<std::string> FittingScreenTest::Magazines(unsigned launcher) const
{
    std::vector<std::string> urls;
    if (launcher < m_loadout->m_launcher_magazines.Count()) {
        for (const int k : m_loadout->m_launcher_magazines[launcher]) {
            // The launcher's list holds subsim indices, which At turns into URLs. A launcher past
            // the end of the array gives an empty result.
            urls.push_back(At(static_cast<unsigned>(k)));
        }
    }
    return urls;
}
