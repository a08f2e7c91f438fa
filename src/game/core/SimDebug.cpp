// The sim's developer pages.
#include <cstdint>

#include "engine/render/GraphicsEngine.h"
#include "engine/resources/LocalisedText.h"
#include "engine/utils/DeveloperMode.h"
#include "engine/utils/Registry.h"
#include "engine/world/Group.h"
#include "engine/world/SimMemento.h"
#include "engine/world/SimNetwork.h"
#include "game/ai/AIPilot.h"
#include "game/core/DebugFont.h"
#include "game/core/Sim.h"
#include "game/systems/ShipSystem.h"
#include "game/universe/Factions.h"

namespace
{
typedef KcGraphicsEngine E;

constexpr float line_step = 10;
constexpr float value_x = 150;
constexpr float value_step = 180;
constexpr float system_x = 10;
constexpr float system_y = 50;
constexpr float system_step = 12;
constexpr float bar_length = 18;

// A labelled line, moving the point down to the next one.
void Line(KcFont* font, KcPoint<float>& point, const char* label, const KcString& value)
{
    QDrawDebugText(font, point.x, point.y, label);
    QDrawDebugText(font, point.x + value_x, point.y, value);
    point.y += line_step;
}

void VectorLine(KcFont* font, KcPoint<float>& point, const char* label, const KcGenericVector<float>& v)
{
    QDrawDebugText(font, point.x, point.y, label);
    const float values[] = {v.x, v.y, v.z};
    for (unsigned i = 0; i < 3; ++i) {
        // The components start 150, 330 and 510 to the right of the label.
        KcString text;
        text.Format("%c %.1f", "XYZ"[i], static_cast<double>(values[i]));
        QDrawDebugText(font, point.x + value_x + i * value_step, point.y, text);
    }
    point.y += line_step;
}

KcGenericVector<float> Single(const KcGenericVector<double>& v)
{
    // Positions are held in double precision; narrowing them costs accuracy far from the origin,
    // which matters little for text shown to one decimal.
    return KcGenericVector<float>(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

// The attacked state is passed in because the field is private and its public reader, WasAttacked,
// is not const.
KcString FlagWords(const qiSim& sim, bool attacked)
{
    KcString words;
    const struct
    {
        bool set;
        const char* word;
    } flags[] = {{sim.IsIndestructible(), "INDEST.  "},
                 {sim.IsKilled(), "KILLED  "},
                 {sim.IsSimFlagSet(KiSim::sim_destroyed), "DESTROYED  "},
                 {sim.IsSimFlagSet(KiSim::sim_non_cullable), "NON-CULLABLE  "},
                 {sim.IsSimFlagSet(KiSim::sim_hidden), "HIDDEN  "},
                 {sim.VisibleToSensor(), "VISIBLE  "},
                 {attacked, "ATTACKED  "}};
    for (const auto& flag : flags)
        if (flag.set)
            words += flag.word;
    return words;
}
}  // namespace

// Outside developer mode nothing is drawn and the point stays where it was. The motion and network
// lines appear on every page, while the state lines belong to page 0 alone.
void qiSim::DrawDebugInfo(KcFont* font, KcPoint<float>& point, unsigned page) const
{
    if (!KcDeveloperMode::IsEnabled())
        return;
    E::Instance().SetColour(1, 1, 1);
    const float x = point.x;
    KcString title;
    // Pages count from 0 but are shown from 1. The name is cast because a string object cannot go
    // through the variable arguments of Format.
    title.Format("[Page %u] %s", page + 1, static_cast<const char*>(qcAIPilot::ResolveName(this, false)));
    QDrawDebugText(font, point.x, point.y, title);
    point.y += line_step;
    VectorLine(font, point, "World Position", Single(Position()));
    VectorLine(font, point, "World Velocity", Velocity());
    VectorLine(font, point, "Local Velocity", ToBodyFrame(Velocity()));
    // Turning the unit axes into the world shows the sim's attitude: z is forward, y is up and x
    // is right.
    VectorLine(font, point, "Direction", ToWorldFrame(KcGenericVector<float>(0, 0, 1)));
    VectorLine(font, point, "Upward", ToWorldFrame(KcGenericVector<float>(0, 1, 0)));
    VectorLine(font, point, "Right", ToWorldFrame(KcGenericVector<float>(1, 0, 0)));
    DrawNetworkLines(font, point);
    if (page == 0)
        DrawStateLines(font, point);
    point.x = x;
}

// Only a sim the client mirrors has a track to be off.
void qiSim::DrawNetworkLines(KcFont* font, KcPoint<float>& point) const
{
    const KiSimMemento* memento = KiSimNetwork::Instance().MementoFromSim(KiSimNetwork::side_client, ID());
    if (!memento)
        return;
    tVector error;
    // Measures how far the sim now is from the position in the last packet, so movement since that
    // packet counts as well.
    KPositionSubtract(Position(), memento->LastPacketPosition(), error);
    VectorLine(font, point, "Network Error", error);
    KcString delay;
    delay.Format("%f ms", static_cast<double>(memento->NetworkDelay()));
    Line(font, point, "Network Delay", delay);
}

void qiSim::DrawStateLines(KcFont* font, KcPoint<float>& point) const
{
    Line(font, point, "Flags", FlagWords(*this, m_attacked));
    KcString health;
    // The casts cut off the fraction, so a sim with 0.9 hit points left shows 0 without being
    // killed.
    health.Format("HP [%d / %d]  D.S. [%s]", static_cast<int>(m_hit_points), static_cast<int>(m_max_hit_points),
                  m_death_script.IsEmpty() ? "<none>" : static_cast<const char*>(m_death_script));
    Line(font, point, "Health", health);
    // An aggressor of 0 means none and is not looked up. If the lookup finds nothing, or something
    // other than a qiSim, the line keeps its label with an empty value.
    const KcObject* attacker = m_last_aggressor ? KcRegistry::Instance().FindInstance(m_last_aggressor) : nullptr;
    Line(font, point, "Attacker",
         dynamic_cast<const qiSim*>(attacker) ? qcAIPilot::ResolveName(attacker, true) : KcString());
    const KcGroup* group = Group();
    if (!group)
        return;
    QDrawDebugText(font, point.x, point.y, "Group (+us)");
    point.y += line_step;
    for (const KiSim* member : group->Sims()) {
        // The sim itself is left out of the list; the "+us" in the heading stands for it.
        if (member == this)
            continue;
        QDrawDebugText(font, point.x + value_x, point.y, qcAIPilot::ResolveName(member, true));
        point.y += line_step;
    }
}

void qiSim::DrawSystemsInfo(KcFont* font)
{
    if (!KcDeveloperMode::IsEnabled())
        return;
    E& engine = E::Instance();
    const qcFaction* faction = Faction();
    KcString header;
    // The temporary strings behind these pointers live until the end of the full expression, so
    // they are still valid while Format reads them. A sim without a faction shows an empty name.
    header.Format("Ship : %s %s 0x%llX",
                  static_cast<const char*>(faction ? KcLocalisedText::String(faction->Name()) : KcString()),
                  static_cast<const char*>(Name()), static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this)));
    QDrawDebugText(font, 5, 35, header);
    float y = system_y;
    // The row advances for every subsim, even one that is not a ship system and draws nothing, so
    // gaps can appear. Rows start at 50 and step by 12, which puts the third at 74, and the hull
    // line follows the last one.
    for (tSubsimIterator it = Subsims(); !it.IsDone(); it.Next(), y += system_step) {
        if (qiShipSystem* system = dynamic_cast<qiShipSystem*>(it.Current())) {
            KcPoint<float> point(system_x, y);
            system->DebugDisplay(font, point);
        }
    }
    QDrawDebugText(font, system_x, y, "Hull Struct.");
    engine.SetColour(0, 1, 0);
    QDrawDebugText(font, system_x + 100, y, "H");
    // The test on the maximum also guards the division. With 300 of 400 hit points the bar is 18 *
    // 0.75 = 13.5 wide.
    if (m_hit_points > 0 && m_max_hit_points > 0) {
        const float left = system_x + 110;
        engine.DrawFilledRect(left, y + 4, left + bar_length * m_hit_points / m_max_hit_points, y + 9);
    }
    // The colour is engine state that outlasts this call, so white is restored to keep later text
    // from coming out green.
    engine.SetColour(1, 1, 1);
}
