#pragma once

class qcShip;
class qcLDSIRegion;
class qiContactList;
class qiPlayerContacts;
class qiPilot;

// Which ship is the player's, and what the world asks of the player's
// pilot, for the floors below the player's: the player pilot takes the seat
// and answers through it, so the world never names the player's classes.
class qiPlayerSeat
{
public:
    using tLookup = qiPlayerSeat* (*)();
    using tContactsLookup = qiPlayerContacts* (*)();

    // The seat of the player's pilot; null while there is none.
    static qiPlayerSeat* Current() { return s_lookup ? s_lookup() : nullptr; }
    // The player's contact list; null while there is none.
    static qiPlayerContacts* Contacts() { return s_contacts_lookup ? s_contacts_lookup() : nullptr; }
    // Set once by the player's floor when the game is loaded.
    static void SetLookup(tLookup lookup) { s_lookup = lookup; }
    static void SetContactsLookup(tContactsLookup lookup) { s_contacts_lookup = lookup; }

    // The ship the player flies, null without a seat or a ship.
    static qcShip* FlownShip();
    static bool IsPlayerPilot(const qiPilot* pilot);
    static bool IsPlayerContacts(const qiContactList* list);

    virtual const qiPilot& SeatedPilot() const = 0;
    // The ship the player sits in; the ship flown while no remote link exists.
    virtual qcShip* TrueShip() const = 0;
    virtual bool AimAssist() const = 0;
    virtual float ZoomFactor() const = 0;
    virtual bool ShowAllContacts() const = 0;
    virtual bool CurrentWeaponFire() const = 0;
    virtual unsigned SelectedWeapon() const = 0;
    virtual bool AIFrozen() const = 0;
    virtual void ClearControlInputs() = 0;
    virtual void StoreWeapon() = 0;
    virtual void CycleToBestWeapon() = 0;
    virtual void SetLDSIRegion(const qcLDSIRegion* region) = 0;

    // ---- Autopilot and remote link ----
    virtual unsigned AutopilotMode() const = 0;
    // The autopilot's pilot while it is engaged, else null.
    virtual qiPilot* EngagedAutopilot() = 0;
    virtual bool AutoPilotCommandInitiated() const = 0;
    virtual void ClearAutoPilotCommandInitiated() = 0;
    virtual bool IsRemotePiloting() const = 0;
    virtual bool RemoteLink(qcShip* ship) = 0;
    virtual void SeverRemoteLink() = 0;

protected:
    ~qiPlayerSeat() = default;

private:
    static inline tLookup s_lookup = nullptr;
    static inline tContactsLookup s_contacts_lookup = nullptr;
};
