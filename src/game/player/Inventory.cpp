// The inventory's table of cargo types and units, its categories, supersets
// and alphabetised hierarchy, and its chunk of the saved game. Trades are in
// InventoryTrade.cpp, list windows in InventoryList.cpp.

#include "game/player/Inventory.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "engine/gui/Window.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Random.h"
#include "game/core/Cargo.h"
#include "game/frontend/WindowAvatarFactory.h"
#include "game/player/Trade.h"
#include "game/universe/Factions.h"

template<>
qcInventory* qcSingleton<qcInventory>::m_p_instance = nullptr;

namespace
{
const char* const cargo_text_tables[] = {"csv:/text/cargo_list", "csv:/text/cargo_list_addendum",
                                         "csv:/text/cargo_list_addendum_2", "csv:/text/player_systems",
                                         "csv:/text/player_systems_addendum"};

// Units and manufacture units stay within what a saved game keeps (31 bits
// for units); a change that would leave them outside is refused.
bool FitsUnits(std::int64_t units)
{
    // The callers add in 64 bits before asking, so the sum itself cannot overflow.
    return units >= 0 && units <= INT_MAX;
}

bool FitsInt(std::int64_t value)
{
    return value >= INT_MIN && value <= INT_MAX;
}

// Totals are added up in 64 bits and pinned to the int range, so 3000000000 becomes 2147483647
// instead of wrapping round.
int Clamped(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

KcString LowerCase(const KcString& text)
{
    KcString lower = text;
    lower.MakeLowerCase();
    return lower;
}

// Sorts entries by lower-cased name with a strict order, so that equal
// names keep the order they were made in.
void Alphabetise(std::vector<qcInventory::sAlphabetisedEntry*>& entries)
{
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto* a, const auto* b) { return LowerCase(a->m_name) < LowerCase(b->m_name); });
}
}  // namespace

// Deletes the whole subtree: a superset's entry takes its categories with it, and they take their
// types.
qcInventory::sAlphabetisedEntry::~sAlphabetisedEntry()
{
    for (sAlphabetisedEntry* child : m_children) {
        delete child;
    }
}

qcInventory::qcInventory()
{
    for (const char* table : cargo_text_tables) {
        KcLocalisedText::Instance().Add(table);
    }
    // The window manager is given the factory, so the factory comes first here and is deleted last
    // in the destructor.
    m_p_factory = new qcWindowAvatarFactory;
    m_p_window_manager = new KcWindowManager(m_p_factory, KcString(), KcColour(1.0f, 1.0f, 1.0f));
}

qcInventory::~qcInventory()
{
    // Trades and windows go while the cargo types and the window manager still exist.
    DeleteTrades();
    DeleteWindows();
    for (sCargoItem& item : m_cargo) {
        // The inventory owns each cargo type that AddCargoType accepted. Holes of the table are
        // null, which delete ignores.
        delete item.m_p_cargo_type;
    }
    for (sAlphabetisedEntry* entry : m_alphabetised) {
        delete entry;
    }
    delete m_p_window_manager;
    delete m_p_factory;
    for (const char* table : cargo_text_tables) {
        KcLocalisedText::Instance().Remove(table);
    }
}

// ---- cargo types ----

bool qcInventory::AddCargoType(qcCargo& cargo)
{
    const int type = cargo.Type();
    // A type that is already defined is refused, not replaced. On false the cargo remains the
    // caller's.
    if (type < 0 || type > largest_cargo_type || IsItem(type)) {
        return false;
    }
    // The table is indexed by type number, so it may get holes: adding type 7 to a table of three
    // makes it eight long, with 3 to 6 undefined.
    if (static_cast<unsigned>(type) >= m_cargo.Count()) {
        m_cargo.SetSize(type + 1);
    }
    m_cargo[type].m_p_cargo_type = &cargo;
    UpdateInventoryWindow(type);
    return true;
}

qcCargo* qcInventory::FindCargoType(int type) const
{
    // Null both for a number outside the table and for a hole in it.
    return ValidIndex(m_cargo, type) ? m_cargo[type].m_p_cargo_type : nullptr;
}

// Searches from the end, so the highest type wins among equal names. No match gives 0, which is
// also a valid type number.
int qcInventory::CargoTypeFromName(const KcString& name) const
{
    for (int type = NumberOfCargoTypes() - 1; type >= 0; --type) {
        if (const qcCargo* cargo = m_cargo[type].m_p_cargo_type; cargo && cargo->Name() == name) {
            return type;
        }
    }
    return 0;
}

int qcInventory::CargoTypeFromShipSystemTemplate(const KcString& ship_system_template) const
{
    // An empty name would match the first cargo that has no template, so it is turned away. Unlike
    // the search by name, this one returns -1 when nothing matches.
    if (ship_system_template.IsEmpty()) {
        return -1;
    }
    for (int type = 0; type < NumberOfCargoTypes(); ++type) {
        const qcCargo* cargo = m_cargo[type].m_p_cargo_type;
        if (cargo && cargo->ShipSystemTemplate() == ship_system_template) {
            return type;
        }
    }
    return -1;
}

// An undefined type counts as zero, even where its table entry holds units from a saved game.
int qcInventory::NumberOfCargoType(int type) const
{
    return IsItem(type) ? m_cargo[type].m_quantity : 0;
}

// The sum is kept in 64 bits and clamped at the end. Undefined types have no value and are left
// out.
int qcInventory::TotalWorth() const
{
    std::int64_t worth = 0;
    for (const sCargoItem& item : m_cargo) {
        if (item.m_p_cargo_type) {
            worth += static_cast<std::int64_t>(item.m_p_cargo_type->Value()) * item.m_quantity;
        }
    }
    return Clamped(worth);
}

bool qcInventory::RecyclableCargo(int type) const
{
    const qcCargo* cargo = FindCargoType(type);
    // The cargo must be found before its table entry is read, since the number may lie outside the
    // table.
    return cargo && m_cargo[type].m_quantity >= 1 && cargo->CanRecycle() && cargo->RecycleValue() != 0 &&
           !cargo->PlayerSystem();
}

// ---- quantities ----

bool qcInventory::Add(int type, int n, bool mark_new)
{
    // Adding nothing succeeds even for an unknown type.
    if (n == 0) {
        return true;
    }
    // A negative n is allowed down to zero units: 5 units and -5 leaves none, while -6 is refused.
    // On refusal neither the quantity nor the new flag changes.
    if (!IsItem(type) || !FitsUnits(static_cast<std::int64_t>(m_cargo[type].m_quantity) + n)) {
        return false;
    }
    if (mark_new) {
        m_cargo[type].m_new = true;
    }
    m_cargo[type].m_quantity += n;
    UpdateInventoryWindow(type);
    return true;
}

bool qcInventory::Remove(int type, int n)
{
    // A negative n would raise the quantity, so the result is checked against the upper limit as
    // well.
    if (!HasSufficient(type, n) || !FitsUnits(static_cast<std::int64_t>(m_cargo[type].m_quantity) - n)) {
        return false;
    }
    m_cargo[type].m_quantity -= n;
    UpdateInventoryWindow(type);
    return true;
}

void qcInventory::CancelNewCargoFlags()
{
    for (int type = 0; type < NumberOfCargoTypes(); ++type) {
        // Only entries that were marked have their windows refreshed.
        if (m_cargo[type].m_new) {
            m_cargo[type].m_new = false;
            UpdateInventoryWindow(type);
        }
    }
}

bool qcInventory::Recycle(int type, int n)
{
    const qcCargo* cargo = FindCargoType(type);
    if (!cargo || !cargo->CanRecycle() || !HasSufficient(type, n)) {
        return false;
    }
    const std::int64_t gained = static_cast<std::int64_t>(n) * cargo->RecycleValue();
    // Both results are checked before either is changed, so units are not lost without their
    // return. Three units worth 20 each bring 60 manufacture units.
    if (!FitsInt(m_manufacture_units + gained) || !FitsUnits(static_cast<std::int64_t>(m_cargo[type].m_quantity) - n)) {
        return false;
    }
    Remove(type, n);
    m_manufacture_units += static_cast<int>(gained);
    return true;
}

bool qcInventory::Manufacture(int type, int n)
{
    const qcCargo* cargo = FindCargoType(type);
    if (!cargo || !cargo->CanManufacture()) {
        return false;
    }
    const std::int64_t cost = static_cast<std::int64_t>(n) * cargo->ManufactureValue();
    // The price, the remaining manufacture units and the new quantity must all be in order before
    // anything is paid. The Add below then repeats a test already passed, and its result can be
    // ignored.
    if (cost > m_manufacture_units || !FitsInt(m_manufacture_units - cost) ||
        !FitsUnits(static_cast<std::int64_t>(m_cargo[type].m_quantity) + n)) {
        return false;
    }
    m_manufacture_units -= static_cast<int>(cost);
    Add(type, n, true);
    return true;
}

void qcInventory::SetBlueprintsForCargo(int type, int blueprint_type)
{
    // The blueprint is itself a cargo type; a second call for the same type replaces the first.
    m_blueprints[type] = blueprint_type;
}

bool qcInventory::GotBlueprints(int type) const
{
    // A type with no blueprint set gives false, as does one whose blueprint is set but not owned.
    const int* blueprint = m_blueprints.FindValue(type);
    return blueprint && NumberOfCargoType(*blueprint) >= 1;
}

// ---- categories and supersets ----

bool qcInventory::SetSubset(KcArray<sCargoSubset>& table, int index, const KcString& name_key,
                            const KcString& encyclopaedia_index, int first, int last)
{
    // Limits how far a wrong index can make the table grow. An index already in use is
    // overwritten.
    if (index < 0 || index > largest_subset_index) {
        return false;
    }
    if (static_cast<unsigned>(index) >= table.Count()) {
        table.SetSize(index + 1);
    }
    sCargoSubset& entry = table[index];
    // The key is resolved to its text now, and only the text is kept and saved.
    entry.m_name = KcLocalisedText::Instance().Field(name_key, 0);
    entry.m_encyclopaedia_index = encyclopaedia_index;
    entry.m_first = first;
    entry.m_last = last;
    return true;
}

void qcInventory::AddCargoCategory(int index, const KcString& name_key, const KcString& encyclopaedia_index, int first,
                                   int last)
{
    // The bounds may come in either order.
    if (first > last) {
        std::swap(first, last);
    }
    // Each type in the range must already be defined, or the category is silently not made. Cargo
    // types therefore have to be added before their categories.
    for (int type = first; type <= last; ++type) {
        if (!IsItem(type)) {
            return;
        }
    }
    if (SetSubset(m_categories, index, name_key, encyclopaedia_index, first, last)) {
        UpdateCategoryInventoryWindow(ST_Category, index);
    }
}

void qcInventory::AddCargoSuperSet(int index, const KcString& name_key, const KcString& encyclopaedia_index, int first,
                                   int last)
{
    if (first > last) {
        std::swap(first, last);
    }
    // Only the two end categories are checked, so there may be undefined ones between them; the
    // code that walks a superset has to pass over these.
    if (!DoesCargoCategoryExist(first) || !DoesCargoCategoryExist(last)) {
        return;
    }
    if (SetSubset(m_supersets, index, name_key, encyclopaedia_index, first, last)) {
        AddToHierarchy(index);
        UpdateCategoryInventoryWindow(ST_SuperSet, index);
    }
}

// The highest index wins among equal names. Unnamed entries are passed over, and no match gives 0,
// which is also a valid index.
int qcInventory::SubsetFromName(const KcArray<sCargoSubset>& table, const KcString& name)
{
    for (int index = static_cast<int>(table.Count()) - 1; index >= 0; --index) {
        if (!table[index].m_name.IsEmpty() && table[index].m_name == name) {
            return index;
        }
    }
    return 0;
}

// Both bounds are inclusive. Where ranges overlap the lowest index wins, and -1 means that none
// contains the number.
int qcInventory::SubsetContaining(const KcArray<sCargoSubset>& table, int number)
{
    for (unsigned index = 0; index < table.Count(); ++index) {
        if (table[index].m_first <= number && number <= table[index].m_last) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

// Returns the localised text that SetSubset stored, not a key to look up; it is empty for a
// category that does not exist.
KcString qcInventory::CargoCategoryNameKey(int index) const
{
    return DoesCargoCategoryExist(index) ? m_categories[index].m_name : KcString();
}

KcString qcInventory::CargoSuperSetNameKey(int index) const
{
    return DoesCargoSuperSetExist(index) ? m_supersets[index].m_name : KcString();
}

KcString qcInventory::CargoCategoryEncyclopaediaIndex(int index) const
{
    return DoesCargoCategoryExist(index) ? m_categories[index].m_encyclopaedia_index : KcString();
}

KcString qcInventory::CargoSuperSetEncyclopaediaIndex(int index) const
{
    return DoesCargoSuperSetExist(index) ? m_supersets[index].m_encyclopaedia_index : KcString();
}

int qcInventory::CargoTypeFromCategoryIndex(int index) const
{
    if (!DoesCargoCategoryExist(index)) {
        return -1;
    }
    const sCargoSubset& category = m_categories[index];
    if (category.m_first < 0 || category.m_last < 0) {
        return -1;
    }
    const unsigned lo = std::min<unsigned>(category.m_first, category.m_last);
    const unsigned hi = std::max<unsigned>(category.m_first, category.m_last);
    if (lo == hi) {
        return static_cast<int>(lo);
    }
    // The unsigned cast keeps the remainder from being negative. Bounds 10 and 14 give a remainder
    // of 0 to 4 and so a type from 10 to 14, both ends included.
    return static_cast<int>(lo + static_cast<unsigned>(KRand()) % (hi - lo + 1));
}

// Draws from a list of the defined types only, so a hole is not picked. SubsetTypes names each
// type once, so overlapping categories give a type no extra weight.
int qcInventory::CargoTypeFromSupertypeIndex(int index) const
{
    KcArray<int> defined;
    for (const int type : SubsetTypes(ST_SuperSet, index)) {
        if (IsItem(type)) {
            defined.Add(type);
        }
    }
    if (defined.Count() == 0) {
        return -1;
    }
    return defined[static_cast<unsigned>(KRand()) % defined.Count()];
}

int qcInventory::UnitsInCategory(int category, bool recyclable_only) const
{
    if (!DoesCargoCategoryExist(category)) {
        return 0;
    }
    const sCargoSubset& entry = m_categories[category];
    // An entry with unset or reversed bounds holds nothing.
    if ((entry.m_first == -1 && entry.m_last == -1) || entry.m_last < entry.m_first) {
        return 0;
    }
    std::int64_t units = 0;
    // Types beyond the table own nothing.
    const int last = std::min(entry.m_last, NumberOfCargoTypes() - 1);
    for (int type = std::max(entry.m_first, 0); type <= last; ++type) {
        if (!recyclable_only || RecyclableCargo(type)) {
            units += NumberOfCargoType(type);
        }
    }
    return Clamped(units);
}

// Adds up category totals, so a type lying in two categories of the superset counts in both;
// SubsetTypes lists it once.
int qcInventory::UnitsInSuperSet(int superset, bool recyclable_only) const
{
    if (!DoesCargoSuperSetExist(superset)) {
        return 0;
    }
    const sCargoSubset& entry = m_supersets[superset];
    std::int64_t units = 0;
    // A loaded superset may name categories beyond the table, so its bounds are clipped on both
    // sides.
    const int last = std::min(entry.m_last, static_cast<int>(m_categories.Count()) - 1);
    for (int category = std::max(entry.m_first, 0); category <= last; ++category) {
        units += UnitsInCategory(category, recyclable_only);
    }
    return Clamped(units);
}

int qcInventory::NumberOfCargoInCategory(int category) const
{
    return UnitsInCategory(category, false);
}

int qcInventory::NumberOfRecyclableCargoInCategory(int category) const
{
    return UnitsInCategory(category, true);
}

int qcInventory::NumberOfCargoInSuperSet(int superset) const
{
    return UnitsInSuperSet(superset, false);
}

int qcInventory::NumberOfRecyclableCargoInSuperSet(int superset) const
{
    return UnitsInSuperSet(superset, true);
}

// Lists type numbers inside the table, undefined ones included; callers tell them apart through
// IsItem or a quantity of zero.
KcArray<int> qcInventory::SubsetTypes(int kind, int index) const
{
    KcArray<int> types;
    const int last_type = NumberOfCargoTypes() - 1;
    // Categories of a superset may overlap; each type counts once, where it
    // first appears.
    std::vector<bool> taken(m_cargo.Count(), false);
    auto add_category = [&](int category) {
        if (!DoesCargoCategoryExist(category)) {
            return;
        }
        const sCargoSubset& entry = m_categories[category];
        for (int type = std::max(entry.m_first, 0); type <= std::min(entry.m_last, last_type); ++type) {
            // With categories of types 2 to 5 and 4 to 7, the second adds only 6 and 7.
            if (!taken[type]) {
                taken[type] = true;
                types.Add(type);
            }
        }
    };
    switch (kind) {
    case ST_Category: add_category(index); break;
    case ST_SuperSet:
        if (DoesCargoSuperSetExist(index)) {
            const sCargoSubset& entry = m_supersets[index];
            const int last = std::min(entry.m_last, static_cast<int>(m_categories.Count()) - 1);
            for (int category = std::max(entry.m_first, 0); category <= last; ++category) {
                add_category(category);
            }
        }
        break;
    case ST_Inventory:
        for (int type = 0; type <= last_type; ++type) {
            types.Add(type);
        }
        break;
    // An unknown kind yields the single type 0 and not an empty list.
    default: types.Add(0); break;
    }
    return types;
}

// Counts the different types owned, not their units.
int qcInventory::NumTypesPlayerOwns(int kind, int index) const
{
    int count = 0;
    for (const int type : SubsetTypes(kind, index)) {
        if (NumberOfCargoType(type) >= 1) {
            ++count;
        }
    }
    return count;
}

int qcInventory::QuantityOfNthTypePlayerOwns(int kind, int index, int n) const
{
    for (const int type : SubsetTypes(kind, index)) {
        const int units = NumberOfCargoType(type);
        // n counts from 0 and goes down only on owned types: for quantities 0, 4, 0 and 9, n = 1
        // gives 9. Past the last owned type the result is 0.
        if (units >= 1 && n-- == 0) {
            return units;
        }
    }
    return 0;
}

// Builds a tree of three levels, from superset to categories to cargo types. It is a snapshot of
// the tables as they stand, so AddCargoType and AddCargoCategory must have run before the superset
// is added.
void qcInventory::AddToHierarchy(int superset)
{
    const sCargoSubset& entry = m_supersets[superset];
    auto* top = new sAlphabetisedEntry(entry.m_name, superset);
    // Before the first entry whose name is greater, else last.
    KcList<sAlphabetisedEntry*> ordered;
    bool placed = false;
    for (sAlphabetisedEntry* existing : m_alphabetised) {
        // The comparison is strict, so a superset with the same name as an existing one goes after
        // it.
        if (!placed && entry.m_name < existing->m_name) {
            ordered.AddTail(top);
            placed = true;
        }
        ordered.AddTail(existing);
    }
    if (!placed) {
        ordered.AddTail(top);
    }
    m_alphabetised = ordered;

    std::vector<sAlphabetisedEntry*> categories;
    // Both ends were checked by AddCargoSuperSet, so the index stays inside the table. Undefined
    // categories in between, with both bounds at -1, get no entry.
    for (int category = entry.m_first; category <= entry.m_last; ++category) {
        const sCargoSubset& bounds = m_categories[category];
        if (bounds.m_first != -1 || bounds.m_last != -1) {
            categories.push_back(new sAlphabetisedEntry(bounds.m_name, category));
        }
    }
    // Sorted before being attached, so the children are already in the order in which they will be
    // read.
    Alphabetise(categories);
    for (sAlphabetisedEntry* category : categories) {
        top->m_children.AddTail(category);
        const sCargoSubset& bounds = m_categories[category->m_index];
        std::vector<sAlphabetisedEntry*> types;
        for (int type = std::max(bounds.m_first, 0); type <= std::min(bounds.m_last, NumberOfCargoTypes() - 1);
             ++type) {
            // The types are entered by cargo name, and holes in the range are left out.
            if (const qcCargo* cargo = FindCargoType(type)) {
                types.push_back(new sAlphabetisedEntry(cargo->Name(), type));
            }
        }
        Alphabetise(types);
        for (sAlphabetisedEntry* type : types) {
            category->m_children.AddTail(type);
        }
    }
}

// ---- saved game ----

void qcInventory::Serialise(KcArchive& archive)
{
    // The order written below is the saved format, and Load must read it in the same order:
    // factions, cargo, categories, supersets, manufacture units, trades and ship flags.
    if (archive.IsLoading()) {
        Load(archive);
        return;
    }
    QSerialiseInstance<qcFactions>(archive);
    // Holes are not written, so the count must be that of the defined types and not the table's
    // length.
    unsigned defined = 0;
    for (const sCargoItem& item : m_cargo) {
        defined += item.m_p_cargo_type ? 1 : 0;
    }
    archive << defined;
    for (unsigned type = 0; type < m_cargo.Count(); ++type) {
        if (m_cargo[type].m_p_cargo_type) {
            unsigned number = type;
            // The low 31 bits hold the quantity and the top bit the new flag: 5 units marked new
            // are stored as 0x80000005. This is why quantities are kept between 0 and INT_MAX.
            unsigned word = (static_cast<unsigned>(m_cargo[type].m_quantity) & 0x7FFFFFFFu) |
                            (m_cargo[type].m_new ? 0x80000000u : 0u);
            archive << number << word;
        }
    }
    for (KcArray<sCargoSubset>* table : {&m_categories, &m_supersets}) {
        unsigned count = table->Count();
        archive << count;
        for (sCargoSubset& entry : *table) {
            archive << entry.m_name << entry.m_encyclopaedia_index << entry.m_first << entry.m_last;
        }
    }
    archive << m_manufacture_units;
    unsigned trades = m_trades.Count();
    archive << trades;
    for (qcTrade* trade : m_trades) {
        trade->Serialise(archive);
    }
    archive << m_ship_flags;
}

namespace
{
// A subset table as stored: its entry count, then per entry two strings and
// two numbers (at least 128 bits).
bool LoadSubsets(KcArchive& archive, KcArray<qcInventory::sCargoSubset>& table)
{
    unsigned count = 0;
    archive << count;
    // Checked before the table is sized, so a damaged count cannot ask for a huge one. The limit
    // is one more than the largest index because this is a count.
    if (!archive.IsCountPlausible(count, 128, qcInventory::largest_subset_index + 1)) {
        return false;
    }
    table.SetSize(count);
    for (qcInventory::sCargoSubset& entry : table) {
        archive << entry.m_name << entry.m_encyclopaedia_index << entry.m_first << entry.m_last;
    }
    return !archive.HasFailed();
}
}  // namespace

bool qcInventory::Load(KcArchive& archive)
{
    QSerialiseInstance<qcFactions>(archive);
    // Everything is read aside first, so that a chunk cut short or damaged
    // leaves the inventory as it was.
    unsigned count = 0;
    archive << count;
    // Each cargo entry takes 64 bits, 32 for the type and 32 for the packed word.
    if (!archive.IsCountPlausible(count, 64, KcArchive::largest_count)) {
        return false;
    }
    std::vector<sStoredCargo> stored(count);
    for (sStoredCargo& entry : stored) {
        archive << entry.m_type << entry.m_word;
    }
    KcArray<sCargoSubset> categories;
    KcArray<sCargoSubset> supersets;
    if (archive.HasFailed() || !LoadSubsets(archive, categories) || !LoadSubsets(archive, supersets)) {
        return false;
    }
    int manufacture_units = 0;
    unsigned trade_count = 0;
    archive << manufacture_units << trade_count;
    // A trade takes at least 7 * 32 = 224 bits, which bounds the count before anything is
    // allocated.
    if (!archive.IsCountPlausible(trade_count, 7 * 32, KcArchive::largest_count)) {
        return false;
    }
    // These trades are owned by nobody but this function until Take puts them into the inventory;
    // until then drop must be able to free them.
    KcList<qcTrade*> trades;
    for (unsigned i = 0; i < trade_count; ++i) {
        auto* trade = new qcTrade;
        trade->Serialise(archive);
        trades.AddTail(trade);
    }
    unsigned ship_flags = 0;
    archive << ship_flags;
    // Captures a copy of the pointer list, so it still works after this function has returned. It
    // serves the failure below and is also passed to WhenWhole.
    auto drop = [trades] {
        for (qcTrade* trade : trades) {
            delete trade;
        }
    };
    if (archive.HasFailed()) {
        drop();
        return false;
    }
    archive.WhenWhole(
        [this, stored = std::move(stored), trades, categories, supersets, manufacture_units, ship_flags] {
            Take(stored, trades, categories, supersets);
            m_manufacture_units = manufacture_units;
            m_ship_flags = ship_flags;
        },
        drop);
    // True means that the chunk was read, not that it is in use: the inventory changes when the
    // first callback runs.
    return true;
}

void qcInventory::Take(const std::vector<sStoredCargo>& stored, const KcList<qcTrade*>& trades,
                       const KcArray<sCargoSubset>& categories, const KcArray<sCargoSubset>& supersets)
{
    // The old trades are freed before the list of pointers to them is replaced.
    DeleteTrades();
    m_trades = trades;
    for (sCargoItem& item : m_cargo) {
        // Quantities start from zero, so a type that the saved game does not mention ends up with
        // none.
        item.m_quantity = 0;
    }
    for (const sStoredCargo& entry : stored) {
        // A hole of the table keeps its units; a number beyond it has none.
        if (entry.m_type < m_cargo.Count()) {
            // Undoes the packing in Serialise: 0x80000005 gives 5 units, marked new.
            m_cargo[entry.m_type].m_quantity = static_cast<int>(entry.m_word & 0x7FFFFFFFu);
            m_cargo[entry.m_type].m_new = (entry.m_word & 0x80000000u) != 0;
        }
    }
    // The windows are refreshed in a second pass, after all quantities are in place, and only for
    // defined types.
    for (int type = 0; type < NumberOfCargoTypes(); ++type) {
        if (IsItem(type)) {
            UpdateInventoryWindow(type);
        }
    }
    // The header windows are removed while the old categories and supersets are still in place.
    DeleteHeaderWindows();
    m_categories = categories;
    m_supersets = supersets;
}
