/*
 * Tallies kills, shots, missiles and pirated cargo in three sets of rows: current, restart point
 * and aggregate. Events reach a current row through ResolveID, which turns an object id into a row
 * key or refuses it. A restart point is a copy of the current row that can be put back later;
 * FlushScore adds the current row to the aggregate and clears the other two. The report and the
 * archive use the aggregate alone, so new figures show up there only after a flush.
 */
#include "game/player/ScoreTable.h"

#include "engine/net/NetworkDevice.h"
#include "engine/net/Server.h"
#include "engine/net/ServerResolver.h"
#include "engine/resources/HTMLParser.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/Archive.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/hud/HUDElement.h"
#include "game/player/Inventory.h"
#include "game/player/PlayerPilot.h"

template<>
qcScoreTable* qcSingleton<qcScoreTable>::m_p_instance = nullptr;

KM_DEFINE_CLASS(qcScoreTable, KcObject);

namespace
{
const char* const statistics_text = "csv:/text/statistics";
const char* const hud_text = "csv:/text/hud";
const char* const lowest_rating = "statistics_kill_rating_level_1";
const char* const wingmen_group = "wingmen_group";

// The local player's key.
constexpr unsigned local_key = 0;
// The constructor asks for a text key for each sim type up to T_Count, so the two counts have to
// change together.
static_assert(qiHUDElement::type_count == qiSim::T_Count, "the kit names every sim type");

KcServer* ServerInThisProcess()
{
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    const KcServerResolver* resolver = KcServerResolver::Instance();
    if (!device || !device->IsServerSession() || !resolver) {
        return nullptr;
    }
    return resolver->Server();
}

bool IsCounted(int type)
{
    return type >= qcScoreTable::first_counted_type && type <= qcScoreTable::last_counted_type;
}

// Sums wrap as the stored 32-bit fields do, never overflowing a signed int.
int WrappingSum(int a, int b)
{
    // 2147483647 + 1 is 2147483648 unsigned, which reads back as -2147483648.
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// One line "<title><TAB offset=300><value>" plus the ending.
void AppendLine(KcString& text, const char* key, const KcString& value, const char* ending = "\n")
{
    text += KcLocalisedText::Instance().Field(key, 0);
    text.AppendFormat("<TAB offset=%d>", qcScoreTable::m_value_tab_width);
    text += value;
    text += ending;
}

KcString AccuracyText(unsigned long long hit, unsigned long long fired)
{
    KcString text;
    text.Format("%llu", qcScoreTable::Accuracy(hit, fired));
    return text;
}

qiWorldCueListener* ScoresListener()
{
    return qcScoreTable::Instance();
}

// Subscribes while static objects are initialised, when the table need not exist yet; hence a
// function that looks up the instance is passed, not the instance. The comma expression only gives
// the constant its value.
const bool score_cues_subscribed = (qcWorldCues::Subscribe(qcWorldCues::L_Scores, &ScoresListener), true);
}  // namespace

void qcScoreTable::cStats::Accumulate(const cStats& other)
{
    for (int i = 0; i < counted_type_count; ++i) {
        m_kills[i] += other.m_kills[i];
    }
    m_score = WrappingSum(m_score, other.m_score);
    m_kill_count = WrappingSum(m_kill_count, other.m_kill_count);
    m_shots_fired += other.m_shots_fired;
    m_shots_hit += other.m_shots_hit;
    m_missiles_fired += other.m_missiles_fired;
    m_missiles_hit += other.m_missiles_hit;
    m_pods_pirated += other.m_pods_pirated;
    m_pirated_value += other.m_pirated_value;
}

qcScoreTable::qcScoreTable()
{
    KcLocalisedText& texts = KcLocalisedText::Instance();
    texts.Add(statistics_text);
    texts.Add(hud_text);
    KcString* long_texts = SimTypeLongTexts();
    for (unsigned type = 0; type < qiSim::T_Count; ++type) {
        long_texts[type] = KcLocalisedText::Instance().Field(qiHUDElement::LongTypeKey(type), 0);
    }
}

qcScoreTable::~qcScoreTable()
{
    KcLocalisedText::Instance().Remove(statistics_text);
    KcLocalisedText::Instance().Remove(hud_text);
}

KcString* qcScoreTable::SimTypeLongTexts()
{
    static KcString texts[qiSim::T_Count];
    return texts;
}

const KcString& qcScoreTable::SimTypeLongText(qiSim::eType type)
{
    static const KcString none;
    return type < qiSim::T_Count ? SimTypeLongTexts()[type] : none;
}

// On false the key is left untouched, so callers must test the result. Outside a server, id 0 and
// the flown ship's own id give the local key at once, and so does any id while no ship is flown;
// other ids must pass the wingmen test.
bool qcScoreTable::ResolveID(const unsigned& id, unsigned& key) const
{
    // A server keeps one row per client.
    if (const KcServer* server = ServerInThisProcess()) {
        key = static_cast<unsigned>(server->ClientIndexFromID(id));
        return true;
    }
    // Kills by the player's wingmen count as the player's; nobody else's do.
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const qcShip* ship = pilot ? pilot->Ship() : nullptr;
    if (ship && id != 0 && id != ship->ID()) {
        const qiSim* sim = dynamic_cast<const qiSim*>(KcRegistry::Instance().FindInstance(id));
        if (!sim || !pilot->IsProperty(wingmen_group)) {
            return false;
        }
        // The group is looked up afresh for each id, so a change of wingmen counts from the next
        // event.
        const unsigned group_id = pilot->Property(wingmen_group).OID(true);
        const KcGroup* group = dynamic_cast<const KcGroup*>(KcRegistry::Instance().FindInstance(group_id));
        if (!group || group->FindSim(sim) == -1) {
            return false;
        }
    }
    key = local_key;
    return true;
}

qcScoreTable::cStats& qcScoreTable::Statistics(StatsMap& map, unsigned id)
{
    unsigned key = 0;
    // A refused id gets the shared scratch row, which lets callers count without a test. Nothing
    // here clears that row, so its figures mean nothing.
    return ResolveID(id, key) ? map[key] : m_scratch;
}

qcScoreTable::cStats& qcScoreTable::CurrentStatistics(unsigned id)
{
    return Statistics(m_current, id);
}

qcScoreTable::cStats& qcScoreTable::AggregateStatistics(unsigned id)
{
    return Statistics(m_aggregate, id);
}

void qcScoreTable::OnShotFired(unsigned shooter, bool missile)
{
    if (!m_logging_enabled)
        return;
    cStats& stats = CurrentStatistics(shooter);
    ++(missile ? stats.m_missiles_fired : stats.m_shots_fired);
}

void qcScoreTable::OnShotHit(unsigned aggressor, bool missile)
{
    if (!m_logging_enabled)
        return;
    cStats& stats = CurrentStatistics(aggressor);
    ++(missile ? stats.m_missiles_hit : stats.m_shots_hit);
}

void qcScoreTable::OnKillCredited(unsigned aggressor, unsigned type)
{
    // The logging switch gates only the event handlers; a direct call to Credit counts regardless.
    if (m_logging_enabled)
        Credit(aggressor, static_cast<qiSim::eType>(type));
}

void qcScoreTable::Credit(unsigned id, qiSim::eType type)
{
    unsigned key = 0;
    if (!ResolveID(id, key)) {
        return;
    }
    cStats& stats = m_current[key];
    if (!IsCounted(type)) {
        return;
    }
    // The kill array starts at first_counted_type, so that type uses slot 0; the range test above
    // keeps the index inside it. A type without set points still adds a kill, worth 0.
    ++stats.m_kills[type - first_counted_type];
    stats.m_score = WrappingSum(stats.m_score, KillPoints(type));
    stats.m_kill_count = WrappingSum(stats.m_kill_count, 1);
}

void qcScoreTable::Credit(unsigned id, int cargo_type, unsigned amount)
{
    unsigned key = 0;
    if (!ResolveID(id, key)) {
        return;
    }
    const qcInventory* inventory = qcInventory::Instance();
    const qcCargo* cargo = inventory ? inventory->FindCargoType(cargo_type) : nullptr;
    // Cargo that cannot be found still counts as pods, at value 0. Three pods worth 200 each add 3
    // and 600.
    const unsigned value = cargo ? static_cast<unsigned>(cargo->Value()) : 0;
    cStats& stats = m_current[key];
    stats.m_pods_pirated += amount;
    stats.m_pirated_value += amount * value;
}

void qcScoreTable::FlushScore(unsigned id)
{
    unsigned key = 0;
    if (!ResolveID(id, key)) {
        return;
    }
    cStats& current = m_current[key];
    cStats& restart_point = m_restart_point[key];
    // The sum has to come before the resets. The restart point is cleared too, or going back to it
    // would revive figures already added: with 3 kills left there, the next flush would count
    // those 3 twice.
    m_aggregate[key].Accumulate(current);
    current.ResetStats();
    restart_point.ResetStats();
}

void qcScoreTable::SetRestartPoint(unsigned id)
{
    unsigned key = 0;
    if (ResolveID(id, key)) {
        cStats& current = m_current[key];
        m_restart_point[key] = current;
    }
}

void qcScoreTable::GotoRestartPoint(unsigned id)
{
    unsigned key = 0;
    if (ResolveID(id, key)) {
        cStats& restart_point = m_restart_point[key];
        // Whatever the current row gained since the restart point is dropped; the aggregate is not
        // touched.
        m_current[key] = restart_point;
    }
}

bool qcScoreTable::SetKillPoints(const KcString& type_name, int points)
{
    const qiSim::eType type = qiSim::Type(type_name);
    if (!IsCounted(type)) {
        return false;
    }
    m_kill_points[type] = points;
    return true;
}

int qcScoreTable::KillPoints(qiSim::eType type) const
{
    const int* points = m_kill_points.FindValue(type);
    return points ? *points : 0;
}

void qcScoreTable::AddSkillRating(int points, const KcString& rating_key)
{
    const unsigned count = m_skill_ratings.Count();
    // Ratings must arrive from the highest points down, as Rating takes the first that fits. After
    // 1000 and 500, a rating at 700 is ignored.
    if (count != 0 && m_skill_ratings[count - 1].m_points < points) {
        return;
    }
    sSkillRating rating;
    rating.m_points = points;
    rating.m_key = rating_key;
    m_skill_ratings.Add(rating);
}

KcString qcScoreTable::Rating(int score) const
{
    for (const sSkillRating& rating : m_skill_ratings) {
        // With ratings at 1000 and 500, a score of 700 gets the second and 200 falls through to
        // the lowest. Of two with equal points, the first added wins.
        if (rating.m_points <= score) {
            return rating.m_key;
        }
    }
    return lowest_rating;
}

KcString qcScoreTable::HTMLisedStats(unsigned id) const
{
    unsigned key = 0;
    if (!ResolveID(id, key)) {
        return KcString();
    }
    cStats stats;
    m_aggregate.Find(key, stats);

    KcString text;
    AppendLine(text, "statistics_kills", KcString::Decimal(stats.m_kill_count));
    for (int i = 0; i < counted_type_count; ++i) {
        if (stats.m_kills[i] != 0) {
            text += "<LI>";
            // Adding first_counted_type undoes the offset Credit used to pick the slot.
            text += SimTypeLongText(static_cast<qiSim::eType>(i + first_counted_type));
            text.AppendFormat("<TAB offset=%d>%u\n", m_value_tab_width, stats.m_kills[i]);
        }
    }
    text += "<P>";
    AppendLine(text, "statistics_shot_accuracy", AccuracyText(stats.m_shots_hit, stats.m_shots_fired), "%\n");
    AppendLine(text, "statistics_missile_accuracy", AccuracyText(stats.m_missiles_hit, stats.m_missiles_fired), "%\n");
    text += "<P>";
    AppendLine(text, "statistics_pods_pirated", KcString::Decimal(stats.m_pods_pirated));
    AppendLine(text, "statistics_pirated_value", KcString::Decimal(stats.m_pirated_value));
    text += "<P>";
    AppendLine(text, "statistics_score", KcString::Decimal(stats.m_score));
    AppendLine(text, "statistics_rating", KcLocalisedText::Instance().Field(Rating(stats.m_score), 0));
    return KcHTMLParser::HTMLiseString(text);
}

unsigned long long qcScoreTable::Accuracy(unsigned long long hit, unsigned long long fired)
{
    // The product is taken in 128 bits because hit * 100 can exceed 64. Division drops the
    // fraction, so 2 of 3 gives 66, and nothing fired gives 0. More hits than shots pass 100, and
    // a result too large for the return type is capped.
    const unsigned __int128 percent = fired ? static_cast<unsigned __int128>(hit) * 100 / fired : 0;
    return static_cast<unsigned long long>(percent > UINT64_MAX ? UINT64_MAX : percent);
}

void qcScoreTable::Serialise(KcArchive& archive)
{
    cStats& live = m_aggregate[local_key];
    if (archive.IsStoring()) {
        SerialiseStats(archive, live);
        return;
    }
    cStats loaded;
    SerialiseStats(archive, loaded);
    // Reading fills a local copy, and the live row changes only when this callback runs. The copy
    // is captured by value because the local is gone once this method returns; the table itself
    // must still exist then.
    archive.WhenWhole([this, loaded] { m_aggregate[local_key] = loaded; });
}

void qcScoreTable::SerialiseStats(KcArchive& archive, cStats& stats)
{
    // One routine serves both storing and loading, so this order is the archive's layout.
    // Reordering the fields or resizing m_kills would make existing archives load into the wrong
    // counters.
    for (uint32_t& kills : stats.m_kills) {
        archive << kills;
    }
    archive << stats.m_kill_count << stats.m_score;
    archive << stats.m_shots_fired << stats.m_shots_hit << stats.m_missiles_fired << stats.m_missiles_hit;
    archive << stats.m_pods_pirated << stats.m_pirated_value;
}
