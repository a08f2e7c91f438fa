#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDTicker.h"
#include "game/player/ScoreTable.h"

#include "engine/utils/String.h"

// The score sheet: the local player's statistics in three columns, a label,
// the mission in progress and the whole game, with a row per sim type
// killed. No hit flash starts while it is open; opened in the obituary it
// also asks for the key that leaves flight.
class qcHUDScore : public qiHUDList
{
    KM_DECLARE_CLASS(qcHUDScore);

public:
    // Labels and current values are brought to this width.
    static constexpr unsigned cell_width = 21;
    // The game type whose lines hold the current value only.
    static constexpr unsigned game_type_current_only = 2;

    qcHUDScore();
    ~qcHUDScore() override;
    qcHUDScore(const qcHUDScore&) = delete;
    qcHUDScore& operator=(const qcHUDScore&) = delete;

    void Open() override;
    void Close() override;
    void RenderPanel() override;
    unsigned Count() const override;
    void GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const override;

    // Column 0 the label, 1 the current value, 2 the total.
    KcString Cell(unsigned row, unsigned column) const;
    // Cut to 20 characters and a blank, or padded with blanks.
    static KcString Fitted(const KcString& text);

    unsigned KillTypeRows() const { return m_kill_type_rows; }
    const qcScoreTable::cStats& Total() const { return m_total; }
    const qcHUDTypedText& Prompt() const { return m_prompt; }

private:
    enum eRow : unsigned
    {
        R_Header,
        R_Blank,
        R_Kills,
        R_KillType,
        R_ShotAccuracy,
        R_MissileAccuracy,
        R_Pods,
        R_Value,
        R_Score,
        R_Rating
    };

    void UpdateTotal(qcScoreTable& table);
    // The kind of a row; for a kill row, the sim type.
    eRow RowKind(unsigned row, int& type) const;
    static KcString StatsCell(eRow kind, int type, const qcScoreTable::cStats& stats);

    unsigned m_kill_type_rows = 0;
    qcScoreTable::cStats m_total;
    qcHUDTypedText m_prompt{1, 16};
};
