#pragma once

#include "game/hud/HUDElementBases.h"
#include "game/hud/HUDTicker.h"

#include "engine/utils/Array.h"
#include "engine/utils/String.h"

class qcPlayerLDA;
class qcShip;
class qiShipSystem;
class qiWeapon;

// The game time, to the hundredth, in the top right column.
class qcHUDClock : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDClock);

public:
    qcHUDClock();

    void Render() override;

    // Hours wrap after 99.
    static KcString FormatTime(unsigned milliseconds);
};

// Six lines of the contact list, scrolled to keep the current target in view,
// its name running in a ticker.
class qcHUDContactList : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDContactList);

public:
    static constexpr unsigned columns = 5 + 25;
    static constexpr int shown_rows = 6;

    qcHUDContactList();

    void Render() override;

    int Selected() const { return m_selected; }
    int FirstRow() const { return m_first_row; }
    const qcHUDScrollingText& NameTicker() const { return m_name_ticker; }

    // The row's closing mark: names too long for their column end in ">".
    static char NameMark(const KcString& name);

private:
    void Select(const qcHUD& hud);
    void DrawScrollMark(unsigned count) const;
    void DrawRows(const qcHUD& hud, const qcShip& ship);

    float m_line_height = 16;
    int m_selected = 0;
    int m_first_row = 0;
    qcHUDScrollingText m_name_ticker;
};

// The player ship's deflector fields, their charge and whom they guard
// against.
class qcHUDShields : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDShields);

public:
    qcHUDShields();

    void Render() override;

    const qcHUDTypedText& Header() const { return m_header; }

private:
    void DrawRow(const qcPlayerLDA& lda, float y) const;

    qcHUDTypedText m_header{0, 106};
    KcString m_tracking;
};

// The current weapon, or each weapon of the current link group, with its
// charge, rounds or missiles.
class qcHUDWeapons : public qiHUDBlockElement
{
    KM_DECLARE_CLASS(qcHUDWeapons);

public:
    enum eCounter : int
    {
        C_Bar = 69,
        C_Pips = 78,
        C_Rounds = 79
    };

    qcHUDWeapons();

    void Render() override;

    unsigned WeaponID() const { return m_weapon_id; }
    const qcHUDTypedText& Header() const { return m_header; }
    int CounterKind() const { return m_counter_kind; }
    bool Rolling() const { return m_rolling; }
    float ShownCount() const { return m_shown_count; }
    unsigned WeaponCount() const { return m_weapons.Count(); }

private:
    // The weapons behind the current weapon: itself, or its link group's.
    void CollectWeapons(KcObject* current);
    void StartCounters(const KcObject& current);
    void DrawRow(const qiWeapon& weapon, float y, float dt);
    void DrawCount(unsigned count, float y, float dt);
    // The rounds counter run down towards five ticks a round.
    unsigned RollCount(unsigned count, float dt);

    unsigned m_weapon_id = 0;
    qcHUDTypedText m_header{0, 106};
    int m_counter_kind = C_Pips;
    bool m_rolling = false;
    float m_shot_time = 0;
    float m_shown_count = 0;
    KcArray<qiWeapon*> m_weapons;
    KcString m_no_missiles;
};
