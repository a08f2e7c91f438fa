// The inventory's list rows and headers and the fills of the screens' list
// boxes, on the headless window toolkit.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gui/ListBox.h"
#include "engine/gui/StaticWindow.h"
#include "engine/gui/WindowManager.h"
#include "engine/resources/ResourceManager.h"
#include "game/frontend/CustomisableWindowAvatar.h"
#include "game/player/InventoryTesting.h"
#include "game/player/Loadout.h"
#include "support/ArchiveTesting.h"
#include "support/SupportScript.h"
#include "support/TempFolder.h"

namespace
{
using archive_testing::Deserialise;
using archive_testing::Serialised;

// Spice 0, silk 1 and a laser 2 (a player system) in the category "goods",
// under the superset "zeta"; fuel 3 and ore 4 (insignificant) in "metals",
// under "alpha". Rows and headers take the two row fonts.
class InventoryListTest : public InventoryTest
{
protected:
    // The fonts are found where this program first found them: the resource
    // manager remembers the place of every request.
    static void SetUpTestSuite()
    {
        // The folder is static so that it lasts until the program ends: the remembered places of
        // the fonts must stay valid even if the suite is set up more than once. The flag keeps a
        // second set-up from copying and renaming again.
        static KcTempFolder folder;
        static bool written = false;
        if (!written) {
            folder.MakeFolder("fonts");
            EXPECT_EQ(RunSupportScript("font_file.py", "write '" + folder.Path("fonts") + "'"), "");
            // One generated font serves under both names. The copy has to come before the rename,
            // which takes fixed.frf away.
            std::filesystem::copy_file(folder.Path("fonts/fixed.frf"), folder.Path("fonts/handelgothic bt_8pt.frf"));
            std::filesystem::rename(folder.Path("fonts/fixed.frf"), folder.Path("fonts/square721 bdex bt_6pt.frf"));
            written = true;
        }
        m_fonts = folder.Path("");
    }

    InventoryListTest()
    {
        // The search path comes before anything that could make a row, so that the row fonts can
        // be found.
        KcResourceManager::Instance().AddSearchPath(m_fonts.c_str());
        Define({.m_type = 0, .m_key = "spice", .m_value = 9, .m_can_recycle = true, .m_recycle_value = 2});
        Define({.m_type = 1, .m_key = "silk", .m_can_recycle = true, .m_recycle_value = 3});
        Define({.m_type = 2, .m_key = "laser", .m_player_system = true});
        Define({.m_type = 3, .m_key = "fuel"});
        Define({.m_type = 4, .m_key = "ore"}).MarkInsignificant();
        // The last two numbers are the first and last member, both included: goods spans types 0
        // to 2, metals 3 to 4. Supersets span category ids in the same way.
        m_inventory->AddCargoCategory(0, "goods", "", 0, 2);
        m_inventory->AddCargoCategory(1, "metals", "", 3, 4);
        m_inventory->AddCargoSuperSet(0, "zeta", "", 0, 0);
        m_inventory->AddCargoSuperSet(1, "alpha", "", 1, 1);
        m_box = new KcListBox(&m_manager);
        m_box->Set(nullptr, {0, 0, 560, 400}, KcListBox::SELECT_SINGLE, {});
    }
    ~InventoryListTest() override
    {
        // The rows have to leave the box before it is deleted, or it would delete them too while
        // the inventory still holds them. The box in turn goes before m_manager, which is a member
        // and so outlives this body.
        m_inventory->ResetWindows();
        delete m_box;
        // The loadout is a single shared instance; without this, the cargo set in one test would
        // still be there in the next.
        qcLoadout::Destroy();
    }

    // For types that have a row only: InventoryWindow gives null for the others, and the result is
    // used unchecked.
    unsigned Row(int type) const { return m_inventory->InventoryWindow(type)->ID(); }
    unsigned CargoID(int type) const { return m_inventory->FindCargoType(type)->ID(); }
    static std::vector<unsigned> Values(const KcList<unsigned>& list)
    {
        std::vector<unsigned> values;
        for (const unsigned value : list) {
            values.push_back(value);
        }
        return values;
    }
    std::vector<unsigned> Entries() const { return Values(m_box->Entries()); }
    // Finds a column by its x offset, not by its place among the children. "(none)" keeps a
    // missing column apart from one whose text is empty, such as the marker once the new-cargo
    // flags are cancelled.
    static std::string Text(KcWindow* row, int x)
    {
        for (KcTree* child = row->FirstChild(); child; child = child->NextSibling()) {
            if (KcWindow* window = KcWindow::Cast(child); window && window->OffsetIntoParent().x == x) {
                return window->Title().CString();
            }
        }
        return "(none)";
    }
    static qcCustomisableWindowAvatar* Avatar(KcWindow* window)
    {
        return dynamic_cast<qcCustomisableWindowAvatar*>(window->Avatar());
    }
    // The header windows in the box: the entries whose id is 0.
    std::vector<KcWindow*> Headers(const KcList<unsigned>& ids) const
    {
        // Entry i of the box belongs to value i of ids, and a 0 there marks a header. A list that
        // has collected several fills is longer than the box; the loop then stops at the box's
        // last entry, and the result is right only if the first fill had the same layout.
        std::vector<KcWindow*> headers;
        const std::vector<unsigned> entries = Entries();
        const std::vector<unsigned> values = Values(ids);
        for (std::size_t i = 0; i < entries.size() && i < values.size(); ++i) {
            if (values[i] == 0) {
                headers.push_back(KcWindow::FindWindow(entries[i]));
            }
        }
        return headers;
    }

    // Static because SetUpTestSuite fills it before any fixture object exists.
    static inline std::string m_fonts;
    KcWindowManager m_manager{nullptr, "", KcColour(1.0f, 1.0f, 1.0f)};
    KcListBox* m_box = nullptr;
};

TEST_F(InventoryListTest, ACargoRowShowsMarkerNameUnitsAndRecycleWorth)
{
    // The true marks the cargo as new, which is what puts the "+" in the row.
    m_inventory->Add(1, 4, true);
    KcWindow* row = m_inventory->InventoryWindow(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(m_inventory->InventoryWindow(7), nullptr);
    EXPECT_EQ(row->ViewArea(), KcRect<int>(0, 0, 550, 10));
    EXPECT_EQ(row->ParentWindow(), nullptr);
    struct sChild
    {
        int m_x;
        int m_width;
        std::string m_text;
        KcColour m_neutral;
    };
    const KcColour text(0.6f, 0.451f, 0.0f), marker(1.0f, 0.749f, 0.0f);
    // Silk recycles for 3 a unit, so four units show as "3 / 12": the worth of one, then of all.
    const std::vector<sChild> expected = {
        {32, 20, "+", marker}, {52, 218, "Silk", text}, {296, 111, "4", text}, {436, 109, "3 / 12", text}};
    std::size_t children = 0;
    for (KcTree* child = row->FirstChild(); child; child = child->NextSibling(), ++children) {
        KcWindow* window = KcWindow::Cast(child);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->IsKindOf(KcStaticWindow::StaticClass()));
        // Columns are matched by offset, so the order of the children does not matter. An offset
        // that is not expected leaves the pointer null and stops the test.
        const sChild* column = nullptr;
        for (const sChild& c : expected) {
            column = c.m_x == window->OffsetIntoParent().x ? &c : column;
        }
        ASSERT_NE(column, nullptr) << window->OffsetIntoParent().x;
        EXPECT_EQ(window->ViewArea(), KcRect<int>(0, 0, column->m_width, 10)) << column->m_x;
        EXPECT_EQ(std::string(window->Title().CString()), column->m_text);
        EXPECT_EQ(window->FontRequest(), KcString("font:/fonts/handelgothic bt_8pt"));
        qcCustomisableWindowAvatar* avatar = Avatar(window);
        ASSERT_NE(avatar, nullptr);
        EXPECT_FALSE(avatar->Centred());
        EXPECT_EQ(avatar->TextOffset(), 0u);
        EXPECT_EQ(avatar->NeutralColour(), column->m_neutral) << column->m_x;
        EXPECT_EQ(avatar->FocusedColour(), KcColour(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(avatar->SelectedColour(), KcColour(1.0f, 0.859f, 0.278f));
    }
    EXPECT_EQ(children, 4u);

    m_inventory->CancelNewCargoFlags();
    EXPECT_EQ(Text(row, 32), "");
    // Three units are left, worth 3 * 3 = 9, and the row's texts follow without a new fill.
    m_inventory->Remove(1, 1);
    EXPECT_EQ(Text(row, 296), "3");
    EXPECT_EQ(Text(row, 436), "3 / 9");
    EXPECT_EQ(m_inventory->InventoryWindow(1), row) << "the same row, refreshed";

    // A row a screen destroyed is made again when next needed.
    delete row;
    // The inventory notices that the window is gone and answers null, not a dangling pointer. The
    // local row must not be used from here on.
    EXPECT_EQ(m_inventory->InventoryWindow(1), nullptr);
    m_inventory->Add(1, 2, true);
    ASSERT_NE(m_inventory->InventoryWindow(1), nullptr);
    // Three units were left and two are added; the new row shows the whole stock, not just the
    // addition.
    EXPECT_EQ(Text(m_inventory->InventoryWindow(1), 296), "5");
    EXPECT_EQ(Text(m_inventory->InventoryWindow(1), 32), "+");
}

TEST_F(InventoryListTest, FillsFollowTheHierarchyWithHeadersOnlyOverListedRows)
{
    m_inventory->Add(0, 2, false);
    m_inventory->Add(2, 1, false);
    m_inventory->Add(4, 3, false);
    KcList<unsigned> ids;
    // With false the fill leaves player systems out, so the laser is missing although one is held;
    // with true, further down, it lists the laser and not the spice.
    m_inventory->FillInventoryListBox(m_box, false, ids);
    // Zeta and goods over the spice; alpha holds only insignificant ore.
    EXPECT_EQ(Values(ids), (std::vector<unsigned>{0, 0, CargoID(0)}));
    ASSERT_EQ(Entries().size(), 3u);
    EXPECT_EQ(Entries()[2], Row(0));
    EXPECT_EQ(m_inventory->InventoryWindow(0)->ParentWindow(), m_box);
    const std::vector<KcWindow*> headers = Headers(ids);
    ASSERT_EQ(headers.size(), 2u);
    // Superset names are shown in capitals and category names with a capital first letter, over
    // rows of different heights: 18 and 10.
    EXPECT_EQ(Text(headers[0], 12), "ZETA");
    EXPECT_EQ(headers[0]->ViewArea(), KcRect<int>(0, 0, 550, 18));
    EXPECT_EQ(Text(headers[1], 12), "Goods");
    EXPECT_EQ(headers[1]->ViewArea(), KcRect<int>(0, 0, 550, 10));
    KcWindow* category_text = KcWindow::Cast(headers[1]->FirstChild());
    ASSERT_NE(category_text, nullptr);
    EXPECT_EQ(Avatar(category_text)->TextOffset(), 20u);
    EXPECT_EQ(category_text->FontRequest(), KcString("font:/fonts/handelgothic bt_8pt"));
    EXPECT_EQ(KcWindow::Cast(headers[0]->FirstChild())->FontRequest(), KcString("font:/fonts/square721 bdex bt_6pt"));

    // The same box filled again: ids appended, the rows still there.
    m_inventory->FillInventoryListBox(m_box, false, ids);
    // The fill appends to ids without clearing it but replaces the contents of the box: six values
    // here against three entries. The header windows are used again, so their ids have not
    // changed.
    EXPECT_EQ(Values(ids), (std::vector<unsigned>{0, 0, CargoID(0), 0, 0, CargoID(0)}));
    EXPECT_EQ(Entries(), (std::vector<unsigned>{headers[0]->ID(), headers[1]->ID(), Row(0)}));

    KcList<unsigned> systems;
    m_inventory->FillInventoryListBox(m_box, true, systems);
    EXPECT_EQ(Values(systems), (std::vector<unsigned>{0, 0, CargoID(2)}));
    EXPECT_EQ(Entries()[2], Row(2));
    ASSERT_NE(m_inventory->InventoryWindow(0), nullptr) << "taken back, not deleted with the box's old entries";

    KcList<unsigned> recycling;
    m_inventory->FillRecyclingListBox(m_box, recycling);
    // Of the cargo held, only the spice was defined as recyclable; the laser and the ore drop out.
    EXPECT_EQ(Values(recycling), (std::vector<unsigned>{0, 0, CargoID(0)}));
    m_inventory->FillRecyclingListBox(nullptr, recycling);
    // A null box leaves the list as it was, with nothing appended.
    EXPECT_EQ(recycling.Count(), 3u);
}

// Apple 5 in "alpha goods" and insignificant mango 6 in "beta goods", both
// under the superset "beta", which sorts before "zeta".
TEST_F(InventoryListTest, SupersetsInHierarchyOrderAndCategoryHeadersOnlyOverListedRows)
{
    Define({.m_type = 5, .m_key = "apple"});
    Define({.m_type = 6, .m_key = "mango"}).MarkInsignificant();
    m_inventory->AddCargoCategory(2, "alpha_goods", "", 5, 5);
    m_inventory->AddCargoCategory(3, "beta_goods", "", 6, 6);
    m_inventory->AddCargoSuperSet(2, "beta", "", 2, 3);
    m_inventory->Add(0, 1, false);
    m_inventory->Add(5, 1, false);
    m_inventory->Add(6, 2, false);
    // Headers reads the box as it is now, so this has to be called right after the fill that
    // produced ids.
    const auto header_texts = [this](const KcList<unsigned>& ids) {
        std::string texts;
        for (KcWindow* header : Headers(ids)) {
            texts += Text(header, 12) + ";";
        }
        return texts;
    };
    KcList<unsigned> ids;
    m_inventory->FillInventoryListBox(m_box, false, ids);
    // Supersets come in order of name, not of id: beta has id 2 and still precedes zeta with id 0.
    // Alpha has nothing in stock and gets no header.
    EXPECT_EQ(Values(ids), (std::vector<unsigned>{0, 0, CargoID(5), 0, 0, CargoID(0)}));
    EXPECT_EQ(header_texts(ids), "BETA;Alpha goods;ZETA;Goods;") << "the mango's category has no header";
    EXPECT_EQ(Entries()[2], Row(5));
    EXPECT_EQ(Entries()[5], Row(0));

    // A header a screen destroyed is made again at the next fill.
    const unsigned zeta = Entries()[3];
    // The windows are detached first, so the header deleted next is no longer an entry of the box.
    m_inventory->ResetWindows();
    delete KcWindow::FindWindow(zeta);
    KcList<unsigned> again;
    m_inventory->FillInventoryListBox(m_box, false, again);
    EXPECT_EQ(Values(again), Values(ids));
    EXPECT_EQ(header_texts(again), "BETA;Alpha goods;ZETA;Goods;");
    // A different id proves that the header is a new window; the text alone would look the same.
    EXPECT_NE(Entries()[3], zeta);
    EXPECT_EQ(KcWindow::FindWindow(Entries()[3])->ViewArea(), KcRect<int>(0, 0, 550, 18));
}

TEST_F(InventoryListTest, TheAddCargoListShowsTheCurrentCargoAndSystemsWithBlueprints)
{
    m_inventory->Add(0, 2, false);
    m_inventory->Add(2, 1, false);
    qcLoadout::Create()->SetCargo(1);
    KcList<unsigned> ids;
    m_inventory->FillAddCargoListBox(m_box, ids);
    // Silk is listed because it is the loadout's current cargo, though none is held, so its row
    // reads 0 units and "3 / 0". The laser is held but has no blueprints yet and stays out.
    EXPECT_EQ(Values(ids), (std::vector<unsigned>{0, 0, CargoID(1), CargoID(0)})) << "silk before spice";
    EXPECT_EQ(Text(m_inventory->InventoryWindow(1), 296), "0");
    EXPECT_EQ(Text(m_inventory->InventoryWindow(1), 436), "3 / 0");

    // Blueprints set to 0 are enough for the laser to be listed, so 0 does not mean "none" here.
    // It comes first, as the names run laser, silk, spice.
    m_inventory->SetBlueprintsForCargo(2, 0);
    KcList<unsigned> with_blueprints;
    m_inventory->FillAddCargoListBox(m_box, with_blueprints);
    EXPECT_EQ(Values(with_blueprints), (std::vector<unsigned>{0, 0, CargoID(2), CargoID(1), CargoID(0)}));
    EXPECT_EQ(Entries().size(), 5u);
}

TEST_F(InventoryListTest, ResetWindowsTakesEveryRowBack)
{
    m_inventory->Add(0, 2, false);
    m_inventory->Add(3, 2, false);
    KcList<unsigned> ids;
    m_inventory->FillInventoryListBox(m_box, false, ids);
    // Two groups of three: a superset header, a category header and a row, once for the fuel and
    // once for the spice.
    ASSERT_EQ(Entries().size(), 6u);
    // The ids are copied now because the reset empties the box. They cover headers as well as
    // rows, so both kinds are checked below.
    const std::vector<unsigned> entries = Entries();
    m_inventory->ResetWindows();
    for (const unsigned id : entries) {
        KcWindow* window = KcWindow::FindWindow(id);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->ParentWindow(), nullptr);
        // Leaving the box is not enough: a window still tied to this manager would depend on an
        // object that goes with the test.
        EXPECT_NE(window->WindowManager(), &m_manager);
        EXPECT_EQ(window->OffsetIntoParent(), KcPoint<int>(0, 0));
    }
    EXPECT_EQ(m_box->FirstChild(), nullptr);
    delete m_box;
    m_box = nullptr;
    EXPECT_NE(m_inventory->InventoryWindow(0), nullptr) << "outlives the box";
    m_box = new KcListBox(&m_manager);
}

TEST_F(InventoryListTest, HeadersAreMadeAgainAfterALoad)
{
    m_inventory->Add(3, 2, false);
    const std::string bytes = Serialised(*m_inventory);
    KcList<unsigned> ids;
    m_inventory->FillInventoryListBox(m_box, false, ids);
    const std::vector<unsigned> before = Entries();
    ASSERT_EQ(before.size(), 3u);
    // Detaching comes before the load, which destroys the headers; the box must not be holding
    // them then.
    m_inventory->ResetWindows();
    Deserialise(*m_inventory, bytes);
    EXPECT_EQ(KcWindow::FindWindow(before[0]), nullptr) << "the old headers went with their tables";
    m_inventory->FillInventoryListBox(m_box, false, ids);
    // ids now holds both fills, six values, but both have the layout header, header, fuel, so the
    // first three still match the box.
    const std::vector<KcWindow*> headers = Headers(ids);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(Text(headers[0], 12), "ALPHA");
    EXPECT_EQ(Text(headers[1], 12), "Metals");
    // Unlike the headers, the cargo's row is the same window before and after the load.
    EXPECT_EQ(Entries()[2], before[2]) << "the fuel's row stays";
}
}  // namespace
