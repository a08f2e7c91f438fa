#pragma once

#include "engine/utils/Array.h"
#include "engine/utils/List.h"
#include "engine/utils/Object.h"
#include "game/core/Singleton.h"

// A faction's allegiance number, 0 to 54; 0 is the built-in neutral faction.
typedef int QeAllegiance;

// A faction: an allegiance with a name (its localised texts' key) and a
// feeling, -1 (hatred) to 1 (love), towards every allegiance.
class qcFaction : public KcObject
{
    KM_DECLARE_CLASS(qcFaction);

public:
    // Every feeling 0.
    qcFaction();
    // Every feeling neutral but towards itself, which is 1 (neutral for the
    // neutral faction).
    qcFaction(const KcString& name, QeAllegiance allegiance);
    qcFaction(const qcFaction& other);
    qcFaction& operator=(const qcFaction& other);

    unsigned FactionID() const { return ID(); }
    QeAllegiance Allegiance() const { return m_allegiance; }
    void SetAllegiance(QeAllegiance allegiance) { m_allegiance = allegiance; }
    bool IsNeutral() const { return m_allegiance == 0; }

    // The neutral level towards an id that is not a faction, or an
    // allegiance beyond the feelings held.
    float Feeling(unsigned faction_id) const;
    // Limited to -1..1, anything not at least -1 (not-a-number too) being -1;
    // the neutral faction keeps the neutral level.
    void SetFeeling(unsigned faction_id, float x);
    // Only ever a step towards hatred: the fraction -x/4 (at most all) of the
    // way to -1. Nothing between a faction and the neutral one.
    void AdjustFeeling(unsigned faction_id, float x);
    // Column 1 of the localised text keyed by the name.
    KcString FactionPrefix() const;

    // Name, feeling count and feelings, allegiance. A loaded record with an
    // allegiance outside 0 to 54 or more feelings than the archive holds is
    // refused (error code, false).
    void Serialise(KcArchive& archive) override;
    bool Load(KcArchive& archive);

private:
    void SetFeelingAt(QeAllegiance allegiance, float x);

    KcArray<float> m_feelings;
    QeAllegiance m_allegiance = 0;
};

// The table of all factions by allegiance, rebuilt from the live factions
// whenever one was made since; it classifies feelings into five bands.
class qcFactions : public KcObject, public qcSingleton<qcFactions>
{
    KM_DECLARE_ABSTRACT_CLASS(qcFactions);
    KM_DECLARE_PROPERTIES()

public:
    using qcSingleton::Create;

    enum eFeelingType
    {
        FT_Hate = 0,
        FT_Dislike = 1,
        FT_Neutral = 2,
        FT_Like = 3,
        FT_Love = 4
    };

    static constexpr int allegiance_count = 55;
    // Never stored nor listed.
    static constexpr QeAllegiance unlisted_allegiance = 8;

    qcFactions();
    ~qcFactions() override;

    // The table is rebuilt before its next use.
    static void SetDirty() { m_dirty = true; }
    unsigned Count() const { return allegiance_count; }
    qcFaction& NeutralFaction() { return *m_p_neutral; }

    qcFaction* CreateFaction(const KcString& name, QeAllegiance allegiance);
    static qcFaction* FindFaction(unsigned id);
    static qcFaction* FindFaction(const KcString& name);
    // The neutral faction where the table holds none.
    qcFaction* FindFactionByAllegiance(QeAllegiance allegiance);
    // Allegiances 0 to 54 but 8, empty entries as null.
    KcList<qcFaction*> Factions();

    // Every boundary belongs to the band below it.
    static eFeelingType FeelingType(float x);
    // The middle of the band; 0 for anything else.
    static float FeelingLevel(int type);

    // Deletes every faction but the neutral one.
    void Clean();
    // Allegiances 1 to 54 but 8, a neutral record where there is no
    // faction. A load replaces the factions only when every record reads.
    void Serialise(KcArchive& archive) override;

    static float m_hate_dislike;
    static float m_dislike_neutral;
    static float m_neutral_like;
    static float m_like_love;

private:
    void RebuildIfDirty();
    void Rebuild();
    void DeleteFactionsExcept(const KcArray<qcFaction*>& kept);
    void Load(KcArchive& archive);

    static bool m_dirty;
    static float m_boundaries[4];

    qcFaction* m_table[allegiance_count] = {};
    qcFaction* m_p_neutral;
};

template<>
qcFactions* qcSingleton<qcFactions>::m_p_instance;

// Module 0x4B: universe.
enum eUniverseError : unsigned
{
    error_faction_bad_allegiance = 0x4B0001,
    error_faction_record_past_end = 0x4B0002,
};
