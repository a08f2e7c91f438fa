// The customisation screen's machine: the level stack over the modes'
// dispatch tables, the breadcrumb and option list in the scripts' splitter
// window, the explanation window and the manifest that follows the focus.
// The windows the scripts own are held by object id and looked up at each
// use, so a window they destroyed is simply not used.

#include <bit>

#include "engine/app/GUIScreen.h"
#include "engine/gui/Button.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/SplitterWindow.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/TextWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/HTMLParser.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/world/Sim.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutCustomiseScreen.h"
#include "game/player/LoadoutSupport.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"

namespace
{
const char* const select_function = "qBaseGUI.SPCustomiseScreen_OnSelect";
const char* const back_function = "qBaseGUI.SPCustomiseScreen_OnBackButton";
const char* const gui_texture = "texture:/images/gui/gui";
const char* const strip_font = "font:/fonts/handelgothic bt_8pt";
const char* const button_font = "font:/fonts/handelgothic bt_7pt";
constexpr int strip_height = 13;
constexpr int button_height = 16;
constexpr int scrollbar_strip = 13;
// The overview list uses the category values as entry ids, and those also index the four-element
// arrays below. The upgrades entry takes 4, the first id past them, so it can't be mistaken for a
// category.
constexpr int ship_upgrades_entry = 4;
// Indexed by eCustomisationCategory from CC_Propulsion to CC_General, as are category_instructions
// and m_customisation_category_names. The three arrays must keep the same order, or an entry would
// scroll to one section and explain another.
const char* const category_anchors[] = {"propulsion", "offensive", "defensive", "general"};
const char* const category_instructions[] = {"customise_propulsioninstructions", "customise_offensiveinstructions",
                                             "customise_defensiveinstructions", "customise_generalinstructions"};

// Mount-point types (bits) by the category their systems belong to.
constexpr int propulsion_mounts = 1 | 2 | 4 | 8 | 64 | 256 | 512;
constexpr int defensive_mounts = 128;
constexpr int offensive_mounts = 2048 | 4096 | 0x10000 | 0x20000;
// This set serves a separate question from the category sets and overlaps them. Bit 32 is in none
// of the category sets, so such a mount point is vital and yet falls under CC_General.
constexpr int vital_mounts = 1 | 8 | 32 | 64 | 256;

// Every type is one bit; a value of several is none of them.
bool TypeAmong(int type, int types)
{
    // The cast is needed because has_single_bit takes unsigned types only. With types =
    // propulsion_mounts, type 2 passes, 0 fails for having no bit, and 3 fails although both of
    // its bits are in the set.
    return std::has_single_bit(static_cast<unsigned>(type)) && (type & types) != 0;
}

// Turns a stored id back into a typed pointer, or null when the window is gone or is of another
// class. The result is good for immediate use; keep the id, not the pointer, across anything that
// rebuilds the panes.
template<class T>
T* WindowOfClass(unsigned id)
{
    KcWindow* window = KcWindow::FindWindow(id);
    return window && window->IsKindOf(T::StaticClass()) ? static_cast<T*>(window) : nullptr;
}

// The counterpart of WindowOfClass for windows handed in by the scripts. A null window or one of
// the wrong class is stored as 0, so the class is checked on the way in as well as at each lookup.
template<class T>
unsigned IdOfClass(KcWindow* window)
{
    return window && window->IsKindOf(T::StaticClass()) ? window->ID() : 0;
}

// An option button of the current GUI screen, not yet in a list; null
// without a screen. The game's factory gives buttons the engine's avatar,
// so the customisable one that records the look is attached here.
KcButton* NewCustomisationButton(int width, const KcString& caption)
{
    KcGUIScreen* screen = KcGUIScreen::CurrentScreen();
    if (!screen || !screen->WindowManager()) {
        return nullptr;
    }
    auto* button = new KcButton(screen->WindowManager());
    button->Set(nullptr, {0, 0, width, button_height});
    button->SetTitle(caption);
    button->AttachAvatar(new qcCustomisableWindowAvatar(button));
    return button;
}

const KcColour black(0.0f, 0.0f, 0.0f);
const KcColour amber(1.0f, 0.749f, 0.0f);
}  // namespace

// The three tables are indexed directly by m_customisation_mode, so their rows must follow the
// order of eCustomisationMode. This one fills the list, the next explains the focused entry and
// the third acts on a chosen one. A mode added without a row would get a null pointer, which the
// callers test for before the call.
const qcLoadoutCustomiseScreen::tCreateOptionsFunction
    qcLoadoutCustomiseScreen::m_create_options_functions[customisation_mode_count] = {
        &qcLoadoutCustomiseScreen::CreateShipOverviewOptions,  // ShipOverview
        &qcLoadoutCustomiseScreen::CreateCategoryViewOptions,  // CategoryView
        &qcLoadoutCustomiseScreen::CreateSystemViewOptions,  // SystemView
        &qcLoadoutCustomiseScreen::CreateUpgradeViewOptions,  // UpgradeView
        &qcLoadoutCustomiseScreen::CreateCPUOptionsOptions,  // CPUOptions
        &qcLoadoutCustomiseScreen::CreateCPUProgramsOptions,  // CPUPrograms
        &qcLoadoutCustomiseScreen::CreateMissileLauncherOptions,  // MissileLauncherView
        &qcLoadoutCustomiseScreen::CreateMissileCategoriesOptions,  // MissileCategoriesView
        &qcLoadoutCustomiseScreen::CreateMissileMagazineOptions,  // MissileMagazineView
        &qcLoadoutCustomiseScreen::CreatePylonOptions,  // PylonView
        &qcLoadoutCustomiseScreen::CreateTurretFighterOptions,  // TurretFighterView
        &qcLoadoutCustomiseScreen::CreateTurretFighterCannonOptions,  // TurretFighterCannonView
        &qcLoadoutCustomiseScreen::CreateTurretFighterMagazineOptions,  // TurretFighterMagazineView
        &qcLoadoutCustomiseScreen::CreateShipUpgradesOptions,  // ShipUpgrades
        &qcLoadoutCustomiseScreen::CreateDockOnArmsOptions,  // DockOnArms
};
const qcLoadoutCustomiseScreen::tCreateTextFunction
    qcLoadoutCustomiseScreen::m_create_text_functions[customisation_mode_count] = {
        &qcLoadoutCustomiseScreen::CreateShipOverviewText,  // ShipOverview
        &qcLoadoutCustomiseScreen::CreateCategoryViewText,  // CategoryView
        &qcLoadoutCustomiseScreen::CreateSystemViewText,  // SystemView
        &qcLoadoutCustomiseScreen::CreateUpgradeViewText,  // UpgradeView
        &qcLoadoutCustomiseScreen::CreateCPUOptionsText,  // CPUOptions
        &qcLoadoutCustomiseScreen::CreateCPUProgramsText,  // CPUPrograms
        &qcLoadoutCustomiseScreen::CreateMissileLauncherText,  // MissileLauncherView
        &qcLoadoutCustomiseScreen::CreateMissileCategoriesText,  // MissileCategoriesView
        &qcLoadoutCustomiseScreen::CreateMissileMagazineText,  // MissileMagazineView
        &qcLoadoutCustomiseScreen::CreatePylonText,  // PylonView
        &qcLoadoutCustomiseScreen::CreateTurretFighterText,  // TurretFighterView
        &qcLoadoutCustomiseScreen::CreateTurretFighterCannonText,  // TurretFighterCannonView
        &qcLoadoutCustomiseScreen::CreateTurretFighterMagazineText,  // TurretFighterMagazineView
        &qcLoadoutCustomiseScreen::CreateShipUpgradesText,  // ShipUpgrades
        &qcLoadoutCustomiseScreen::CreateDockOnArmsText,  // DockOnArms
};
const qcLoadoutCustomiseScreen::tSelectFunction qcLoadoutCustomiseScreen::m_select_functions[customisation_mode_count] =
    {
        &qcLoadoutCustomiseScreen::SelectShipOverview,  // ShipOverview
        &qcLoadoutCustomiseScreen::SelectCategoryView,  // CategoryView
        &qcLoadoutCustomiseScreen::SelectSystemView,  // SystemView
        &qcLoadoutCustomiseScreen::SelectUpgradeView,  // UpgradeView
        &qcLoadoutCustomiseScreen::SelectCPUOptions,  // CPUOptions
        &qcLoadoutCustomiseScreen::SelectCPUPrograms,  // CPUPrograms
        &qcLoadoutCustomiseScreen::SelectMissileLauncher,  // MissileLauncherView
        &qcLoadoutCustomiseScreen::SelectMissileCategories,  // MissileCategoriesView
        &qcLoadoutCustomiseScreen::SelectMissileMagazine,  // MissileMagazineView
        &qcLoadoutCustomiseScreen::SelectPylon,  // PylonView
        &qcLoadoutCustomiseScreen::SelectTurretFighter,  // TurretFighterView
        &qcLoadoutCustomiseScreen::SelectTurretFighterCannon,  // TurretFighterCannonView
        &qcLoadoutCustomiseScreen::SelectTurretFighterMagazine,  // TurretFighterMagazineView
        &qcLoadoutCustomiseScreen::SelectShipUpgrades,  // ShipUpgrades
        &qcLoadoutCustomiseScreen::SelectDockOnArms,  // DockOnArms
};
const KcString qcLoadoutCustomiseScreen::m_customisation_category_names[4] = {
    "customise_propulsion", "customise_offensive", "customise_defensive", "customise_general"};
const int qcLoadoutCustomiseScreen::m_button_width = 196;
const int qcLoadoutCustomiseScreen::m_scrollbar_width = 12;
// 196 - 12 - 4 = 180 pixels: the button width used once a list needs a scrollbar, with 4 pixels
// left between the two. It is also the width the list itself is cut to.
const int qcLoadoutCustomiseScreen::m_thin_button_width = m_button_width - m_scrollbar_width - 4;

// ---- the windows ----

KcSplitterWindow* qcLoadoutCustomiseScreen::CustomiseSplitter() const
{
    return WindowOfClass<KcSplitterWindow>(m_customise_splitter);
}

KcTextWindow* qcLoadoutCustomiseScreen::CustomiseText() const
{
    return WindowOfClass<KcTextWindow>(m_customise_text);
}

KcListBox* qcLoadoutCustomiseScreen::CustomiseList() const
{
    return WindowOfClass<KcListBox>(m_customise_list);
}

KcTextWindow* qcLoadoutCustomiseScreen::ManifestWindow() const
{
    return WindowOfClass<KcTextWindow>(m_manifest_window);
}

// m_customise_entry_ids runs parallel to the list's entries, so a position in the list finds the
// id its button was added with. A position of -1, meaning no focus, or one past the end gives -1.
int qcLoadoutCustomiseScreen::CustomiseEntryId(int position) const
{
    return position >= 0 && static_cast<unsigned>(position) < m_customise_entry_ids.Count()
               ? m_customise_entry_ids[static_cast<unsigned>(position)]
               : -1;
}

// ---- the entry points ----

void qcLoadoutCustomiseScreen::StartCustomisedLoadout(KcWindow* splitter, KcWindow* text)
{
    // The modes create many subsims only to read their properties.
    KiSim::SetAvatarLoading(false);
    // Only ids are kept, and they must be stored before the mode is set, because
    // SetCustomisedLoadoutMode builds its panes inside the splitter found through them.
    m_customise_splitter = IdOfClass<KcSplitterWindow>(splitter);
    m_customise_text = IdOfClass<KcTextWindow>(text);
    // Levels left from an earlier session are dropped first, so that the overview is the root
    // again. OnCustomiseScreenBack and CurrentCategory both rely on the oldest level being that
    // root.
    m_customise_levels.RemoveAll();
    m_customise_levels.AddHead(sCustomisationLevel{});
    SetCustomisedLoadoutMode(CM_ShipOverview);
}

// Pairs with StartCustomisedLoadout: it switches avatar loading back on, which would otherwise
// stay off for every subsim created later. The current ship's loadout is marked L_Custom whether
// or not anything was changed, provided the ship index is within the array.
void qcLoadoutCustomiseScreen::EndCustomisedLoadout()
{
    m_customise_levels.RemoveAll();
    if (m_loadout.m_ship < m_loadout.m_ship_loadouts.Count()) {
        m_loadout.m_ship_loadouts[m_loadout.m_ship].m_id = qcLoadout::L_Custom;
    }
    m_customise_list = 0;
    KiSim::SetAvatarLoading(true);
}

// Meant to be called repeatedly: it compares the focused position with m_customise_last_entry and
// does the explaining work only when they differ. Setting m_customise_last_entry to -1 elsewhere
// is how the other methods ask for a fresh explanation of an entry at the same position. The
// delayed manifest update also depends on these calls.
void qcLoadoutCustomiseScreen::UpdateCustomisedLoadoutTextBox()
{
    KcListBox* list = CustomiseList();
    int position = list ? list->FocusedEntry() : -1;
    // Without a focused entry, a single-selection list falls back to its selected one, so the
    // explanation stays on the choice. Dropping the warning on each such call is cheap, since
    // SetCargoSpaceWarning returns at once when nothing changes.
    if (list && position == -1 && list->SelectionType() == KcListBox::SELECT_SINGLE) {
        list->SelectedIndex(position);
        SetCargoSpaceWarning(false);
    }
    if (position != m_customise_last_entry) {
        // The warning belongs to the entry just left. It is cleared before the new entry's explain
        // function runs, so that function can raise it again for its own entry.
        SetCargoSpaceWarning(false);
        if (KcTextWindow* text = CustomiseText()) {
            text->SetText("");
        }
        const int id = CustomiseEntryId(position);
        const tCreateTextFunction explain = m_create_text_functions[m_customisation_mode];
        // The back and none entries have no explanation and no place in the manifest, so the text
        // stays blank and the manifest's highlight is removed. The mode functions are therefore
        // not called with these two ids from here.
        if (position == -1 || id == back_entry || id == none_entry) {
            CancelManifestFocus();
        } else if (explain) {
            (this->*explain)(id);
        }
        m_customise_last_entry = position;
    }
    // Runs the update that SetCargoSpaceWarning put off. The comparison is strict: a time of 10500
    // is acted on at 10501 at the earliest. Setting the time back to no_manifest_update makes it
    // happen once per request.
    if (m_manifest_update_time < KnTimeWin32::AppTime()) {
        UpdateManifest();
        m_manifest_update_time = no_manifest_update;
    }
}

void qcLoadoutCustomiseScreen::OnCustomiseScreenSelect()
{
    const KcListBox* list = CustomiseList();
    const int position = list ? list->FocusedEntry() : -1;
    if (position == -1) {
        return;
    }
    const int id = CustomiseEntryId(position);
    // Back is handled here for all modes, so the select functions need not know about back_entry.
    // They do get none_entry, which is a real choice.
    if (id == back_entry) {
        OnCustomiseScreenBack();
        return;
    }
    // A select function may change the mode, which deletes the panes and makes a new list. The
    // list pointer fetched above must not be used after this call.
    if (const tSelectFunction select = m_select_functions[m_customisation_mode]) {
        (this->*select)(id);
    }
    // The position can be the same after the selection while the entry behind it, or its state,
    // has changed. Forgetting the last position makes the update below explain it again.
    m_customise_last_entry = -1;
    UpdateCustomisedLoadoutTextBox();
}

// Returns false at the root, where there is no level to go back to and nothing is changed. With
// overview, category and system on the stack, it removes the system level and rebuilds the
// category level from its stored mode, including the focus it had when it was left.
bool qcLoadoutCustomiseScreen::OnCustomiseScreenBack()
{
    if (m_customise_levels.Count() < 2) {
        return false;
    }
    m_customise_levels.RemoveHead();
    SetCustomisedLoadoutMode(m_customise_levels.Head()->m_value.m_mode);
    return true;
}

// ---- modes and levels ----

void qcLoadoutCustomiseScreen::SetCustomisedLoadoutMode(eCustomisationMode mode)
{
    // The mode must be set before CreateListBoxEntries, which picks its builder by it. The
    // scrollbar flag is cleared too, so each mode starts with wide buttons and turns to thin ones
    // only when its own entries overflow.
    m_customisation_mode = mode;
    m_customise_scrollbar = false;
    if (KcListBox* list = CustomiseList()) {
        list->SetEntries({});
        list->SetSelectionType(KcListBox::SELECT_SINGLE);
        const KcRect<int> area = list->ClientArea();
        const KcRect<int> own{area.left, area.top, area.right, area.top + 10};
        list->SetClientArea(own);
        list->SetCanvas(own);
    }
    // The ids must be emptied along with the entries, since the two are matched by position. Ids
    // left over from a longer list would answer for positions the new list does not have.
    m_customise_entry_ids.Clear(false);
    CreateListBoxEntries();
    // Looked up again because the builder normally replaces the list through
    // UpdateCustomisationSplitterWindow. The stored focus then overrides the entry 0 that
    // CreateListBoxEntries chose; it is checked against the new count because the options may have
    // become fewer since the level was left.
    KcListBox* list = CustomiseList();
    const int focused = m_customise_levels.Head() ? m_customise_levels.Head()->m_value.m_focused_entry : -1;
    if (list && focused != -1 && static_cast<unsigned>(focused) < list->NumEntries()) {
        list->SetFocusedEntry(focused);
    }
    m_customise_last_entry = -1;
    if (KcTextWindow* text = CustomiseText()) {
        text->SetText("");
    }
}

// Goes one level deeper. The index is kept in the level for later use, such as the category that
// CurrentCategory reads from the second level. The title starts empty and is filled in when the
// mode's builder calls UpdateCustomisationSplitterWindow.
void qcLoadoutCustomiseScreen::ChangeCustomisationMode(int index, eCustomisationMode mode)
{
    // The focus has to be saved into the old head before the new level is pushed and before the
    // list is rebuilt; afterwards the old position could no longer be read. The new level gets -1,
    // which leaves the focus on its first entry.
    if (auto* head = m_customise_levels.Head()) {
        const KcListBox* list = CustomiseList();
        head->m_value.m_focused_entry = list ? list->FocusedEntry() : -1;
    }
    m_customise_levels.AddHead(sCustomisationLevel{index, mode, "", -1});
    SetCustomisedLoadoutMode(mode);
}

void qcLoadoutCustomiseScreen::CreateListBoxEntries()
{
    KcWindow::PlayQueuedSoundCue();
    if (const tCreateOptionsFunction build = m_create_options_functions[m_customisation_mode]) {
        (this->*build)();
    } else {
        // A mode without options of its own still offers the way back.
        UpdateCustomisationSplitterWindow(m_customise_levels.Head() ? m_customise_levels.Head()->m_value.m_title
                                                                    : KcString());
    }
    // Added after the mode's own options, so back is the last entry. The overview is the root and
    // gets none.
    if (m_customisation_mode != CM_ShipOverview) {
        AddCustomisedBackButton();
    }
    KcListBox* list = CustomiseList();
    if (list && list->NumEntries() > 0) {
        list->SetFocusedEntry(0);
    }
}

// ---- the breadcrumb and the list box ----

void qcLoadoutCustomiseScreen::UpdateCustomisationSplitterWindow(const KcString& title)
{
    // The title is stored in the head level, so the strips of the levels above can be drawn again
    // later without asking their modes.
    if (m_customise_levels.Head()) {
        m_customise_levels.Head()->m_value.m_title = UpperCased(title);
    }
    // Cleared before the splitter is looked up, so that when the splitter is gone the old list's
    // id is not kept and the callers find no list to add to.
    m_customise_list = 0;
    KcSplitterWindow* splitter = CustomiseSplitter();
    if (!splitter) {
        return;
    }
    // Both panes are discarded with what they hold, and SetSplit provides new ones, which is why
    // they are fetched again after it. The height is 13 pixels a level plus 14: three levels give
    // 53, of which the strips use 39.
    delete splitter->TopWindow();
    delete splitter->BottomWindow();
    splitter->SetSplit(static_cast<unsigned>(strip_height * static_cast<int>(m_customise_levels.Count()) + 14));
    KcWindow* top = splitter->TopWindow();
    KcWindow* bottom = splitter->BottomWindow();
    int k = 0;
    // New levels go in at the head, so walking from the tail puts the root on the top strip and
    // the current level at the bottom. Strip k covers 13k to 13k + 13, so the third runs from 26
    // to 39. Strips below the root are indented and get a texture whose cells are 13 pixels high,
    // as the strip is.
    for (auto* node = m_customise_levels.Tail(); node; node = decltype(m_customise_levels)::Previous(node), ++k) {
        auto* strip = new KcStaticWindow(splitter->WindowManager());
        strip->Set(top, {0, strip_height * k, top->ClientArea().Width(), strip_height * k + strip_height});
        strip->SetFont(strip_font);
        strip->SetTitle(node->m_value.m_title);
        if (qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(strip)) {
            avatar->SetTextFormatting(false, k == 0 ? 9 : 22);
            avatar->SetStateColours(amber, amber, amber);
            if (k != 0) {
                const KcRect<int> a{24, 69, 42, 82};
                const KcRect<int> b{43, 69, 44, 82};
                avatar->SetStateTextures(gui_texture, a, b, b, a, b, b, a, b, b);
            }
        }
    }
    KcRect<int> rect = bottom->ClientAreaAtOrigin();
    auto* list = new KcListBox(splitter->WindowManager());
    // The full pane is copied before rect is narrowed, because the scrollbar is placed from the
    // pane's right edge and not from the list's.
    const KcRect<int> pane = rect;
    if (m_customise_scrollbar) {
        rect.right = rect.left + m_thin_button_width;
    }
    list->Set(bottom, rect, KcListBox::SELECT_SINGLE, {});
    list->SetInputOverrideFunctions(back_function, "", select_function, "", "", back_function, "", "", "");
    list->SetSelectFunction(select_function);
    // From here CustomiseList finds the new list. A mode's builder must therefore call this method
    // before adding entries, or they would be dropped or go to the list being replaced.
    m_customise_list = list->ID();
    if (m_customise_scrollbar) {
        auto* bar = new KcVerticalScrollbar(splitter->WindowManager(), 1.5f);
        bar->Set(bottom, {pane.right - scrollbar_strip, pane.top, pane.right, pane.bottom});
        bar->SetWindowToScroll(list);
    }
    if (KcWindowManager* manager = splitter->WindowManager()) {
        manager->SetFirstControlFocus(list);
    }
}

// ---- entries ----

void qcLoadoutCustomiseScreen::AddCustomisedLoadoutButton(int id, const KcString& text, int icon)
{
    // Adds one option and records its id at the same position. Without a list or a GUI screen it
    // does nothing, and no id is recorded, so the list and the ids stay in step.
    KcListBox* list = CustomiseList();
    KcButton* button =
        list ? NewCustomisationButton(m_customise_scrollbar ? m_thin_button_width : m_button_width, UpperCased(text))
             : nullptr;
    if (!button) {
        return;
    }
    // Taken before the button is added, so it is the new entry's own position. It also stays right
    // if the list is remade below, since that keeps the order.
    const unsigned position = list->NumEntries();
    InitialiseAndAddListBoxEntry(button, icon);
    // A view area that differs from the client area means the entries no longer fit. The flag is
    // set before the remake, which reads it to narrow the list and add the scrollbar, and it keeps
    // later entries from starting another remake. After the remake the list and button pointers
    // are stale; only position and id are used.
    if (list->ViewArea() != list->ClientArea() && !m_customise_scrollbar) {
        m_customise_scrollbar = true;
        RemakeCustomisationButtonsWithScrollbar();
    }
    m_customise_entry_ids.SetSize(position + 1);
    m_customise_entry_ids[position] = id;
}

void qcLoadoutCustomiseScreen::InitialiseAndAddListBoxEntry(KcButton* button, int icon)
{
    button->SetFont(button_font);
    if (qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(button)) {
        avatar->SetTextFormatting(false, 9);
        avatar->SetStateColours(black, black, black);
        // Each cell is 1 pixel wide and 16 high, the height of a button. The nine cells go in
        // threes: neutral, focused, selected.
        const KcRect<int> neutral{3, 69, 4, 85};
        const KcRect<int> focused{11, 69, 12, 85};
        const KcRect<int> selected{19, 69, 20, 85};
        avatar->SetStateTextures(gui_texture, neutral, neutral, neutral, focused, focused, focused, selected, selected,
                                 selected);
    }
    button->SetExecutionFunction(KcString(select_function));
    button->SetInputOverrideFunctions("", "", "", "", "", back_function, "", "", "");
    SetCustomisationButtonIcon(button, icon);
    if (KcListBox* list = CustomiseList()) {
        // The list refers to its entries by window id, which is why ChangeButtonIcon and the
        // remake go through FindWindow to reach the buttons.
        list->AddEntry(button->ID());
    }
}

void qcLoadoutCustomiseScreen::SetCustomisationButtonIcon(KcButton* button, int icon)
{
    // I_None leaves the button as it is and does not remove an icon already set. The remake relies
    // on this when it adds buttons first and restores their icons afterwards.
    if (icon == qcCustomisableWindowAvatar::I_None) {
        return;
    }
    if (qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(button)) {
        const auto shown = static_cast<qcCustomisableWindowAvatar::eIcon>(icon);
        avatar->SetStateIcons(shown, shown, shown);
    }
}

// Changes the icon in place, without rebuilding the list. It stops at the first entry with the id,
// so if two entries shared one, the second would keep its icon. An unknown id changes nothing.
void qcLoadoutCustomiseScreen::ChangeButtonIcon(int id, int icon)
{
    const KcListBox* list = CustomiseList();
    for (unsigned position = 0; list && position < m_customise_entry_ids.Count(); ++position) {
        if (m_customise_entry_ids[position] == id) {
            KcWindow* window = KcWindow::FindWindow(list->Entry(position));
            if (window && window->IsKindOf(KcButton::StaticClass())) {
                SetCustomisationButtonIcon(static_cast<KcButton*>(window), icon);
            }
            return;
        }
    }
}

// Within the range the icons form pairs: an odd value is the chosen form and the even value after
// it the unchosen one. For a pair 2n - 1 and 2n, choosing turns 2n into 2n - 1, and unchoosing
// does the reverse. I_Chosen must stay odd and I_NotFitted even, or a step could leave the range.
// Icons outside it are left alone.
void qcLoadoutCustomiseScreen::SetIconSelection(int& icon, bool chosen)
{
    if (icon < qcCustomisableWindowAvatar::I_Chosen || icon > qcCustomisableWindowAvatar::I_NotFitted) {
        return;
    }
    const bool odd = icon % 2 == 1;
    if (chosen && !odd) {
        --icon;
    } else if (!chosen && odd) {
        ++icon;
    }
}

// Replaces the wide buttons with thin ones when the list first overflows. Captions and icons are
// copied out before the panes are rebuilt, because the old buttons go with them.
// m_customise_entry_ids is not touched: the entries return in the same order, so the ids still
// match.
void qcLoadoutCustomiseScreen::RemakeCustomisationButtonsWithScrollbar()
{
    struct sRemembered
    {
        KcString m_caption;
        qcCustomisableWindowAvatar::sIcon m_icons[3];
        bool m_has_icons = false;
    };
    KcArray<sRemembered> remembered;
    if (const KcListBox* list = CustomiseList()) {
        for (const unsigned id : list->Entries()) {
            KcWindow* window = KcWindow::FindWindow(id);
            sRemembered entry;
            entry.m_caption = window ? window->Title() : KcString();
            const qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(window);
            for (unsigned slot = 0; avatar && slot < 3; ++slot) {
                // A slot never given an icon reports an empty cell.
                if (avatar->AlphaMappedIcon(entry.m_icons[slot], slot) && entry.m_icons[slot].m_area.Width() > 0) {
                    // The icon is placed from the button's right edge, so it has to move left with
                    // it: x becomes 180 less the icon offset. The rest of the cell is kept as it
                    // was read.
                    entry.m_icons[slot].m_position.x = m_thin_button_width - qcCustomisableWindowAvatar::IconOffset();
                    entry.m_has_icons = true;
                }
            }
            remembered.Add(entry);
        }
    }
    UpdateCustomisationSplitterWindow(m_customise_levels.Head() ? m_customise_levels.Head()->m_value.m_title
                                                                : KcString());
    // The rebuild leaves no list when the splitter has been destroyed, and then there is nothing
    // to put the buttons in.
    if (!CustomiseList()) {
        return;
    }
    for (const sRemembered& entry : remembered) {
        KcButton* button = NewCustomisationButton(m_thin_button_width, entry.m_caption);
        if (!button) {
            return;
        }
        // Added without an icon because what was remembered are the finished cells, not the icon
        // number they came from. They are written back slot by slot below.
        InitialiseAndAddListBoxEntry(button, qcCustomisableWindowAvatar::I_None);
        qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(button);
        for (unsigned slot = 0; avatar && entry.m_has_icons && slot < 3; ++slot) {
            avatar->SetAlphaMappedIcon(entry.m_icons[slot], slot);
        }
    }
}

// The entry for leaving a place empty. Its id, none_entry, reaches the mode's select function, but
// UpdateCustomisedLoadoutTextBox shows no explanation for it.
void qcLoadoutCustomiseScreen::AddCustomisedNoneButton(bool chosen)
{
    AddCustomisedLoadoutButton(none_entry, LocalisedKey("customise_none"),
                               chosen ? qcCustomisableWindowAvatar::I_Chosen : qcCustomisableWindowAvatar::I_NotChosen);
}

void qcLoadoutCustomiseScreen::AddCustomisedBackButton()
{
    AddCustomisedLoadoutButton(back_entry, LocalisedKey("encyclopaedia_back"), qcCustomisableWindowAvatar::I_NotChosen);
}

// ---- the explanation ----

void qcLoadoutCustomiseScreen::AddLocalisedKey(KcString& text, const KcString& key, bool upper)
{
    // Appends one localised line to the caller's text. The text functions build their whole
    // explanation this way and then pass it once to SetCustomisationText, which replaces what the
    // window showed.
    const KcString field = LocalisedKey(key);
    text += upper ? UpperCased(field) : field;
    text += "\n";
}

void qcLoadoutCustomiseScreen::SetCustomisationText(KcString& text)
{
    if (KcTextWindow* window = CustomiseText()) {
        window->SetText(KcHTMLParser::HTMLiseString(text));
    }
}

// ---- the manifest ----

void qcLoadoutCustomiseScreen::UpdateManifest()
{
    KcTextWindow* manifest = ManifestWindow();
    if (!manifest) {
        return;
    }
    // Both the current offset and the one being scrolled to are read before the text is replaced
    // and put back after it. Without this, a refresh could lose the reader's place or cut short a
    // scroll started by ScrollManifest.
    const KcPoint<int> desired = manifest->DesiredViewOffset();
    const KcPoint<int> current = manifest->ViewOffset();
    manifest->SetText(m_loadout.LoadoutDescription());
    manifest->SetViewOffset(current);
    manifest->SetDesiredViewOffset(desired);
}

// The page's parser lower-cases its tags, and anchors made of localised
// names are not.
bool qcLoadoutCustomiseScreen::ScrollManifest(const KcString& tag)
{
    KcTextWindow* manifest = ManifestWindow();
    KcString lowered = tag;
    lowered.MakeLowerCase();
    return manifest && manifest->Seek(lowered);
}

// Subsims are anchored by their object id in decimal, so id 1234 seeks the tag "1234".
bool qcLoadoutCustomiseScreen::ScrollManifest(int id)
{
    KcString tag;
    tag.Format("%d", id);
    return ScrollManifest(tag);
}

void qcLoadoutCustomiseScreen::CancelManifestFocus()
{
    if (KcTextWindow* manifest = ManifestWindow()) {
        manifest->SetFocusedTarnTag("");
    }
}

// A subsim that is not a mount point is sought by its own id. For a mount point or null the
// manifest goes to the category's section instead, and with a category outside the four, such as
// CC_None, the highlight is removed.
void qcLoadoutCustomiseScreen::ScrollManifestToSubsim(const KcSubsim* subsim, eCustomisationCategory category)
{
    if (subsim && !subsim->IsKindOf(qcMountPoint::StaticClass())) {
        ScrollManifest(static_cast<int>(subsim->ID()));
    } else if (category >= CC_Propulsion && category <= CC_General) {
        ScrollManifest(KcString(category_anchors[category]));
    } else {
        CancelManifestFocus();
    }
}

void qcLoadoutCustomiseScreen::SetCargoSpaceWarning(bool on)
{
    // Returning when nothing changes also keeps a repeated request from pushing the pending update
    // further back.
    if (on == m_loadout.m_cargo_space_warning) {
        return;
    }
    m_loadout.m_cargo_space_warning = on;
    if (on) {
        // The manifest shows the warning half a second later.
        m_manifest_update_time = KnTimeWin32::AppTime() + 500;
    } else if (m_manifest_update_time != no_manifest_update) {
        m_manifest_update_time = no_manifest_update;
    } else {
        UpdateManifest();
    }
}

// ---- classification of the ship's subsims ----

qcLoadoutCustomiseScreen::eCustomisationCategory qcLoadoutCustomiseScreen::CurrentCategory() const
{
    // The category is the index stored in the level opened from the overview, so it stays the same
    // however deep the stack goes. With overview, category 2 and a system view, the answer is 2.
    // Under ship upgrades that level holds -1, which is none of the four.
    if (m_customise_levels.Count() < 2) {
        return CC_None;
    }
    // The level just above the root is the second oldest.
    return static_cast<eCustomisationCategory>(
        decltype(m_customise_levels)::Previous(m_customise_levels.Tail())->m_value.m_index);
}

// The index counts into the template subsims of the current ship. A ship or index out of range, or
// an empty slot, gives CC_General rather than an error.
qcLoadoutCustomiseScreen::eCustomisationCategory qcLoadoutCustomiseScreen::SubsimCategory(unsigned index) const
{
    const qcLoadout::tSubsims* subsims =
        m_loadout.m_ship < qcLoadout::ship_count ? &m_loadout.m_template_subsims[m_loadout.m_ship] : nullptr;
    const KcSubsim* subsim = subsims && index < subsims->Count() ? (*subsims)[index] : nullptr;
    if (!subsim) {
        return CC_General;
    }
    if (subsim->IsKindOf(qcMountPoint::StaticClass())) {
        // The mount point's type decides: 128 is defensive, 2048 offensive, and 32 matches no set
        // and becomes general. Among subsims that are not mount points, reactors count as
        // propulsion and the others as general.
        const int type = static_cast<const qcMountPoint*>(subsim)->Type();
        if (TypeAmong(type, propulsion_mounts)) {
            return CC_Propulsion;
        }
        if (TypeAmong(type, defensive_mounts)) {
            return CC_Defensive;
        }
        return TypeAmong(type, offensive_mounts) ? CC_Offensive : CC_General;
    }
    return subsim->IsKindOf(qcReactor::StaticClass()) ? CC_Propulsion : CC_General;
}

bool qcLoadoutCustomiseScreen::MountPointOfVitalSystem(const KcSubsim* subsim)
{
    return subsim && subsim->IsKindOf(qcMountPoint::StaticClass()) &&
           TypeAmong(static_cast<const qcMountPoint*>(subsim)->Type(), vital_mounts);
}

// Mount points supply their own localised name; for other subsims the name serves as the
// localisation key. Null gives an empty string.
KcString qcLoadoutCustomiseScreen::CustomisationSubsimTitle(const KcSubsim* subsim)
{
    if (!subsim) {
        return KcString();
    }
    if (subsim->IsKindOf(qcMountPoint::StaticClass())) {
        return static_cast<const qcMountPoint*>(subsim)->LocalisedMountPointName();
    }
    return LocalisedKey(subsim->Name());
}

// ---- the ship overview ----

bool qcLoadoutCustomiseScreen::PlayersShipUpgrades() const
{
    // An upgrade counts if it is in the inventory or already fitted. The fitted ones must be
    // checked too: once the last one is taken from the inventory and fitted, its count may be 0,
    // and without the check the entry for changing it would vanish from the overview.
    const auto& fitted = m_loadout.m_loadout_template.StringKeys("Modifiers", "template");
    for (const KcString& url : m_loadout.Priorities("Upgrades", "ship")) {
        if (qcLoadout::NumberOfCargoInInventory(url) != 0) {
            return true;
        }
        for (const KcString& upgrade : fitted) {
            if (upgrade == url) {
                return true;
            }
        }
    }
    return false;
}

void qcLoadoutCustomiseScreen::CreateShipOverviewOptions()
{
    // The panes and the list are made first, because AddCustomisedLoadoutButton does nothing
    // without a list. The same order holds for any mode's builder.
    UpdateCustomisationSplitterWindow(LocalisedKey(m_loadout.ShipName(m_loadout.m_ship)));
    for (int category = CC_Propulsion; category <= CC_General; ++category) {
        AddCustomisedLoadoutButton(category, LocalisedKey(m_customisation_category_names[category]),
                                   qcCustomisableWindowAvatar::I_Occupied);
    }
    if (PlayersShipUpgrades()) {
        AddCustomisedLoadoutButton(ship_upgrades_entry, LocalisedKey("customise_shipupgrades"),
                                   qcCustomisableWindowAvatar::I_Occupied);
    }
}

void qcLoadoutCustomiseScreen::CreateShipOverviewText(int id)
{
    KcString text;
    // The range check guards the arrays indexed by id. For propulsion the text is the category
    // name in capitals, followed by the lines for customise_propulsioninstructions_1 and _2. An id
    // that fits neither branch ends in an empty text.
    if (id >= CC_Propulsion && id <= CC_General) {
        ScrollManifest(KcString(category_anchors[id]));
        AddLocalisedKey(text, m_customisation_category_names[id], true);
        for (const char* part : {"_1", "_2"}) {
            AddLocalisedKey(text, KcString(category_instructions[id]) + part, false);
        }
    } else if (id == ship_upgrades_entry) {
        // The manifest is sent to its upgrades section only if the template has modifiers;
        // otherwise the highlight left by the previous entry is removed.
        if (m_loadout.m_loadout_template.CountNumber("Modifiers", "template") > 0) {
            ScrollManifest(KcString("upgrades"));
        } else {
            CancelManifestFocus();
        }
        AddLocalisedKey(text, "customise_shipupgrades", true);
        AddLocalisedKey(text, "customise_upgradesinstructions_1", false);
        AddLocalisedKey(text, "customise_upgradesinstructions_2", false);
    }
    SetCustomisationText(text);
}

// The category id becomes the index of the new level, where CurrentCategory finds it again. Ship
// upgrades belong to no category and pass -1.
void qcLoadoutCustomiseScreen::SelectShipOverview(int id)
{
    if (id == ship_upgrades_entry) {
        ChangeCustomisationMode(-1, CM_ShipUpgrades);
    } else {
        ChangeCustomisationMode(id, CM_CategoryView);
    }
}
