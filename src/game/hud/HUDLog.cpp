/*
 * Feeds the event log to the list panel, asking the log again on each call and keeping no copy.
 */
#include "game/hud/HUDLog.h"

#include "game/player/Log.h"

KM_DEFINE_CLASS(qcHUDLog, qiHUDList);

namespace
{
// "hh:mm:ss.cc: "
constexpr unsigned time_stamp_columns = 13;
}  // namespace

qcHUDLog::qcHUDLog() : qiHUDList("hud_log_caption", "hud_menu_log", false, 1, time_stamp_columns, true) {}

unsigned qcHUDLog::Count() const
{
    const qcLog* log = qcLog::Instance();
    return log ? log->MessageCount() : 0;
}

unsigned qcHUDLog::Dropped() const
{
    const qcLog* log = qcLog::Instance();
    return log ? log->Dropped() : 0;
}

void qcHUDLog::GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const
{
    // The colour is set before the log is looked up, so the caller gets one even when there is no
    // log.
    colour = hud_colour;
    if (const qcLog* log = qcLog::Instance()) {
        line = log->Message(index);
        prefix = log->TimeStamp(index);
    }
}
