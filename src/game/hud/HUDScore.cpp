/*
 * Turns the local player's kill, accuracy and piracy counters into the rows of a text list.
 * RenderPanel first has UpdateTotal store the summed statistics and the number of kill types in
 * the object, then lets the base class draw. Count, RowKind and Cell work from those stored
 * values, so a row number means the same thing to all of them until the next update. GetItem joins
 * the cells of a row into padded text, and Open and Close switch the HUD's hit flash off and on.
 */
#include "game/hud/HUDScore.h"

#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/hud/Director.h"
#include "game/hud/HUD.h"

#include "engine/resources/LocalisedText.h"

#include <string>

KM_DEFINE_CLASS(qcHUDScore, qiHUDList);

namespace
{
typedef qcScoreTable T;

// The local player.
constexpr unsigned local_player = 0;
const char* const prompt_key = "cam_press_space";
const char* const kill_indent = "    ";

// A sheet without kills has 12 rows.
constexpr unsigned fixed_row_count = 12;
// Index of the row after header, blank, kills and blank in RowKind's table. The assertion there
// checks the table's length only, so this has to follow a change in its order.
constexpr unsigned first_kill_row = 4;

KcString Number(long long value)
{
    KcString text;
    text.Format("%lld", value);
    return text;
}

KcString Percent(unsigned long long hit, unsigned long long fired)
{
    KcString text;
    text.Format("%llu%%", T::Accuracy(hit, fired));
    return text;
}

void EnableHitFlash(bool enabled)
{
    // Without a HUD this does nothing, so the sheet may be closed or destroyed after the HUD is
    // gone.
    if (qcHUD* hud = qcHUD::Instance()) {
        hud->HitFlash().m_enabled = enabled;
    }
}
}  // namespace

qcHUDScore::qcHUDScore() : qiHUDList("hud_score_sheet_caption", "hud_menu_score", false, 1, cell_width, false) {}

qcHUDScore::~qcHUDScore()
{
    // Covers a sheet destroyed while still open, which would otherwise leave the flash off.
    EnableHitFlash(true);
}

void qcHUDScore::Open()
{
    qiHUDList::Open();
    Select(0);
    EnableHitFlash(false);
    const qcDirector* director = qcDirector::Instance();
    if (director && director->Mode() == qcDirector::M_Obituary) {
        qcDirector::StartCaption(m_prompt, Localised(prompt_key), 0);
    }
}

void qcHUDScore::Close()
{
    EnableHitFlash(true);
}

void qcHUDScore::RenderPanel()
{
    if (qcScoreTable* table = qcScoreTable::Instance()) {
        UpdateTotal(*table);
        if (m_prompt.State() != 0) {
            // The caption's blend stays with the prompt, not with the panel.
            KcGraphicsEngine& engine = KcGraphicsEngine::Instance();
            engine.Push(KcGraphicsEngine::D_Blend);
            qcDirector::DrawCaption(m_prompt, Owner() ? Owner()->ScreenHeight() : 0);
            engine.Pop();
        }
    }
    qiHUDList::RenderPanel();
}

void qcHUDScore::UpdateTotal(qcScoreTable& table)
{
    // Starts from a fresh copy of the past missions on every update; adding to the old total would
    // count the current mission again each time.
    m_total = table.AggregateStatistics(local_player);
    m_total.Accumulate(table.CurrentStatistics(local_player));
    m_kill_type_rows = 0;
    for (uint32_t kills : m_total.m_kills) {
        // Counts the types with kills, not the kills: 5 of one type and 2 of another make two
        // rows.
        m_kill_type_rows += kills != 0 ? 1 : 0;
    }
}

unsigned qcHUDScore::Count() const
{
    if (!qcScoreTable::Instance()) {
        return 0;
    }
    // The extra row is the second blank around the kill rows, so three types give 3 + 12 + 1 = 16
    // rows.
    return m_kill_type_rows == 0 ? fixed_row_count : m_kill_type_rows + fixed_row_count + 1;
}

void qcHUDScore::GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const
{
    colour = hud_colour;
    line = Cell(index, 1);
    // The current value is padded here so that the totals line up in a column of their own.
    if (qcSpaceFlightScreenOverlay::GameType() != game_type_current_only) {
        line = Fitted(line) + Cell(index, 2);
    }
    prefix = Fitted(Cell(index, 0));
}

KcString qcHUDScore::Fitted(const KcString& text)
{
    // Texts of 20 characters or more end here, so the unsigned subtraction below cannot wrap. A
    // text of 5 gets 16 blanks.
    if (text.Length() >= cell_width - 1) {
        return text.Left(cell_width - 1) + " ";
    }
    return text + KcString(std::string(cell_width - text.Length(), ' ').c_str());
}

// Kill rows come in after the first four rows with a blank below them, which
// then stands where the blank after the kills would.
qcHUDScore::eRow qcHUDScore::RowKind(unsigned row, int& type) const
{
    static const eRow fixed[] = {R_Header, R_Blank, R_Kills, R_Blank, R_ShotAccuracy, R_MissileAccuracy,
                                 R_Blank,  R_Pods,  R_Value, R_Blank, R_Score,        R_Rating};
    static_assert(sizeof(fixed) / sizeof(fixed[0]) == fixed_row_count);
    type = 0;
    if (m_kill_type_rows != 0 && row >= first_kill_row) {
        if (row < first_kill_row + m_kill_type_rows) {
            unsigned left = row - first_kill_row;
            for (int i = 0; i < T::counted_type_count; ++i) {
                // The countdown runs only for types with kills, as the first test short-circuits.
                // With left at 1 the first killed type is passed over and the second is taken.
                if (m_total.m_kills[i] != 0 && left-- == 0) {
                    type = i + T::first_counted_type;
                    break;
                }
            }
            return R_KillType;
        }
        // Maps the rows below the kills back onto the fixed table. With two types, row 6 becomes
        // 3, a blank, and row 7 becomes 4, the shot accuracy.
        row -= m_kill_type_rows + 1;
    }
    return row < fixed_row_count ? fixed[row] : R_Blank;
}

KcString qcHUDScore::Cell(unsigned row, unsigned column) const
{
    qcScoreTable* table = qcScoreTable::Instance();
    if (!table) {
        return KcString();
    }
    int type = 0;
    const eRow kind = RowKind(row, type);
    if (column == 0) {
        switch (kind) {
        case R_Kills: return Localised("statistics_kills");
        case R_KillType: return kill_indent + T::SimTypeLongText(static_cast<qiSim::eType>(type));
        case R_ShotAccuracy: return Localised("statistics_shot_accuracy");
        case R_MissileAccuracy: return Localised("statistics_missile_accuracy");
        case R_Pods: return Localised("statistics_pods_pirated");
        case R_Value: return Localised("statistics_pirated_value");
        case R_Score: return Localised("statistics_score");
        case R_Rating: return Localised("statistics_rating");
        default: return KcString();
        }
    }
    if (kind == R_Header) {
        return Localised(column == 1 ? "statistics_current" : "statistics_total");
    }
    if (kind == R_Rating) {
        // The rating is worked out from the total score, so the current column stays empty.
        return column == 1 ? KcString() : KcLocalisedText::Instance().Field(table->Rating(m_total.m_score), 0);
    }
    return StatsCell(kind, type, column == 1 ? table->CurrentStatistics(local_player) : m_total);
}

KcString qcHUDScore::StatsCell(eRow kind, int type, const qcScoreTable::cStats& stats)
{
    switch (kind) {
    case R_Kills: return Number(stats.m_kill_count);
    case R_KillType:
        // Keeps a type outside the counted range from indexing past the kill array.
        return type >= T::first_counted_type && type <= T::last_counted_type
                   ? Number(stats.m_kills[type - T::first_counted_type])
                   : KcString();
    case R_ShotAccuracy: return Percent(stats.m_shots_hit, stats.m_shots_fired);
    case R_MissileAccuracy: return Percent(stats.m_missiles_hit, stats.m_missiles_fired);
    case R_Pods: return Number(stats.m_pods_pirated);
    case R_Value: return Number(stats.m_pirated_value);
    case R_Score: return Number(stats.m_score);
    default: return KcString();
    }
}
