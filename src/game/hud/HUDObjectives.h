#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/player/Objectives.h"

#include "engine/utils/Array.h"
#include "engine/utils/Colour.h"
#include "engine/utils/String.h"

// The objectives panel: the current act's title and its own objectives,
// then each mission's objectives under the mission's quoted name, each in
// its state's colour with the state named in the prefix; the act-4
// missions follow whatever the act. Built afresh on every opening.
class qcHUDObjectives : public qiHUDList
{
    KM_DECLARE_CLASS(qcHUDObjectives);

public:
    static constexpr unsigned state_count = 3;
    static constexpr int act_count = 5;
    // Missions 0 to this one are listed.
    static constexpr unsigned last_mission = 60;
    // Its missions follow every act's; it has no objectives of its own.
    static constexpr int every_act = 4;

    struct sLine
    {
        KcString m_text;
        KcColour m_colour;
        KcString m_prefix;
    };

    // Where an objective's key files it.
    enum eKeyKind : unsigned
    {
        KK_Unlisted,
        KK_Act,
        KK_Mission
    };

    // By the objectives' state; a state outside them reads as current.
    static KcString m_state_texts[state_count];
    static KcColour m_state_colours[state_count];
    static KcString m_act_titles[act_count];

    qcHUDObjectives();

    void Open() override;
    unsigned Count() const override { return m_lines.Count(); }
    // Nothing is written for an index beyond the lines.
    void GetItem(unsigned index, KcColour& colour, KcString& line, KcString& prefix) const override;

    void Rebuild();
    void AddBlankLine();

    // Empty outside the acts.
    static const KcString& ActTitle(int act);
    // Keys "a<act>_..." belong to the act, "a<act>_m<mission>_..." to one of
    // its missions; no other key is listed.
    static eKeyKind ParseKey(const KcString& key, unsigned& act, unsigned& mission);

private:
    struct sEntry
    {
        KcString m_key;
        qcObjectives::eState m_state;
        eKeyKind m_kind;
        unsigned m_act;
        unsigned m_mission;
    };

    void AddLine(const KcString& text, const KcColour& colour, const KcString& prefix);
    void AddObjectiveLine(const sEntry& entry);
    void AddAct(const KcArray<sEntry>& entries, unsigned act);
    void AddMissions(const KcArray<sEntry>& entries, unsigned act);

    KcArray<sLine> m_lines;
};
