#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/String.h"

class KcButton;
class KcListBox;
class KcSplitterWindow;
class KcSubsim;
class KcTextWindow;
class KcWindow;
class qcLoadout;
class qcMissileLauncher;
class qcMountPoint;

// The customisation screen over the loadout: a machine of fifteen modes whose
// options refit the current ship system by system, drawn into windows the
// base screen's scripts own, with the manifest following the focused option.
// The loadout keeps the record; the screen only changes it.
class qcLoadoutCustomiseScreen
{
public:
    // The loadout outlives the screen.
    explicit qcLoadoutCustomiseScreen(qcLoadout& loadout) : m_loadout(loadout) {}
    qcLoadoutCustomiseScreen(const qcLoadoutCustomiseScreen&) = delete;
    qcLoadoutCustomiseScreen& operator=(const qcLoadoutCustomiseScreen&) = delete;

    enum eCustomisationMode : int
    {
        CM_ShipOverview = 0,
        CM_CategoryView = 1,
        CM_SystemView = 2,
        CM_UpgradeView = 3,
        CM_CPUOptions = 4,
        CM_CPUPrograms = 5,
        CM_MissileLauncherView = 6,
        CM_MissileCategoriesView = 7,
        CM_MissileMagazineView = 8,
        CM_PylonView = 9,
        CM_TurretFighterView = 10,
        CM_TurretFighterCannonView = 11,
        CM_TurretFighterMagazineView = 12,
        CM_ShipUpgrades = 13,
        CM_DockOnArms = 14,
        customisation_mode_count = 15
    };

    enum eCustomisationCategory : int
    {
        CC_Propulsion = 0,
        CC_Offensive = 1,
        CC_Defensive = 2,
        CC_General = 3,
        CC_None = 4
    };

    static constexpr int back_entry = -100;
    static constexpr int none_entry = -200;

    // The windows belong to the base screen's scripts: a splitter window
    // for the breadcrumb and the option list, a text window for the
    // explanation; a window of another class is not used.
    void StartCustomisedLoadout(KcWindow* splitter, KcWindow* text);
    // The current ship's loadout becomes the custom one.
    void EndCustomisedLoadout();
    void UpdateCustomisedLoadoutTextBox();
    void OnCustomiseScreenSelect();
    // False at the root, changing nothing.
    bool OnCustomiseScreenBack();
    int CustomisedLoadoutMode() const { return m_customisation_mode; }
    void SetManifestWindow(const unsigned& id) { m_manifest_window = id; }

protected:
    struct sCustomisationLevel
    {
        int m_index = -1;
        eCustomisationMode m_mode = CM_ShipOverview;
        KcString m_title;
        int m_focused_entry = -1;
    };

    using tCreateOptionsFunction = void (qcLoadoutCustomiseScreen::*)();
    using tCreateTextFunction = void (qcLoadoutCustomiseScreen::*)(int);
    using tSelectFunction = void (qcLoadoutCustomiseScreen::*)(int);

    void SetCustomisedLoadoutMode(eCustomisationMode mode);
    void ChangeCustomisationMode(int index, eCustomisationMode mode);
    void CreateListBoxEntries();
    void UpdateCustomisationSplitterWindow(const KcString& title);
    void AddCustomisedLoadoutButton(int id, const KcString& text, int icon);
    void AddCustomisedNoneButton(bool chosen);
    void AddCustomisedBackButton();
    void InitialiseAndAddListBoxEntry(KcButton* button, int icon);
    static void SetCustomisationButtonIcon(KcButton* button, int icon);
    void ChangeButtonIcon(int id, int icon);
    static void SetIconSelection(int& icon, bool chosen);
    void RemakeCustomisationButtonsWithScrollbar();
    static void AddLocalisedKey(KcString& text, const KcString& key, bool upper);
    void SetCustomisationText(KcString& text);
    void UpdateManifest();
    bool ScrollManifest(const KcString& tag);
    bool ScrollManifest(int id);
    void CancelManifestFocus();
    void ScrollManifestToSubsim(const KcSubsim* subsim, eCustomisationCategory category);
    eCustomisationCategory CurrentCategory() const;
    eCustomisationCategory SubsimCategory(unsigned index) const;
    static bool MountPointOfVitalSystem(const KcSubsim* subsim);
    static KcString CustomisationSubsimTitle(const KcSubsim* subsim);
    void SetCargoSpaceWarning(bool on);
    bool PlayersShipUpgrades() const;

    // The ship overview, the root.
    void CreateShipOverviewOptions();
    void CreateShipOverviewText(int id);
    void SelectShipOverview(int id);

    KcSplitterWindow* CustomiseSplitter() const;
    KcTextWindow* CustomiseText() const;
    KcListBox* CustomiseList() const;
    KcTextWindow* ManifestWindow() const;
    // The entry id at the list position; -1 outside the list.
    int CustomiseEntryId(int position) const;

    static const tCreateOptionsFunction m_create_options_functions[customisation_mode_count];
    static const tCreateTextFunction m_create_text_functions[customisation_mode_count];
    static const tSelectFunction m_select_functions[customisation_mode_count];
    static const KcString m_customisation_category_names[4];
    static const int m_button_width;
    static const int m_scrollbar_width;
    static const int m_thin_button_width;

    // The windows are held by object id: the scripts may destroy them.
    unsigned m_customise_splitter = 0;
    unsigned m_customise_text = 0;
    unsigned m_customise_list = 0;
    bool m_customise_scrollbar = false;
    eCustomisationMode m_customisation_mode = CM_ShipOverview;
    KcArray<int> m_customise_entry_ids;
    int m_customise_last_entry = -1;
    // Newest first.
    KcList<sCustomisationLevel> m_customise_levels;
    unsigned m_manifest_window = 0;
    unsigned m_manifest_update_time = no_manifest_update;
    static constexpr unsigned no_manifest_update = 4000000000u;
    // ---- end of the customisation screen ----

    // ---- Customisation of ship systems (LoadoutCustomiseSystems.cpp) ----
protected:
    // Takes the fitted subsim off the loadout, giving back its cargo slots
    // and returning it, its upgrades and its launcher's magazines to the
    // inventory. A template index gets its empty mount back; an extra
    // subsim is deleted and every index past it moves down by one.
    void RemoveSubsim(unsigned index);
    // The upgrades for the index's kind of mount the player owns or has
    // fitted there, in the standard preset's order.
    KcArray<KcString> PlayersSystemUpgrades(unsigned index) const;

    void CreateCategoryViewOptions();
    void CreateCategoryViewText(int id);
    void SelectCategoryView(int id);
    void CreateSystemViewOptions();
    void CreateSystemViewText(int id);
    void SelectSystemView(int id);

private:
    // Null past the current ship's template.
    const KcSubsim* TemplateSubsim(unsigned index) const;
    const qcMountPoint* TemplateMount(unsigned index) const;
    // Null past the loadout.
    const KcSubsim* FittedSubsim(int index) const;
    bool IsExtraSubsim(unsigned index) const;
    // The key of the index's mount in the preset's lists.
    KcString MountTypeName(unsigned index) const;
    // The fitted system's template; empty for an empty mount.
    KcString CurrentSystem(unsigned index) const;
    // The index of the level that many below the head; -1 past the root.
    int CustomisationLevelIndex(unsigned depth) const;
    // The head level's index as a subsim index; past the fitted subsims
    // when the level has none.
    unsigned HeadSubsimIndex() const;
    // Upgrade options of the index, the internal magazine not counted.
    unsigned SystemUpgradeCount(unsigned index) const;
    bool CategoryShows(unsigned index, int category) const;
    void CategoryEntry(unsigned index, KcString& text, int& icon) const;
    // The pylon a loadout null names, 0 or 1; -1 for none.
    int PylonOfIndex(unsigned index) const;
    // The pylon whose cannon mount the index is; -1 for none.
    int PylonOfCannonMount(unsigned index) const;
    // The subsim the pylon's null names; null when none does.
    const KcSubsim* PylonSubsim(int pylon) const;
    // A new empty cannon mount on the pylon; its index.
    unsigned AppendPylonCannonMount(int pylon);
    void RemovePylonCannonMount(int pylon);
    void FitSystem(unsigned index, const KcString& url, int cargo_type, int cargo_space);
    void AddSlugThrowerAmmunition(KcString& text, const KcString& url, const KcSubsim& thrower, bool fitted);
    // The launcher's index once its magazines are gone.
    unsigned RemoveLauncherMagazines(unsigned launcher);
    // The launcher's first or last magazine off the loadout; the launcher's
    // index after it.
    unsigned DropMagazine(unsigned launcher, bool first);
    void EraseExtraSubsim(unsigned index);
    // ---- end of the customisation of ship systems ----

    // ---- Customising upgrades and programs (LoadoutCustomiseUpgrades.cpp) ----
protected:
    // The upgrade view of a system, the ship's own upgrades, the computer's
    // choice between the two, and its programs.
    void CreateUpgradeViewOptions();
    void CreateUpgradeViewText(int id);
    void SelectUpgradeView(int id);
    void CreateCPUOptionsOptions();
    void CreateCPUOptionsText(int id);
    void SelectCPUOptions(int id);
    void CreateCPUProgramsOptions();
    void CreateCPUProgramsText(int id);
    void SelectCPUPrograms(int id);
    void CreateShipUpgradesOptions();
    void CreateShipUpgradesText(int id);
    void SelectShipUpgrades(int id);

    // The upgrade is taken from the inventory with the cargo slots it needs.
    void AddCustomisedSystemUpgrade(unsigned index, const KcString& url);
    // The upgrade and its slots come back; what no longer fits without it
    // (magazines, loaded programs) is unloaded.
    void RemoveCustomisedSystemUpgrade(unsigned index, const KcString& url);

private:
    // The computer's programs with the one loaded or unloaded, recorded
    // both as the loaded URLs and as its "programs" override.
    void SetComputerProgram(unsigned index, const KcString& url, unsigned bit, bool load);
    void ScrollManifestToFitted(unsigned index);
    // ---- end of customising upgrades and programs ----

    // ---- Launchers, magazines, pylons and docked arms (LoadoutCustomiseMissiles.cpp,
    // LoadoutCustomisePylons.cpp) ----
public:
    // A magazine type the screen offers: its category, template and the
    // upper-cased localised name it is shown by.
    struct sMissile
    {
        KcString m_category;
        KcString m_template;
        KcString m_name;
    };

protected:
    void DetermineMissileInfo(sMissile& missile, const KcString& magazine_template, const KcString& category) const;
    // The categories, in their order, of which some magazine type can still
    // be filled from the inventory.
    KcArray<KcString> AvailableMissileCategories() const;

    void CreateMissileLauncherOptions();
    void CreateMissileLauncherText(int id);
    void SelectMissileLauncher(int id);
    void CreateMissileCategoriesOptions();
    void CreateMissileCategoriesText(int id);
    void SelectMissileCategories(int id);
    void CreateMissileMagazineOptions();
    void CreateMissileMagazineText(int id);
    void SelectMissileMagazine(int id);

    void CreatePylonOptions();
    void CreatePylonText(int id);
    void SelectPylon(int id);
    void CreateTurretFighterOptions();
    void CreateTurretFighterText(int id);
    void SelectTurretFighter(int id);
    void CreateTurretFighterCannonOptions();
    void CreateTurretFighterCannonText(int id);
    void SelectTurretFighterCannon(int id);
    void CreateTurretFighterMagazineOptions();
    void CreateTurretFighterMagazineText(int id);
    void SelectTurretFighterMagazine(int id);
    void CreateDockOnArmsOptions();
    void CreateDockOnArmsText(int id);
    void SelectDockOnArms(int id);

    KcArray<sMissile> m_missile_options;

private:
    // The launcher's view made again for the slots its capacity now gives.
    void RefreshMissileLauncherView(unsigned launcher);
    bool InternalMagazineFitted(unsigned launcher, const qcMissileLauncher& made) const;
    void ReplaceMissileMagazine(int option, int magazine, unsigned launcher);
    void FillLauncher(int option, unsigned launcher);
    void UndoTurretFighter(unsigned index, int slot);
    // Options of the magazine types of the categories that the inventory
    // can fill, listed after the options already made.
    void AddMissileOptions(const KcString& category, const KcString& current);
    // The fighter's cannon entry, the empty mount when it has none.
    KcString FighterCannon(int fighter) const;
    // The magazine in the fighter's entry of the head level's slot; empty
    // when the slot holds none.
    KcString FighterMagazine(int fighter) const;
    // ---- end of launchers, magazines, pylons and docked arms ----

private:
    qcLoadout& m_loadout;
};
