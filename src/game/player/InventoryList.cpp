// The inventory's list windows: one row per cargo type and one header per
// category and superset, kept for the whole game in the inventory's own
// window manager and lent to the screens' list boxes. Rows are held by object
// id, so a row that a screen destroyed is made again when next needed.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "game/core/Cargo.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/Inventory.h"
#include "game/player/ListStyle.h"
#include "game/player/Loadout.h"

const char* const qcInventory::m_row_font_request = "font:/fonts/handelgothic bt_8pt";
const char* const qcInventory::m_superset_font_request = "font:/fonts/square721 bdex bt_6pt";

namespace
{
constexpr int superset_height = 18;

// The position doubles as the column's identity: Column finds a row's child by its x offset alone,
// so no two columns of one row may share an m_x.
struct sColumn
{
    int m_x;
    int m_width;
};
// The new marker, name, units and worth of a cargo row.
constexpr sColumn marker_column{32, 20};
constexpr sColumn name_column{52, 218};
constexpr sColumn units_column{296, 111};
constexpr sColumn worth_column{436, 109};
// Header text ends at 12 + 533 = 545, the same right edge as the worth column's 436 + 109.
constexpr sColumn header_column{12, 533};
constexpr unsigned category_margin = 20;

const KcColour text_neutral(0.6f, 0.451f, 0.0f);
const KcColour marker_neutral(1.0f, 0.749f, 0.0f);

// Sets the neutral colour only; the focused and selected colours are the same for every window. A
// window without a customisable avatar keeps its colours.
void SetColours(KcWindow* window, const KcColour& neutral)
{
    if (qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(window)) {
        avatar->SetStateColours(neutral, list_focused_colour, list_selected_colour);
    }
}

// The row's child at the column, or null when a screen removed it.
KcWindow* Column(KcWindow* row, const sColumn& column)
{
    for (KcTree* child = row->FirstChild(); child; child = child->NextSibling()) {
        KcWindow* window = KcWindow::Cast(child);
        if (window && window->OffsetIntoParent().x == column.m_x) {
            return window;
        }
    }
    return nullptr;
}

// A column whose child is gone is skipped, so the rest of the row can still be updated.
void SetText(KcWindow* row, const sColumn& column, const KcString& text)
{
    if (KcWindow* child = Column(row, column)) {
        child->SetTitle(text);
    }
}

void Append(KcList<unsigned>& list, const KcList<unsigned>& more)
{
    for (const unsigned value : more) {
        list.AddTail(value);
    }
}

// The header's window, then the rows; 0 for the header, then the rows' ids.
void AddUnderHeader(const KcWindow& header, const KcList<unsigned>& rows, const KcList<unsigned>& row_ids,
                    KcList<unsigned>& windows, KcList<unsigned>& ids)
{
    // Both lists must grow in step, as entry n of one describes entry n of the other. Header 40
    // over rows 41 and 42, for cargo ids 7 and 9, appends 40, 41, 42 to windows and 0, 7, 9 to
    // ids.
    windows.AddTail(header.ID());
    Append(windows, rows);
    ids.AddTail(0);
    Append(ids, row_ids);
}

}  // namespace

KcWindow* qcInventory::CreateInventoryWindowComponent(int x, int width, int height, KcWindow* parent,
                                                      const KcString& font, unsigned margin)
{
    auto* child = new KcStaticWindow(m_p_window_manager);
    child->Set(parent, {x, 0, x + width, height});
    child->SetFont(font);
    if (qcCustomisableWindowAvatar* avatar = qcCustomisableWindowAvatar::Of(child)) {
        avatar->SetTextFormatting(false, margin);
    }
    SetColours(child, text_neutral);
    return child;
}

// Builds the row if its id no longer finds a window, then rewrites every text from the current
// table entry. Call it after a quantity or new flag changes, since Fill shows an existing row with
// the text it has.
KcWindow* qcInventory::UpdateInventoryWindow(int type)
{
    const qcCargo* cargo = FindCargoType(type);
    if (!cargo) {
        return nullptr;
    }
    sCargoItem& item = m_cargo[type];
    KcWindow* row = KcWindow::FindWindow(item.m_window);
    if (!row) {
        row = new KcWindow(m_p_window_manager);
        row->Set(nullptr, {0, 0, list_row_width, list_row_height});
        for (const sColumn& column : {marker_column, name_column, units_column, worth_column}) {
            CreateInventoryWindowComponent(column.m_x, column.m_width, list_row_height, row, m_row_font_request, 0);
        }
        item.m_window = row->ID();
    }
    // The product is widened before multiplying and clamped for display: 50000 each for 50000
    // units is 2500000000, beyond an int, and shows as 2147483647.
    const std::int64_t worth = static_cast<std::int64_t>(cargo->RecycleValue()) * item.m_quantity;
    KcString text;
    text.Format("%d / %d", cargo->RecycleValue(), static_cast<int>(std::clamp<std::int64_t>(worth, INT_MIN, INT_MAX)));
    SetText(row, worth_column, text);
    SetText(row, units_column, KcString::Decimal(item.m_quantity));
    SetText(row, name_column, cargo->Name());
    SetText(row, marker_column, item.m_new ? "+" : "");
    // CreateInventoryWindowComponent gave every column the plain text colour; the marker alone is
    // recoloured.
    SetColours(Column(row, marker_column), marker_neutral);
    return row;
}

// Always makes a new header, even when one exists, and returns null for another kind or an index
// outside the table.
KcWindow* qcInventory::UpdateCategoryInventoryWindow(int kind, int index)
{
    KcArray<sCargoSubset>* table = kind == ST_Category ? &m_categories : kind == ST_SuperSet ? &m_supersets : nullptr;
    if (!table || !ValidIndex(*table, index)) {
        return nullptr;
    }
    sCargoSubset& entry = (*table)[index];
    const bool superset = kind == ST_SuperSet;
    // Works on a copy, so the upper case of a superset header never reaches the stored name.
    KcString text = entry.m_name;
    if (superset) {
        text.MakeUpperCase();
    }
    const int height = superset ? superset_height : list_row_height;
    auto* header = new KcWindow(m_p_window_manager);
    header->Set(nullptr, {0, 0, list_row_width, height});
    KcWindow* child = CreateInventoryWindowComponent(header_column.m_x, header_column.m_width, height, header,
                                                     superset ? m_superset_font_request : m_row_font_request,
                                                     superset ? 0 : category_margin);
    // The old header must go before its id is overwritten, or nothing here could find it again.
    // Deleting null is harmless when there was none.
    delete KcWindow::FindWindow(entry.m_header_window);
    entry.m_header_window = header->ID();
    SetColours(child, marker_neutral);
    child->SetTitle(text);
    return header;
}

// The index must be valid: the table is read unchecked and the update's result is dereferenced.
// Fill tests this first with the DoesCargo...Exist calls.
KcWindow& qcInventory::HeaderWindow(int kind, int index)
{
    const KcArray<sCargoSubset>& table = kind == ST_Category ? m_categories : m_supersets;
    KcWindow* header = KcWindow::FindWindow(table[index].m_header_window);
    return header ? *header : *UpdateCategoryInventoryWindow(kind, index);
}

// Only looks up and never builds: a defined type also gives null while its row is unmade or
// destroyed.
KcWindow* qcInventory::InventoryWindow(int type) const
{
    return IsItem(type) ? KcWindow::FindWindow(m_cargo[type].m_window) : nullptr;
}

bool qcInventory::Listed(int type, eFill fill) const
{
    const qcCargo* cargo = FindCargoType(type);
    if (!cargo) {
        return false;
    }
    const bool owned = m_cargo[type].m_quantity > 0 && cargo->Significant();
    switch (fill) {
    case F_Inventory:
    // The comparison splits the owned types between the two lists, so each appears in exactly one
    // of them.
    case F_PlayerSystems: return owned && cargo->PlayerSystem() == (fill == F_PlayerSystems);
    case F_AddCargo: {
        const qcLoadout* loadout = qcLoadout::Instance();
        // The loadout's current cargo passes this test even at 0 units; a player system needs its
        // blueprints either way.
        const bool current = loadout && loadout->Cargo() == type;
        return (current || owned) && (!cargo->PlayerSystem() || GotBlueprints(type));
    }
    case F_Recycling: return owned && cargo->CanRecycle() && cargo->RecycleValue() != 0 && !cargo->PlayerSystem();
    }
    return false;
}

void qcInventory::FillInventoryListBox(KcListBox* box, bool player_systems, KcList<unsigned>& ids)
{
    Fill(box, player_systems ? F_PlayerSystems : F_Inventory, ids);
}

void qcInventory::FillAddCargoListBox(KcListBox* box, KcList<unsigned>& ids)
{
    Fill(box, F_AddCargo, ids);
}

void qcInventory::FillRecyclingListBox(KcListBox* box, KcList<unsigned>& ids)
{
    Fill(box, F_Recycling, ids);
}

// Works from the bottom up: a category's rows are gathered first, and a header is added only once
// something stands below it. A null box leaves ids untouched; otherwise new ids go after those
// already in the list.
void qcInventory::Fill(KcListBox* box, eFill fill, KcList<unsigned>& ids)
{
    if (!box) {
        return;
    }
    KcList<unsigned> entries;
    for (const sAlphabetisedEntry* superset : m_alphabetised) {
        // A hierarchy entry may outlive its table entry across a load.
        if (!DoesCargoSuperSetExist(superset->m_index) || NumberOfCargoInSuperSet(superset->m_index) <= 0) {
            continue;
        }
        KcList<unsigned> windows;
        KcList<unsigned> superset_ids;
        for (const sAlphabetisedEntry* category : superset->m_children) {
            if (!DoesCargoCategoryExist(category->m_index) || NumberOfCargoInCategory(category->m_index) <= 0) {
                continue;
            }
            KcList<unsigned> rows;
            KcList<unsigned> cargo_ids;
            for (const sAlphabetisedEntry* type : category->m_children) {
                if (!Listed(type->m_index, fill)) {
                    continue;
                }
                KcWindow* row = InventoryWindow(type->m_index);
                rows.AddTail((row ? row : UpdateInventoryWindow(type->m_index))->ID());
                cargo_ids.AddTail(m_cargo[type->m_index].m_p_cargo_type->ID());
            }
            // Units in the category do not guarantee a row, since Listed may refuse every type,
            // for example when all are player systems in the recycling list.
            if (rows.Count() == 0) {
                continue;
            }
            AddUnderHeader(HeaderWindow(ST_Category, category->m_index), rows, cargo_ids, windows, superset_ids);
        }
        if (windows.Count() == 0) {
            continue;
        }
        // The category headers are already among these entries. A superset with categories of two
        // and one rows adds six, with ids 0, 0, a, b, 0, c.
        AddUnderHeader(HeaderWindow(ST_SuperSet, superset->m_index), windows, superset_ids, entries, ids);
    }
    // The box deletes the entries it holds when given new ones; the
    // inventory's own are taken back first.
    for (const unsigned id : WindowIDs()) {
        KcWindow* window = KcWindow::FindWindow(id);
        // Rows and headers held by other boxes are left where they are at this step.
        if (window && window->ParentWindow() == box) {
            Detach(*window);
        }
    }
    box->SetViewOffset({0, 0});
    box->SetClientArea(box->ViewAreaAtOrigin());
    box->SetCanvas(box->ViewAreaAtOrigin());
    box->SetEntries(entries);
}

// The ids are copied out, so callers can move or delete windows while looping. An id may be 0 or
// out of date, so each result of FindWindow needs a null check.
KcArray<unsigned> qcInventory::WindowIDs() const
{
    KcArray<unsigned> ids;
    for (const sCargoItem& item : m_cargo) {
        ids.Add(item.m_window);
    }
    for (const KcArray<sCargoSubset>* table : {&m_categories, &m_supersets}) {
        for (const sCargoSubset& entry : *table) {
            ids.Add(entry.m_header_window);
        }
    }
    return ids;
}

void qcInventory::Detach(KcWindow& window)
{
    const KcRect<int>& view = window.ViewArea();
    // Keeps the size but moves the window to the origin: a view of {10, 40, 610, 60} becomes {0,
    // 0, 600, 20}. The null parent takes it out of its box before the manager is changed.
    window.Set(nullptr, {0, 0, view.right - view.left, view.bottom - view.top});
    window.SetWindowManager(m_p_window_manager);
}

// Deletes nothing and keeps the ids, so the next fill finds the same rows and headers.
void qcInventory::ResetWindows()
{
    for (const unsigned id : WindowIDs()) {
        if (KcWindow* window = KcWindow::FindWindow(id)) {
            Detach(*window);
        }
    }
}

// Covers cargo rows as well as headers, but leaves their ids in the tables, unlike
// DeleteHeaderWindows.
void qcInventory::DeleteWindows()
{
    for (const unsigned id : WindowIDs()) {
        delete KcWindow::FindWindow(id);
    }
}

// Cargo rows are not touched. With the ids back at 0, HeaderWindow makes each header again from
// the name then in the table.
void qcInventory::DeleteHeaderWindows()
{
    for (KcArray<sCargoSubset>* table : {&m_categories, &m_supersets}) {
        for (sCargoSubset& entry : *table) {
            delete KcWindow::FindWindow(entry.m_header_window);
            entry.m_header_window = 0;
        }
    }
}
