/*
 * Answers who the player is through lookups repeated on each call, so nothing here goes stale.
 */
#include "game/core/PlayerSeat.h"

#include "game/ai/Pilot.h"
#include "game/core/ContactList.h"

qcShip* qiPlayerSeat::FlownShip()
{
    const qiPlayerSeat* seat = Current();
    return seat ? seat->SeatedPilot().Ship() : nullptr;
}

bool qiPlayerSeat::IsPlayerPilot(const qiPilot* pilot)
{
    const qiPlayerSeat* seat = Current();
    return pilot && seat && pilot == &seat->SeatedPilot();
}

bool qiPlayerSeat::IsPlayerContacts(const qiContactList* list)
{
    // Without the null test, a null list would match absent contacts.
    return list && list == Contacts();
}
