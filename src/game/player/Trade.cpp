#include "game/player/Trade.h"

#include "engine/utils/Archive.h"
#include "game/universe/Factions.h"

KM_DEFINE_CLASS(qcTrade, KcObject);

qcTrade::qcTrade(const qcTrade& other)
    : KcObject(other), m_p_faction(other.m_p_faction), m_num_offered(other.m_num_offered),
      m_cargo_type_offered(other.m_cargo_type_offered), m_cargo_class(other.m_cargo_class),
      m_num_wanted(other.m_num_wanted), m_cargo_wanted(other.m_cargo_wanted), m_offers(other.m_offers)
{}

qcTrade& qcTrade::operator=(const qcTrade& other)
{
    if (this != &other) {
        KcObject::operator=(other);
        m_p_faction = other.m_p_faction;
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
    m_p_faction = faction;
    m_cargo_type_offered = cargo_type_offered;
    m_num_offered = num_offered;
    m_cargo_class = cargo_class;
    m_cargo_wanted = cargo_wanted;
    m_num_wanted = num_wanted;
    m_offers = offers == 0 ? -1 : offers;
}

void qcTrade::DecrementOffers()
{
    if (m_offers > 0) {
        --m_offers;
    }
}

void qcTrade::Serialise(KcArchive& archive)
{
    unsigned allegiance = m_p_faction ? static_cast<unsigned>(m_p_faction->Allegiance()) : 0u;
    archive << allegiance << m_num_offered << m_cargo_type_offered << m_cargo_class << m_num_wanted << m_cargo_wanted
            << m_offers;
    if (archive.IsLoading()) {
        qcFactions* factions = qcFactions::Instance();
        m_p_faction = factions ? factions->FindFactionByAllegiance(static_cast<QeAllegiance>(allegiance)) : nullptr;
    }
}
