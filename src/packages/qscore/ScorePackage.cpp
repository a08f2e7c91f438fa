// The package through which mission scripts credit the player with kills and
// piracy, read the player's totals, set kill values and ratings and keep
// restart points. Without the score table every native does nothing.
#include "game/core/Ship.h"
#include "game/player/PlayerPilot.h"
#include "game/player/ScoreTable.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qScore";

namespace
{
// The score table's key for the player: the id of the player pilot's ship.
unsigned PlayerID()
{
    const qcPlayerPilot* p_pilot = qcPlayerPilot::Instance();
    const qcShip* p_ship = p_pilot ? p_pilot->Ship() : nullptr;
    return p_ship ? p_ship->ID() : 0;
}

// A native that runs the operation on the score table when there is one.
template<void (*operation)(KcArgs& args, qcScoreTable& table)>
void WithTable(KcArgs& args, KcScriptTask&)
{
    if (qcScoreTable* p_table = qcScoreTable::Instance()) {
        operation(args, *p_table);
    }
}

// The player's current and aggregate records summed for one field; each is
// made, zeroed, when the table has none yet.
template<class Field, Field qcScoreTable::cStats::*field>
void PlayerTotal(KcArgs& args, qcScoreTable& table)
{
    const unsigned id = PlayerID();
    const Field total = table.CurrentStatistics(id).*field + table.AggregateStatistics(id).*field;
    args.SetReturnValue(static_cast<int>(total));
}

void EnableLogging(KcArgs&, qcScoreTable& table)
{
    table.EnableLogging();
}

void DisableLogging(KcArgs&, qcScoreTable& table)
{
    table.DisableLogging();
}

void AddPiracy(KcArgs& args, qcScoreTable& table)
{
    table.Credit(PlayerID(), QArgInt(args, 0), QArgInt(args, 1));
}

void AddKill(KcArgs& args, qcScoreTable& table)
{
    const qcShip* p_killer = QArgObject<qcShip>(args, 0);
    const qiSim* p_victim = QArgObject<qiSim>(args, 1);
    if (p_killer && p_victim) {
        table.Credit(p_killer->ID(), p_victim->Type());
    }
}

void SetRestartPoint(KcArgs&, qcScoreTable& table)
{
    table.SetRestartPoint(PlayerID());
}

void GotoRestartPoint(KcArgs&, qcScoreTable& table)
{
    table.GotoRestartPoint(PlayerID());
}

void SetKillValue(KcArgs& args, qcScoreTable& table)
{
    table.SetKillPoints(QArgString(args, 0), QArgInt(args, 1));
}

void AddSkillRating(KcArgs& args, qcScoreTable& table)
{
    table.AddSkillRating(QArgInt(args, 0), QArgString(args, 1));
}

void HTMLisedStats(KcArgs& args, qcScoreTable& table)
{
    QReturnString(args, table.HTMLisedStats(0));
}

using cStats = qcScoreTable::cStats;
const qcNativeTable natives{{"EnableLogging", &WithTable<&EnableLogging>},
                            {"DisableLogging", &WithTable<&DisableLogging>},
                            {"AddPiracy", &WithTable<&AddPiracy>},
                            {"AddKill", &WithTable<&AddKill>},
                            {"PodPiracyValue", &WithTable<&PlayerTotal<uint32_t, &cStats::m_pirated_value>>},
                            {"PodPiracyCount", &WithTable<&PlayerTotal<uint32_t, &cStats::m_pods_pirated>>},
                            {"Total", &WithTable<&PlayerTotal<int, &cStats::m_score>>},
                            {"SetRestartPoint", &WithTable<&SetRestartPoint>},
                            {"GotoRestartPoint", &WithTable<&GotoRestartPoint>},
                            {"SetKillValue", &WithTable<&SetKillValue>},
                            {"AddSkillRating", &WithTable<&AddSkillRating>},
                            {"HTMLisedStats", &WithTable<&HTMLisedStats>}};
}  // namespace
