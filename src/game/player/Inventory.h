#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Map.h"
#include "engine/utils/String.h"
#include "game/core/Singleton.h"

#include <vector>

class KcArchive;
class KcListBox;
class KcWindow;
class KcWindowManager;
class KiWindowAvatarFactory;
class qcCargo;
class qcTrade;

// The player's store of goods in the single-player game: every cargo type of
// the game and the units owned of each, which came in new, the categories
// and supersets that group them (with an alphabetical view for the screens),
// blueprints, manufacture units, the open trades and the player's ship
// kinds. It owns its cargo types, trades and list rows.
class qcInventory : public qcSingleton<qcInventory>
{
public:
    enum eSubsetTypes
    {
        ST_Category = 1,
        ST_SuperSet = 2,
        ST_Inventory = 3
    };

    // The ship kinds the player owns.
    enum eShipFlags : unsigned
    {
        SF_CommandSection = 1,
        SF_Tug = 2,
        SF_FastAttackShip = 4,
        SF_HeavyCorvette = 8,
        SF_SeaWren = 16
    };

    // A table entry, or, in a list of goods, units to hand over.
    struct sCargoItem
    {
        qcCargo* m_p_cargo_type = nullptr;
        int m_quantity = 0;
        // Object id of the list row; 0 until made.
        unsigned m_window = 0;
        bool m_new = false;
    };

    // A category (bounds are cargo types) or a superset (bounds are
    // categories). A hole in the table has bounds -1.
    struct sCargoSubset
    {
        KcString m_name;
        KcString m_encyclopaedia_index;
        int m_first = -1;
        int m_last = -1;
        // Object id of the header row; 0 until made.
        unsigned m_header_window = 0;
    };

    // A node of the alphabetised hierarchy: supersets at the top, their
    // categories below, the categories' cargo types below those. Owns its
    // children.
    struct sAlphabetisedEntry
    {
        sAlphabetisedEntry(const KcString& name, int index) : m_name(name), m_index(index) {}
        ~sAlphabetisedEntry();
        sAlphabetisedEntry(const sAlphabetisedEntry&) = delete;
        sAlphabetisedEntry& operator=(const sAlphabetisedEntry&) = delete;

        KcString m_name;
        int m_index;
        KcList<sAlphabetisedEntry*> m_children;
    };

    // Type, category and superset numbers beyond these are refused, so that
    // no script or saved game can make a table of unbounded size.
    static constexpr int largest_cargo_type = 65535;
    static constexpr int largest_subset_index = 65535;

    qcInventory();
    virtual ~qcInventory();
    qcInventory(const qcInventory&) = delete;
    qcInventory& operator=(const qcInventory&) = delete;

    // ---- cargo types ----
    // Takes the object (true) unless its number is negative, too large or
    // already defined; then the caller keeps it (false).
    bool AddCargoType(qcCargo& cargo);
    qcCargo* FindCargoType(int type) const;
    int NumberOfCargoTypes() const { return static_cast<int>(m_cargo.Count()); }
    // The highest type of that display name; 0 when none has it.
    int CargoTypeFromName(const KcString& name) const;
    // The lowest type made from the template; -1 for none or an empty name.
    int CargoTypeFromShipSystemTemplate(const KcString& ship_system_template) const;
    int NumberOfCargoType(int type) const;
    int TotalWorth() const;
    int ManufactureUnits() const { return m_manufacture_units; }
    bool RecyclableCargo(int type) const;

    // ---- quantities ----
    // n may be negative, but units never go below 0: such an Add fails.
    bool Add(int type, int n, bool mark_new);
    bool Remove(int type, int n);
    void CancelNewCargoFlags();
    bool Recycle(int type, int n);
    bool Manufacture(int type, int n);
    void SetBlueprintsForCargo(int type, int blueprint_type);
    bool GotBlueprints(int type) const;

    // ---- categories and supersets ----
    void AddCargoCategory(int index, const KcString& name_key, const KcString& encyclopaedia_index, int first,
                          int last);
    void AddCargoSuperSet(int index, const KcString& name_key, const KcString& encyclopaedia_index, int first,
                          int last);
    bool DoesCargoCategoryExist(int index) const { return ValidIndex(m_categories, index); }
    bool DoesCargoSuperSetExist(int index) const { return ValidIndex(m_supersets, index); }
    int CargoCategoryFromName(const KcString& name) const { return SubsetFromName(m_categories, name); }
    int CargoSupertypeFromName(const KcString& name) const { return SubsetFromName(m_supersets, name); }
    KcString CargoCategoryNameKey(int index) const;
    KcString CargoSuperSetNameKey(int index) const;
    KcString CargoCategoryEncyclopaediaIndex(int index) const;
    KcString CargoSuperSetEncyclopaediaIndex(int index) const;
    int CategoryContaining(int type) const { return SubsetContaining(m_categories, type); }
    int SuperSetContaining(int category) const { return SubsetContaining(m_supersets, category); }
    // A type drawn from the category's bounds; -1 for an index outside the
    // table or a category without bounds.
    int CargoTypeFromCategoryIndex(int index) const;
    // A defined type drawn from the superset's categories; -1 when it has
    // none.
    int CargoTypeFromSupertypeIndex(int index) const;
    // Units owned in the subset; 0 for an index outside the table.
    int NumberOfCargoInCategory(int category) const;
    int NumberOfRecyclableCargoInCategory(int category) const;
    int NumberOfCargoInSuperSet(int superset) const;
    int NumberOfRecyclableCargoInSuperSet(int superset) const;
    // Over the subset's types (a superset's in category order, each
    // category's from first to last; the whole inventory from 0 up; any
    // other kind type 0 alone), the owned ones only.
    int NumTypesPlayerOwns(int kind, int index) const;
    int QuantityOfNthTypePlayerOwns(int kind, int index, int n) const;
    const KcList<sAlphabetisedEntry*>& AlphabetisedCargo() const { return m_alphabetised; }

    // ---- ship kinds ----
    bool GotCommandSection() const { return (m_ship_flags & SF_CommandSection) != 0; }
    bool GotTug() const { return (m_ship_flags & SF_Tug) != 0; }
    bool GotFastAttackShip() const { return (m_ship_flags & SF_FastAttackShip) != 0; }
    bool GotHeavyCorvette() const { return (m_ship_flags & SF_HeavyCorvette) != 0; }
    bool GotSeaWren() const { return (m_ship_flags & SF_SeaWren) != 0; }
    void AddCommandSection() { m_ship_flags |= SF_CommandSection; }
    void AddTug() { m_ship_flags |= SF_Tug; }
    void AddFastAttackShip() { m_ship_flags |= SF_FastAttackShip; }
    void AddHeavyCorvette() { m_ship_flags |= SF_HeavyCorvette; }
    void AddSeaWren() { m_ship_flags |= SF_SeaWren; }
    void RemoveCommandSection() { m_ship_flags &= ~SF_CommandSection; }
    void RemoveTug() { m_ship_flags &= ~SF_Tug; }
    void RemoveFastAttackShip() { m_ship_flags &= ~SF_FastAttackShip; }
    void RemoveHeavyCorvette() { m_ship_flags &= ~SF_HeavyCorvette; }
    void RemoveSeaWren() { m_ship_flags &= ~SF_SeaWren; }

    // ---- trades ----
    // The inventory owns the trade from now on.
    void OfferTrade(qcTrade* trade);
    // Unlinks the trade without deleting it: the caller owns it again.
    void RemoveTrade(qcTrade* trade);
    int NumTrades() const { return static_cast<int>(m_trades.Count()); }
    qcTrade* NthTrade(int n) const;
    bool CanSatisfyTrade(qcTrade* trade) const;
    // Gives the cheapest goods that satisfy the trade and takes what it
    // offers; false, changing nothing, when the goods are not there. A trade
    // whose last offer was used leaves the list and is the caller's.
    bool PerformCargoTrade(qcTrade* trade);
    // The trade worded for the trading screen, and Rusk's advice on it, as
    // HTML; "" for a null trade.
    KcString RuskTradeDescription(qcTrade* trade) const;
    KcString RuskTradeAdvice(qcTrade* trade) const;

    // ---- list windows ----
    // Each fill puts the rows of the listed types, under their category and
    // superset headers, into the box in hierarchy order, and appends one id
    // per entry to ids: 0 for a header, the cargo type's object id for a row.
    void FillInventoryListBox(KcListBox* box, bool player_systems, KcList<unsigned>& ids);
    void FillAddCargoListBox(KcListBox* box, KcList<unsigned>& ids);
    void FillRecyclingListBox(KcListBox* box, KcList<unsigned>& ids);
    // The row of a defined type, or null.
    KcWindow* InventoryWindow(int type) const;
    // Takes every row and header back from the boxes that show them.
    void ResetWindows();

    // The saved game's chunk, the factions table first. A load that is cut
    // short or damaged changes nothing of the inventory.
    void Serialise(KcArchive& archive);

private:
    template<class Item>
    static bool ValidIndex(const KcArray<Item>& table, int index)
    {
        return index >= 0 && static_cast<unsigned>(index) < table.Count();
    }
    static int SubsetFromName(const KcArray<sCargoSubset>& table, const KcString& name);
    static int SubsetContaining(const KcArray<sCargoSubset>& table, int number);
    static bool SetSubset(KcArray<sCargoSubset>& table, int index, const KcString& name_key,
                          const KcString& encyclopaedia_index, int first, int last);

    bool IsItem(int type) const { return FindCargoType(type) != nullptr; }
    bool HasSufficient(int type, int n) const { return IsItem(type) && m_cargo[type].m_quantity >= n; }
    int UnitsInCategory(int category, bool recyclable_only) const;
    int UnitsInSuperSet(int superset, bool recyclable_only) const;
    // The subset's type numbers in the order the counting operations walk.
    KcArray<int> SubsetTypes(int kind, int index) const;
    void AddToHierarchy(int superset);

    // Trades.
    bool SatisfyTrade(const qcTrade& trade, KcList<sCargoItem>& goods) const;
    bool FillGoods(const KcArray<int>& types, int wanted, KcList<sCargoItem>& goods) const;
    bool TradeConflicts(const KcList<sCargoItem>& goods) const;
    bool IsKindOfCargo(int cargo_class, int wanted, int type) const;
    KcString WantedName(const qcTrade& trade) const;
    void DeleteTrades();

    // List windows.
    enum eFill
    {
        F_Inventory,
        F_PlayerSystems,
        F_AddCargo,
        F_Recycling
    };
    void Fill(KcListBox* box, eFill fill, KcList<unsigned>& ids);
    bool Listed(int type, eFill fill) const;
    KcWindow* UpdateInventoryWindow(int type);
    KcWindow* UpdateCategoryInventoryWindow(int kind, int index);
    // The header of an existing category or superset, made again when it is
    // gone (or was never made, as after a load).
    KcWindow& HeaderWindow(int kind, int index);
    KcWindow* CreateInventoryWindowComponent(int x, int width, int height, KcWindow* parent, const KcString& font,
                                             unsigned margin);
    // Every row's and header's object id (0 where none was made): rows,
    // then category headers, then superset headers.
    KcArray<unsigned> WindowIDs() const;
    // Out of whatever box holds it, back into the inventory's manager.
    void Detach(KcWindow& window);
    void DeleteWindows();
    void DeleteHeaderWindows();

    // A cargo entry as stored: its type and its quantity with the new flag.
    struct sStoredCargo
    {
        unsigned m_type;
        unsigned m_word;
    };

    // Loading: everything is read aside first, then taken.
    bool Load(KcArchive& archive);
    void Take(const std::vector<sStoredCargo>& stored, const KcList<qcTrade*>& trades,
              const KcArray<sCargoSubset>& categories, const KcArray<sCargoSubset>& supersets);

    KcArray<sCargoItem> m_cargo;
    KcArray<sCargoSubset> m_categories;
    KcArray<sCargoSubset> m_supersets;
    int m_manufacture_units = 0;
    KcMap<int, int> m_blueprints;
    KcList<qcTrade*> m_trades;
    unsigned m_ship_flags = SF_CommandSection;
    KcList<sAlphabetisedEntry*> m_alphabetised;
    KiWindowAvatarFactory* m_p_factory = nullptr;
    KcWindowManager* m_p_window_manager = nullptr;
    // The rows' fonts, taken by each row as it is made.
    static const char* const m_row_font_request;
    static const char* const m_superset_font_request;
};

template<>
qcInventory* qcSingleton<qcInventory>::m_p_instance;
