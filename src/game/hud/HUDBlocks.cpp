/*
 * Draws four HUD blocks: a clock, a scrolling contact list, the ship's deflector fields and the
 * current weapons. Each Render reads game state through singletons or the owning HUD and puts its
 * drawing between BeginDraw and EndDraw. The shield and weapon blocks gather their systems again
 * on each call and set their size from the number found before they draw, with zero height for
 * none. What stays between frames is the list's selection and window, and the weapon counter,
 * which restarts when the selected weapon's id changes.
 */
#include "game/hud/HUDBlocks.h"

#include "game/core/Ship.h"
#include "game/hud/HUD.h"
#include "game/player/PlayerContactList.h"
#include "game/player/PlayerLDA.h"
#include "game/player/PlayerPilot.h"
#include "game/systems/SlugThrower.h"
#include "game/systems/WeaponLink.h"

#include "engine/resources/LocalisedText.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KM_DEFINE_CLASS(qcHUDClock, qiHUDBlockElement);
KM_DEFINE_CLASS(qcHUDContactList, qiHUDBlockElement);
KM_DEFINE_CLASS(qcHUDShields, qiHUDBlockElement);
KM_DEFINE_CLASS(qcHUDWeapons, qiHUDBlockElement);

namespace
{
typedef KcGraphicsEngine E;
typedef qiHUDElement K;

constexpr float block_width = 112;
constexpr float block_row_pitch = 32;
constexpr float rows_top = 16;
constexpr float gauge_length = 74;
constexpr int gauge_style = 1;
constexpr int sprite_charge = 69;
constexpr int sprite_broken = 31;
constexpr int sprite_below_zero = 65;
constexpr int sprite_underpowered = 63;
constexpr unsigned most_pips = 6;

// Warnings blink: shown in the second half of each game second.
bool BlinkOn()
{
    return KnTimeWin32::GameTime() % 1000 >= 500;
}

// Opens and closes a sprite batch of its own, because the batch is bound to the texture of this
// one sprite. Only the alpha is set here; the colour is left to the caller.
void DrawBlockSprite(float x, float y, int sprite)
{
    E::Instance().SetAlpha(1);
    K::BeginSprites(true, K::Sprite(sprite).m_texture);
    K::DrawSprite(x, y, sprite, 0, 0);
    E::Instance().End();
}

void DrawChargeBar(float x, float y, float fraction)
{
    E::Instance().SetAlpha(1);
    K::BeginSprites(true, K::Sprite(sprite_charge).m_texture);
    K::DrawSegmentBar(x, y, gauge_length, fraction, gauge_style, false);
    E::Instance().End();
}

// What a system that is not working shows, blinking: its sprite and
// whether it is destroyed or only offline.
void DrawOutage(const qiShipSystem& system, float sprite_x, float text_x, float y, int alignment)
{
    if (!BlinkOn()) {
        return;
    }
    // Destruction outranks both flags, and below zero outranks underpowered. A system with neither
    // flag keeps the broken sprite yet still reads as offline, since the text depends on
    // destruction alone.
    const bool destroyed = system.IsDestroyed();
    int sprite = sprite_broken;
    if (!destroyed && system.Flags().IsSet(qiShipSystem::F_BelowZero)) {
        sprite = sprite_below_zero;
    } else if (!destroyed && system.Flags().IsSet(qiShipSystem::F_Underpowered)) {
        sprite = sprite_underpowered;
    }
    DrawBlockSprite(sprite_x, y + 16, sprite);
    const KcString& text = K::StatusText(destroyed ? K::S_Destroyed : K::S_Offline);
    K::DrawText(1, 2, text_x, y + 17, text, alignment, K::VA_Middle);
}

// Top of a row counted from 0, below the header. Given the row count instead, it is the block's
// full height: three rows give 16 + 3 * 32 = 112.
float RowY(unsigned row)
{
    return rows_top + block_row_pitch * static_cast<float>(row);
}

KcString Formatted(const char* format, unsigned value)
{
    KcString text;
    text.Format(format, value);
    return text;
}
}  // namespace

// ---- Clock ----

qcHUDClock::qcHUDClock() : qiHUDBlockElement(A_TopRight)
{
    float width = 0, height = 0;
    MeasureText(0, "00:00:00.00", width, height);
    SetSize(width + 4, height + 4);
}

KcString qcHUDClock::FormatTime(unsigned milliseconds)
{
    // Whole hundredths by integers: a product of 0.001 truncates 290 ms to
    // 28 hundredths.
    const unsigned h = milliseconds / 10;
    const unsigned rest = (h % 360000) % 6000;
    KcString text;
    // 3723450 ms is 372345 hundredths: 1 hour leaves 12345, 2 minutes leave 345, and the text is
    // 01:02:03.45.
    text.Format("%02u:%02u:%02u.%02u", (h / 360000) % 100, (h % 360000) / 6000, rest / 100, rest % 100);
    return text;
}

void qcHUDClock::Render()
{
    BeginDraw();
    E::Instance().SetColour(hud_colour);
    DrawText(0, 1, Width() - 2, 2, FormatTime(KnTimeWin32::GameTime()), A_Right, VA_Top);
    EndDraw();
}

// ---- Contact list ----

qcHUDContactList::qcHUDContactList() : qiHUDBlockElement(A_BottomRight), m_name_ticker(0, 12 * Font(0).m_cell_width)
{
    SetVisibilityMask(3);
    SetSize(columns * Font(0).m_cell_width + 16, shown_rows * 16);
}

char qcHUDContactList::NameMark(const KcString& name)
{
    return name.Length() >= 13 ? '>' : ' ';
}

void qcHUDContactList::Render()
{
    const qcHUD* hud = Owner();
    const qcShip* ship = qiHUDElement::PlayerShip();
    if (!hud || !ship) {
        return;
    }
    Select(*hud);
    BeginDraw();
    const unsigned count = hud->Contacts().Count();
    if (count > static_cast<unsigned>(shown_rows)) {
        DrawScrollMark(count);
    }
    DrawRows(*hud, *ship);
    EndDraw();
}

void qcHUDContactList::Select(const qcHUD& hud)
{
    const int target = hud.TargetRecordIndex();
    const int count = static_cast<int>(hud.Contacts().Count());
    // The index is compared as well as the flag, so the selection also follows a target whose
    // place in the list has shifted.
    if (TargetChanged() || target != m_selected) {
        const bool changed = TargetChanged();
        SetTargetChanged(false, SubTargetChanged());
        m_selected = target;
        if (count == 0) {
            m_selected = 0;
            m_name_ticker.SetText(KcString());
        } else {
            m_selected = std::min(m_selected, count - 1);
            // Only a flagged change of target restarts the name; a mere shift of index leaves the
            // ticker running.
            if (changed) {
                m_name_ticker.SetText(hud.Target().m_info.m_p_sim ? hud.Target().m_info.m_name : KcString());
            }
        }
    }
    if (target < 0) {
        m_first_row = 0;
        m_selected = -1;
    } else if (count > shown_rows - 1) {
        // The window moves only as far as it must: with the first row at 0, selecting 9 moves it
        // to 4 and shows 4 to 9, and selecting 2 next moves it to 2.
        if (m_selected < m_first_row) {
            m_first_row = m_selected;
        } else if (m_selected > m_first_row + shown_rows - 1) {
            m_first_row = m_selected - (shown_rows - 1);
        }
    } else {
        m_first_row = 0;
    }
}

// A bar ten pixels wide with a pointed top, as long and as far down as the
// window is in the list.
void qcHUDContactList::DrawScrollMark(unsigned count) const
{
    const float n = static_cast<float>(count);
    // With 12 contacts the bar is 74 * 6 / 12 = 37 long. At first row 6 it starts at 37 + 19 = 56
    // and ends at 93, the foot of the track. The caller asks for it only above six contacts, so n
    // is not zero.
    const float t = std::min(std::max(std::ceil(74.0f * shown_rows / n), 0.0f), 74.0f);
    const float y0 = std::floor(74.0f * static_cast<float>(m_first_row) / n) + 19;
    E& engine = E::Instance();
    engine.SetTextureImage(nullptr);
    engine.SetAlpha(0.3f);
    engine.Begin(E::PT_TriangleStrip);
    // The first three points make the tip; the strip carries on from its base to form the
    // rectangle.
    engine.AddVertex(13, y0 - 10, 0);
    engine.AddVertex(3, y0, 0);
    engine.AddVertex(13, y0, 0);
    engine.AddVertex(3, y0 + t, 0);
    engine.AddVertex(13, y0 + t, 0);
    engine.End();
}

void qcHUDContactList::DrawRows(const qcHUD& hud, const qcShip& ship)
{
    const KcArray<qcHUD::sContactInfo>& contacts = hud.Contacts();
    const float x = 19;
    float y = 3;
    E& engine = E::Instance();
    for (int row = 0; row < shown_rows; ++row, y += m_line_height) {
        const int index = m_first_row + row;
        if (index < 0 || index >= static_cast<int>(contacts.Count())) {
            break;
        }
        const qcHUD::sContactInfo& info = contacts[static_cast<unsigned>(index)];
        const bool is_target = index == m_selected;
        KcString range;
        if (info.m_p_sim && info.m_p_sim->World() != ship.World()) {
            range = StatusText(S_OutOfSystemRange);
        } else if (is_target) {
            range = FormatDistance(hud.Target().m_distance);
        } else {
            range = FormatDistance(info.m_p_contact ? info.m_p_contact->m_range : 0);
        }
        const char mark = NameMark(info.m_name);
        engine.SetColour(info.m_colour);
        KcString line;
        if (is_target) {
            // The name's 12 columns and the space before them stay blank, 13 in all, and the
            // ticker draws into them from column 18. The closing mark then falls in column 30, as
            // in the other rows.
            line.Format("%-5s %-5s %-5s             %c", info.m_faction.CString(), info.m_short_type.CString(),
                        range.CString(), mark);
            DrawText(0, 2, x, y, line, A_Left, VA_Top);
            m_name_ticker.Draw(2, x + 18 * Font(0).m_cell_width, y);
        } else {
            line.Format("%-5s %-5s %-5s %-12.12s%c", info.m_faction.CString(), info.m_short_type.CString(),
                        range.CString(), info.m_name.CString(), mark);
            DrawText(0, 1, x, y, line, A_Left, VA_Top);
        }
    }
}

// ---- LDA status ----

qcHUDShields::qcHUDShields() : qiHUDBlockElement(A_TopRight)
{
    KcLocalisedText& table = KcLocalisedText::Instance();
    m_header.SetText(table.Field("hud_shield_status", 0));
    m_tracking = table.Field("hud_tracking", 0);
}

// The fields are looked up among the ship's subsystems on each call. IsKindOf is what makes the
// downcast valid, and without a ship the array stays empty.
void qcHUDShields::Render()
{
    qcShip* ship = qiHUDElement::PlayerShip();
    KcArray<const qcPlayerLDA*> fields;
    if (ship) {
        for (KcSubsim* subsim : ship->SubsimArray()) {
            if (subsim && subsim->IsKindOf(qcPlayerLDA::StaticClass())) {
                fields.Add(static_cast<const qcPlayerLDA*>(subsim));
            }
        }
    }
    if (fields.Count() == 0) {
        SetSize(block_width, 0);
        return;
    }
    SetSize(block_width, RowY(fields.Count()));
    BeginDraw();
    m_header.Draw(2, 3, 3);
    E::Instance().SetColour(amber);
    for (unsigned k = 0; k < fields.Count(); ++k) {
        DrawRow(*fields[k], RowY(k));
    }
    EndDraw();
}

// Mirror image of a weapon row: in the 112 wide block, the sprite at 96 and the bar's end at 76
// answer to 16 and 36 there.
void qcHUDShields::DrawRow(const qcPlayerLDA& lda, float y) const
{
    if (!lda.IsWorking()) {
        DrawOutage(lda, 96, 76, y, A_Right);
        return;
    }
    DrawBlockSprite(96, y + 16, sprite_charge);
    // A capacity of zero draws an empty bar instead of dividing by it; 30 of 120 fills a quarter.
    DrawChargeBar(2, y + 10, lda.Capacity() > 0 ? lda.Energy() / lda.Capacity() : 0);
    if (lda.TrackedTarget() != 0) {
        DrawText(0, 2, 76, y + 17, m_tracking, A_Right, VA_Top);
    }
}

// ---- Weapons ----

qcHUDWeapons::qcHUDWeapons() : qiHUDBlockElement(A_TopLeft), m_weapons(16)
{
    SetVisibilityMask(3);
    SetSize(block_width, 0);
    m_no_missiles = KcLocalisedText::Instance().Field("manifest_no_missiles_warning", 0);
    m_no_missiles.MakeUpperCase();
}

void qcHUDWeapons::Render()
{
    const qcPlayerPilot* pilot = qcPlayerPilot::Instance();
    const unsigned id = pilot && pilot->Ship() ? pilot->CurrentWeapon() : 0;
    KcObject* current = id ? KcRegistry::Instance().FindInstance(id) : nullptr;
    // Gathered afresh each frame: a weapon may leave the ship or its link
    // group while the selection stays.
    CollectWeapons(current);
    // Must follow CollectWeapons, since StartCounters reads the last gathered weapon. A filled
    // list also proves that current is not null, as nothing is gathered from a null one.
    if (id != m_weapon_id) {
        m_weapon_id = id;
        if (m_weapons.Count() != 0) {
            StartCounters(*current);
        } else {
            m_header.SetText(KcString());
        }
    }
    if (m_weapons.Count() == 0) {
        SetSize(block_width, 0);
        return;
    }
    SetSize(block_width, RowY(m_weapons.Count()));
    const float dt = KnTimeWin32::GameDeltaTimeSeconds();
    BeginDraw();
    m_header.Draw(1, 3, 3);
    DrawText(0, 0, 3, 3, m_header.Text(), A_Left, VA_Top);
    E::Instance().SetColour(amber);
    for (unsigned k = 0; k < m_weapons.Count(); ++k) {
        DrawRow(*m_weapons[k], RowY(k), dt);
    }
    EndDraw();
}

// The list holds bare pointers, meant only for the frame that gathers them. Null places in a link
// are skipped, so there can be fewer rows than link.Count().
void qcHUDWeapons::CollectWeapons(KcObject* current)
{
    m_weapons.Clear(false);
    if (current && current->IsKindOf(qiWeapon::StaticClass())) {
        m_weapons.Add(static_cast<qiWeapon*>(current));
    } else if (current && current->IsKindOf(qcWeaponLink::StaticClass())) {
        const qcWeaponLink& link = *static_cast<qcWeaponLink*>(current);
        for (unsigned i = 0; i < link.Count(); ++i) {
            if (qiWeapon* weapon = link.Weapon(i)) {
                m_weapons.Add(weapon);
            }
        }
    }
}

// The last weapon gathered decides the counter for the whole block, while the header takes the
// name of the current object, which may be the link group. The list must not be empty, or the
// index of its last entry would wrap.
void qcHUDWeapons::StartCounters(const KcObject& current)
{
    const qiWeapon& last = *m_weapons[m_weapons.Count() - 1];
    bool bar = false;
    unsigned value = 0;
    last.GetHUDInfo(bar, value);
    m_rolling = false;
    if (bar) {
        m_counter_kind = C_Bar;
    } else if (last.IsKindOf(qcSlugThrower::StaticClass())) {
        const qcSlugThrower& thrower = static_cast<const qcSlugThrower&>(last);
        m_counter_kind = C_Rounds;
        m_rolling = thrower.MaxAmmoCount() >= 50;
        m_shot_time = thrower.RefireDelay();
        // Counted in ticks, five to a round, so 200 rounds start at 1000. A negative ammo count is
        // taken as 0.
        m_shown_count = static_cast<float>(std::max(thrower.AmmoCount(), 0)) * 5;
    } else {
        m_counter_kind = C_Pips;
    }
    KcString name = KcLocalisedText::Instance().Field(current.Name(), 1);
    name.MakeUpperCase();
    m_header.SetText(name);
}

// Whether a row is a bar or a count is asked of its own weapon, not read from m_counter_kind, so a
// mixed group can show both.
void qcHUDWeapons::DrawRow(const qiWeapon& weapon, float y, float dt)
{
    if (!weapon.IsWorking()) {
        DrawOutage(weapon, 16, 36, y, A_Left);
        return;
    }
    bool bar = false;
    unsigned value = 0;
    weapon.GetHUDInfo(bar, value);
    if (!bar) {
        DrawCount(value, y + 5, dt);
        return;
    }
    const float fraction = static_cast<float>(value) * 0.01f;
    DrawBlockSprite(16, y + 16, sprite_charge);
    DrawChargeBar(36, y + 10, fraction);
    KcString percentage;
    percentage.Format("%d%%", static_cast<int>(fraction * 100));
    DrawText(0, 2, 36, y + 17, percentage, A_Left, VA_Top);
}

void qcHUDWeapons::DrawCount(unsigned count, float y, float dt)
{
    if (count == 0) {
        if (BlinkOn()) {
            DrawText(2, 2, 4, y, m_no_missiles, A_Left, VA_Top);
        }
        return;
    }
    if (m_counter_kind == C_Rounds) {
        // C_Rounds and C_Pips serve both as counter kinds and as sprite numbers, so changing their
        // values changes the picture.
        DrawBlockSprite(11, y + 10, C_Rounds);
        const unsigned shown = m_rolling ? RollCount(count, dt) : count;
        DrawText(2, 1, 18, y, Formatted("x%04u", shown), A_Left, VA_Top);
        return;
    }
    // Six pips stand at x 11, 23 and so on to 71. From seven up, one pip and a number take their
    // place, held to 999 to fit three digits.
    if (count <= most_pips) {
        for (unsigned i = 0; i < count; ++i) {
            DrawBlockSprite(11 + 12 * static_cast<float>(i), y + 11, C_Pips);
        }
        return;
    }
    DrawBlockSprite(11, y + 11, C_Pips);
    DrawText(2, 1, 18, y, Formatted("x%03u", std::min(count, 999u)), A_Left, VA_Top);
}

// Spreads the five ticks of a shot over the refire delay. From 100 rounds the counter starts at
// 500; a shot makes the floor 495, and with a delay of 0.5 s a frame of 0.1 s takes off 1. A gap
// of more than five ticks snaps to the floor, a zero delay takes all five at once, and a count
// that has risen lifts the counter to its new floor.
unsigned qcHUDWeapons::RollCount(unsigned count, float dt)
{
    const float floor = 5 * static_cast<float>(count);
    if (m_shown_count > floor && m_shown_count - floor <= 5) {
        m_shown_count -= m_shot_time > 0 ? 5 * dt / m_shot_time : 5;
    } else if (m_shown_count > floor) {
        m_shown_count = floor;
    }
    m_shown_count = std::max(m_shown_count, floor);
    return std::min(static_cast<unsigned>(m_shown_count), 9999u);
}
