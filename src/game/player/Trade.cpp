/*
 * Holds the terms of one offer as plain numbers that can be copied, saved and counted down. The
 * faction is kept as its allegiance and looked up in the factions table on demand, so no pointer
 * is held. SetTrade fills the terms and DecrementOffers uses up a limited count.
 */
#include "game/player/Trade.h"

#include <climits>

#include "engine/utils/Archive.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS(qcTrade, KcObject);

qcTrade::qcTrade(const qcTrade& other)
    : KcObject(other), m_allegiance(other.m_allegiance), m_num_offered(other.m_num_offered),
      m_cargo_type_offered(other.m_cargo_type_offered), m_cargo_class(other.m_cargo_class),
      m_num_wanted(other.m_num_wanted), m_cargo_wanted(other.m_cargo_wanted), m_offers(other.m_offers)
{}

qcTrade& qcTrade::operator=(const qcTrade& other)
{
    if (this != &other) {
        KcObject::operator=(other);
        m_allegiance = other.m_allegiance;
        m_num_offered = other.m_num_offered;
        m_cargo_type_offered = other.m_cargo_type_offered;
        m_cargo_class = other.m_cargo_class;
        m_num_wanted = other.m_num_wanted;
        m_cargo_wanted = other.m_cargo_wanted;
        m_offers = other.m_offers;
    }
    return *this;
}

void qcTrade::SetTrade(qcFaction* faction, int cargo_type_offered, int num_offered, int cargo_class, int cargo_wanted,
                       int num_wanted, int offers)
{
    m_allegiance = faction ? faction->Allegiance() : -1;
    m_cargo_type_offered = cargo_type_offered;
    m_num_offered = num_offered;
    m_cargo_class = cargo_class;
    m_cargo_wanted = cargo_wanted;
    m_num_wanted = num_wanted;
    // A caller's 0 becomes -1, so a stored 0 can mean that a limited offer has run out.
    m_offers = offers == 0 ? -1 : offers;
}

qcFaction* qcTrade::Faction() const
{
    qcFactions* factions = qcFactions::Instance();
    return factions && m_allegiance >= 0 ? factions->FindFactionByAllegiance(m_allegiance) : nullptr;
}

void qcTrade::DecrementOffers()
{
    // Counts 3, 2, 1, 0 and stays there; the unlimited -1 is left alone too.
    if (m_offers > 0) {
        --m_offers;
    }
}

void qcTrade::Serialise(KcArchive& archive)
{
    unsigned allegiance = m_allegiance >= 0 ? static_cast<unsigned>(m_allegiance) : 0u;
    // This order is the layout of the saved record, for both saving and loading.
    archive << allegiance << m_num_offered << m_cargo_type_offered << m_cargo_class << m_num_wanted << m_cargo_wanted
            << m_offers;
    if (archive.IsLoading()) {
        // A number too large for an int becomes -1, which Faction() answers with null.
        m_allegiance = allegiance <= INT_MAX ? static_cast<int>(allegiance) : -1;
    }
}
