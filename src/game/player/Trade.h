#pragma once

#include "engine/utils/Object.h"

class qcFaction;

// A faction's offer: so many units of one cargo type for so many units of a
// cargo type, of any types of a category, or of any types of a superset. The
// inventory keeps the open offers and performs them.
class qcTrade : public KcObject
{
    KM_DECLARE_CLASS(qcTrade);

public:
    enum eCargoClass
    {
        CC_CargoType = 0,
        CC_Category = 1,
        CC_SuperSet = 2
    };

    qcTrade() = default;
    qcTrade(const qcTrade& other);
    qcTrade& operator=(const qcTrade& other);

    // Offers 0 is kept as -1: without limit.
    void SetTrade(qcFaction* faction, int cargo_type_offered, int num_offered, int cargo_class, int cargo_wanted,
                  int num_wanted, int offers);

    // The factions table's faction of the trade's allegiance, so that a
    // trade outlives a load of the table; null for a trade made without one.
    qcFaction* Faction() const;
    int NumOffered() const { return m_num_offered; }
    int CargoTypeOffered() const { return m_cargo_type_offered; }
    int CargoClass() const { return m_cargo_class; }
    int NumWanted() const { return m_num_wanted; }
    int CargoWanted() const { return m_cargo_wanted; }
    // How many more times the trade can be made; -1 without limit.
    int Offers() const { return m_offers; }
    void DecrementOffers();

    // The record in the inventory's saved chunk: the faction by allegiance,
    // then the six numbers. A loaded allegiance names a faction of the
    // factions table (none without a table).
    void Serialise(KcArchive& archive) override;

private:
    // The faction's allegiance, -1 for none.
    int m_allegiance = -1;
    int m_num_offered = 0;
    int m_cargo_type_offered = 0;
    int m_cargo_class = CC_CargoType;
    int m_num_wanted = 0;
    int m_cargo_wanted = 0;
    int m_offers = -1;
};
