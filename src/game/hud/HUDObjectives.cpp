/*
 * Turns the player's objectives into the lines of a list panel. Open empties the lines and calls
 * Rebuild, which copies the objectives into entries filed by ParseKey and then makes passes over
 * them for the act and its missions. Each group that is written ends in a blank line, and Rebuild
 * relies on that when it trims the end. The constructor fills the static tables of state texts,
 * colours and act titles that those passes read.
 */
#include "game/hud/HUDObjectives.h"

#include "engine/resources/LocalisedText.h"

#include <cstdio>

KM_DEFINE_CLASS(qcHUDObjectives, qiHUDList);

// Static, but filled by the constructor, so they hold nothing useful before a panel has been made.
KcString qcHUDObjectives::m_state_texts[state_count];
KcColour qcHUDObjectives::m_state_colours[state_count];
KcString qcHUDObjectives::m_act_titles[act_count];

namespace
{
const char* const state_keys[qcHUDObjectives::state_count] = {"hud_objectives_incomplete", "hud_objectives_succeeded",
                                                              "hud_objectives_failed"};
// Acts 1 to 3 are numbered before their names.
const char* const act_number_keys[qcHUDObjectives::act_count] = {nullptr, "act_1_number", "act_2_number",
                                                                 "act_3_number", nullptr};
const char* const act_name_keys[qcHUDObjectives::act_count] = {"act_0_name", "act_1_name", "act_2_name", "act_3_name",
                                                               nullptr};

KcString ActTitleText(int act)
{
    KcString title;
    // An act with both keys reads as number, colon, name; the last act has neither and gets an
    // empty title.
    if (act_number_keys[act]) {
        title = qiHUDElement::Localised(act_number_keys[act]);
        title += ": ";
    }
    if (act_name_keys[act]) {
        title += qiHUDElement::Localised(act_name_keys[act]);
    }
    return title;
}

unsigned StateIndex(qcObjectives::eState state)
{
    // The result indexes the state tables, so a value outside them must not get through.
    return state < qcHUDObjectives::state_count ? state : qcObjectives::S_Current;
}
}  // namespace

qcHUDObjectives::qcHUDObjectives() : qiHUDList("hud_objectives_caption", "hud_menu_objectives", false, 1, 16, false)
{
    LocaliseTable(state_count, state_keys, m_state_texts);
    m_state_colours[qcObjectives::S_Current] = yellow;
    m_state_colours[qcObjectives::S_Succeeded] = hud_colour;
    // Pure red, not the palette's.
    m_state_colours[qcObjectives::S_Failed] = KcColour(1.0f, 0.0f, 0.0f);
    for (int act = 0; act < act_count; ++act) {
        m_act_titles[act] = ActTitleText(act);
    }
}

void qcHUDObjectives::Open()
{
    // Rebuild only appends, so the old lines have to go first.
    m_lines.Clear(false);
    Rebuild();
    qiHUDList::Open();
    Select(0);
}

void qcHUDObjectives::GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const
{
    if (index >= m_lines.Count()) {
        return;
    }
    colour = m_lines[index].m_colour;
    line = m_lines[index].m_text;
    prefix = m_lines[index].m_prefix;
}

const KcString& qcHUDObjectives::ActTitle(int act)
{
    // Static, so that the returned reference stays valid after the call.
    static const KcString none;
    return act >= 0 && act < act_count ? m_act_titles[act] : none;
}

qcHUDObjectives::eKeyKind qcHUDObjectives::ParseKey(const KcString& key, unsigned& act, unsigned& mission)
{
    // The widths split the digits: "a2_m07_x" gives act 2, mission 7 and two fields, while "a2_x"
    // stops after the act with one. A key that does not start this way gives 0 or EOF, both
    // unlisted.
    const int fields = std::sscanf(key.CString(), "a%1u_m%2u_", &act, &mission);
    return fields == 2 ? KK_Mission : fields == 1 ? KK_Act : KK_Unlisted;
}

// The current act's and then the act-4 missions; an act whose title stands
// alone lists nothing.
void qcHUDObjectives::Rebuild()
{
    int act = 0;
    qcObjectives::CurrentAct(act);
    const qcObjectives* objectives = qcObjectives::Instance();
    if (!objectives) {
        return;
    }
    KcArray<sEntry> entries;
    for (unsigned i = 0; i < objectives->Count(); ++i) {
        // The act and mission start at 0 because ParseKey leaves them unwritten where the key does
        // not match.
        sEntry entry{KcString(), qcObjectives::S_Current, KK_Unlisted, 0, 0};
        objectives->GetObjective(i, entry.m_key, entry.m_state);
        entry.m_kind = ParseKey(entry.m_key, entry.m_act, entry.m_mission);
        entries.Add(entry);
    }
    // Act 4 has its own pass; any other act outside the titles has none.
    if (act >= 0 && act < every_act) {
        AddAct(entries, static_cast<unsigned>(act));
        AddMissions(entries, static_cast<unsigned>(act));
    }
    AddMissions(entries, every_act);
    // Drops the blank line after the last group. A title without objectives makes 2 lines, is cut
    // to 1 and is then cleared.
    if (m_lines.Count() != 0) {
        m_lines.SetSize(m_lines.Count() - 1);
    }
    if (m_lines.Count() == 1) {
        m_lines.Clear(false);
    }
}

void qcHUDObjectives::AddBlankLine()
{
    AddLine(KcString(), hud_colour, KcString());
}

void qcHUDObjectives::AddLine(const KcString& text, const KcColour& colour, const KcString& prefix)
{
    m_lines.Add(sLine{text, colour, prefix});
}

void qcHUDObjectives::AddObjectiveLine(const sEntry& entry)
{
    const unsigned state = StateIndex(entry.m_state);
    AddLine(Localised(entry.m_key), m_state_colours[state], m_state_texts[state]);
}

void qcHUDObjectives::AddAct(const KcArray<sEntry>& entries, unsigned act)
{
    const KcString& title = ActTitle(static_cast<int>(act));
    if (!title.IsEmpty()) {
        AddLine(title, hud_colour, KcString());
        AddBlankLine();
    }
    bool any = false;
    for (const sEntry& entry : entries) {
        if (entry.m_kind == KK_Act && entry.m_act == act) {
            AddObjectiveLine(entry);
            any = true;
        }
    }
    if (any) {
        AddBlankLine();
    }
}

void qcHUDObjectives::AddMissions(const KcArray<sEntry>& entries, unsigned act)
{
    // Going by mission number sorts the missions whatever the order of the entries. A key can
    // carry a number up to 99, but those above last_mission are passed over.
    for (unsigned mission = 0; mission <= last_mission; ++mission) {
        bool any = false;
        for (const sEntry& entry : entries) {
            if (entry.m_kind != KK_Mission || entry.m_act != act || entry.m_mission != mission) {
                continue;
            }
            if (!any) {
                KcString key;
                // Two digits are padded, so act 2 and mission 7 look up "a2_m07_mission_name".
                key.Format("a%u_m%02u_mission_name", act, mission);
                AddLine("\"" + Localised(key) + "\"", hud_colour, KcString());
                any = true;
            }
            AddObjectiveLine(entry);
        }
        if (any) {
            AddBlankLine();
        }
    }
}
