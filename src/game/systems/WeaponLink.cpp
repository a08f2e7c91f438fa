/*
 * Fires a group of weapons from one trigger, in turn or all at once. Each step Simulate takes one
 * of two paths: FireAll for an automatic link, or FireForPlayer, which picks the gun, magazine or
 * beam routine and reports its result. Guns and magazines share FireTimed and its next fire time,
 * while beams are tried at every step. Weapons are held by registry id and looked up at each use,
 * so one that has died is skipped.
 */
#include "game/systems/WeaponLink.h"

#include "engine/net/NetworkDevice.h"
#include "engine/utils/NativeTime.h"
#include "engine/utils/Registry.h"
#include "game/core/PlayerSeat.h"
#include "game/core/Ship.h"
#include "game/frontend/SpaceFlightScreenOverlay.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/Gun.h"

KM_DEFINE_CLASS(qcWeaponLink, qiShipSystem);

namespace
{
constexpr float magazine_step_scale = 1.1f;

// The chain interval: a share of the base, lengthened halfway back to it
// without linking hardware.
float ChainInterval(float base, unsigned count, bool hardware)
{
    // The callers have found a first weapon, so the count is at least 1. With a base of 1 s and
    // four weapons, hardware gives 0.25 s; without it the result is 0.25 + 0.75 * 0.5 = 0.625 s.
    const float interval = base / static_cast<float>(count);
    return hardware ? interval : interval + (base - interval) * 0.5f;
}

unsigned Milliseconds(float seconds)
{
    // Fractions are dropped, so anything under 1 ms becomes 0, which FireTimed takes as no
    // interval.
    return seconds > 0 ? static_cast<unsigned>(seconds * 1000.0f) : 0;
}
}  // namespace

qcWeaponLink::qcWeaponLink()
{
    Flags().Set(F_NoSubTarget);
    Flags().Clear(F_DestroyBelowZero);
}

qcWeaponLink::~qcWeaponLink()
{
    Clear();
}

void qcWeaponLink::AddWeapon(qiWeapon& weapon)
{
    if (m_weapons.Count() == 0) {
        m_fire_channel = weapon.FireChannel();
        SetName(weapon.Name());
    }
    m_weapons.Add(weapon.ID());
    weapon.SetLink(this);
    if (weapon.IsAllowedInLDS())
        SetLDSi(true);
}

unsigned qcWeaponLink::RemoveWeapon(qiWeapon& weapon)
{
    m_weapons.Remove(weapon.ID());
    weapon.SetLink(nullptr);
    if (m_weapons.Count() == 0)
        SetLDSi(false);
    return m_weapons.Count();
}

void qcWeaponLink::Clear()
{
    // Each weapon holds a raw pointer to this link, which would dangle after the destructor if it
    // were not reset here.
    for (unsigned i = 0; i < m_weapons.Count(); ++i) {
        if (qiWeapon* weapon = Weapon(i))
            weapon->SetLink(nullptr);
    }
    m_weapons.Clear(true);
}

qiWeapon* qcWeaponLink::Weapon(unsigned index) const
{
    return index < m_weapons.Count() ? dynamic_cast<qiWeapon*>(KcRegistry::Instance().FindInstance(m_weapons[index]))
                                     : nullptr;
}

qiWeapon* qcWeaponLink::FirstWeapon() const
{
    return Weapon(0);
}

void qcWeaponLink::Simulate(float dt)
{
    m_fire_message_sent = false;
    qiShipSystem::Simulate(dt);
    // A link whose first weapon is gone does nothing.
    if (!FirstWeapon())
        return;
    for (unsigned i = 0; i < m_weapons.Count(); ++i) {
        if (qiWeapon* weapon = Weapon(i))
            weapon->SwitchOffFireChannel();
    }
    if (FiresAutomatically())
        FireAll(dt);
    else
        FireForPlayer(dt);
}

bool qcWeaponLink::FiresAutomatically() const
{
    // The first weapon's mode speaks for the whole group; a lobby network game or a server session
    // makes any link automatic.
    const qiWeapon* first = FirstWeapon();
    const KiNetworkDevice* device = KiNetworkDevice::Instance();
    return (first && first->Mode() == qiWeapon::M_Automatic) ||
           qcSpaceFlightScreenOverlay::m_game_type == qcSpaceFlightScreenOverlay::game_type_lobby_network ||
           (device && device->IsServerSession());
}

void qcWeaponLink::FireForPlayer(float dt)
{
    const qiPlayerSeat* pilot = qiPlayerSeat::Current();
    qcShip* ship = Ship();
    if (!pilot || !ship || qiPlayerSeat::FlownShip() != ship)
        return;
    // A released trigger does not end the call: the routines below still run, to keep the next
    // fire time up with the clock and to stop beams.
    const bool trigger = pilot->CurrentWeaponFire() && pilot->SelectedWeapon() == ID();
    const unsigned mode = ship->WeaponLinkingMode();
    const bool hardware = ship->WeaponLinkingHardware();
    qiWeapon::eFireResult result = qiWeapon::FR_NotSelected;
    switch (m_link_type) {
    case LT_Guns: result = FireGuns(dt, mode, trigger, hardware); break;
    case LT_Beams: result = FireBeams(dt, mode, trigger); break;
    case LT_Magazines: result = FireMagazines(dt, mode, trigger, hardware); break;
    }
    ReportResult(result);
}

void qcWeaponLink::ReportResult(qiWeapon::eFireResult result)
{
    qiWeapon::LogFireResult(this, result);
    // Waiting out the interval comes back as FR_Fired and an idle trigger as FR_NotSelected, so
    // neither counts as a failed try.
    SetTriedAndFailedToFire(result != qiWeapon::FR_Fired && result != qiWeapon::FR_NotSelected);
}

qiWeapon::eFireResult qcWeaponLink::FireGuns(float dt, unsigned linking_mode, bool trigger, bool hardware)
{
    const qiGun* first = dynamic_cast<const qiGun*>(FirstWeapon());
    if (!first)
        return qiWeapon::FR_Locked;
    sTiming timing;
    timing.m_chain = linking_mode == qcShip::LM_Unlinked;
    float interval = first->RefireDelay();
    if (timing.m_chain)
        interval = ChainInterval(interval, m_weapons.Count(), hardware);
    timing.m_step = Milliseconds(interval / TRIWeight());
    return FireTimed(dt, trigger, timing);
}

qiWeapon::eFireResult qcWeaponLink::FireMagazines(float dt, unsigned linking_mode, bool trigger, bool hardware)
{
    const qiWeapon* first = FirstWeapon();
    if (!first)
        return qiWeapon::FR_Locked;
    sTiming timing;
    // A salvo needs both a linked mode and a first weapon whose salvo_fire is true; otherwise the
    // magazines take turns.
    timing.m_chain = linking_mode == qcShip::LM_Unlinked || !static_cast<bool>(first->Property("salvo_fire"));
    float interval = static_cast<float>(first->Property("refire_delay"));
    if (timing.m_chain)
        interval = ChainInterval(interval, m_weapons.Count(), hardware);
    timing.m_step = Milliseconds(interval * magazine_step_scale);
    return FireTimed(dt, trigger, timing);
}

// Catches up on due steps: with the next time at 1000, now at 1100 and a step of 40, it fires
// three times and leaves the next time at 1120. Without a shot the next time becomes now, which
// ends the loop and keeps idle ticks from adding up to a burst.
qiWeapon::eFireResult qcWeaponLink::FireTimed(float dt, bool trigger, const sTiming& timing)
{
    const unsigned now = KnTimeWin32::GameTime();
    if (m_next_fire_time >= now)
        return qiWeapon::FR_Fired;
    const unsigned step = timing.m_step;
    qiWeapon::eFireResult last = qiWeapon::FR_NotSelected;
    bool any = false;
    do {
        const bool fired = trigger && (timing.m_chain ? FireNext(dt, last) : FireEvery(dt, last));
        if (!fired || step == 0) {
            m_next_fire_time = now;
        } else {
            m_next_fire_time += step;
        }
        any = any || fired;
    } while (m_next_fire_time < now);
    return any ? qiWeapon::FR_Fired : last;
}

// Starts after the weapon that fired last and comes round to it at the end: with three weapons and
// a last index of 1 the order is 2, 0, 1. The modulo also brings an index left from a longer list
// back into range.
bool qcWeaponLink::FireNext(float dt, qiWeapon::eFireResult& last)
{
    const unsigned count = m_weapons.Count();
    for (unsigned tries = 1; tries <= count; ++tries) {
        const unsigned index = (m_last_index + tries) % count;
        qiWeapon* weapon = Weapon(index);
        if (!weapon)
            continue;
        last = weapon->AttemptToActivateWeapon(dt);
        if (last == qiWeapon::FR_Fired) {
            m_last_index = index;
            return true;
        }
    }
    return false;
}

// One shot is enough for true; last keeps the latest refusal even when other weapons fired.
bool qcWeaponLink::FireEvery(float dt, qiWeapon::eFireResult& last)
{
    bool any = false;
    for (unsigned i = 0; i < m_weapons.Count(); ++i) {
        qiWeapon* weapon = Weapon(i);
        if (!weapon)
            continue;
        const qiWeapon::eFireResult result = weapon->AttemptToActivateWeapon(dt);
        if (result == qiWeapon::FR_Fired)
            any = true;
        else
            last = result;
    }
    return any;
}

qiWeapon::eFireResult qcWeaponLink::FireBeams(float dt, unsigned linking_mode, bool trigger)
{
    qiWeapon::eFireResult last = qiWeapon::FR_NotSelected;
    bool fired = false;
    // KeepTurn goes first so that a lit beam is held instead of handed on at every step; once it
    // refuses, FireNext passes the turn.
    if (trigger)
        fired = linking_mode == qcShip::LM_Unlinked ? KeepTurn(dt, last) || FireNext(dt, last) : FireEvery(dt, last);
    // Must follow the attempts, since IsFiring tells which beams this step lit.
    StopIdleBeams();
    return fired ? qiWeapon::FR_Fired : last;
}

// A beam still firing from the last tick goes on while it can.
bool qcWeaponLink::KeepTurn(float dt, qiWeapon::eFireResult& last)
{
    qcBeamProjector* beam = dynamic_cast<qcBeamProjector*>(Weapon(m_last_index));
    if (!beam || !beam->WasFiring())
        return false;
    last = beam->AttemptToActivateWeapon(dt);
    return last == qiWeapon::FR_Fired;
}

// Each projector cleared its firing flag in its own step, before the link's.
void qcWeaponLink::StopIdleBeams()
{
    for (unsigned i = 0; i < m_weapons.Count(); ++i) {
        qcBeamProjector* beam = dynamic_cast<qcBeamProjector*>(Weapon(i));
        if (beam && !beam->IsFiring())
            beam->StopBeam();
    }
}

qiWeapon::eFireResult qcWeaponLink::FireAll(float dt)
{
    // No interval is kept here: every step tries all weapons, and their own refusals set the pace.
    // A burst in which some refuse logs the last refusal but still counts as fired.
    qiWeapon::eFireResult last = qiWeapon::FR_Fired;
    if (FireEvery(dt, last)) {
        qiWeapon::LogFireResult(this, last);
        SetTriedAndFailedToFire(false);
        return qiWeapon::FR_Fired;
    }
    SetTriedAndFailedToFire(last != qiWeapon::FR_NotSelected);
    return last;
}
