/*
 * Keeps the fitted subsims in step with the loadout's template and works out how many rounds are
 * still free to fit. SetLoadoutSubsim writes a template's url into both, and CreateShipSubsim
 * builds a separate subsim from a fitted one with its overrides and upgrades applied. Ammunition
 * is worked out rather than tracked: RegisterAmmoType records which cargo a system draws on, and
 * AvailableAmmo subtracts from the stock what AmmoDrain adds up over everything already fitted. A
 * url must therefore be registered before its ammunition can be asked for.
 */
#include <memory>

#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/systems/Magazine.h"
#include "game/systems/SlugThrower.h"

namespace
{
bool HoldsRounds(const KcSubsim* subsim)
{
    return KObjectCast<qcMagazine>(subsim) || KObjectCast<qcSlugThrower>(subsim);
}

unsigned Capacity(const KcSubsim* subsim)
{
    const int capacity = subsim->IsProperty("max_ammo_count") ? subsim->Property("max_ammo_count").Int(true) : 0;
    return capacity > 0 ? static_cast<unsigned>(capacity) : 0;
}

int Held(const qcInventory& inventory, int type)
{
    const int held = inventory.NumberOfCargoType(type);
    return held > 0 ? held : 0;
}
}  // namespace

void qcLoadout::SetLoadoutSubsim(unsigned index, const KcString& url, const KcString& null_name)
{
    // Template and fitted array share the index, and the array owns its subsims. The old one is
    // deleted before the new one is made, so pointers to it end here and url must not refer into
    // it.
    m_loadout_template.SetValue("Subsims", "template", index, url);
    if (!null_name.IsEmpty()) {
        m_loadout_template.SetValue("Subsims", "null", index, null_name);
    }
    while (m_fitted_subsims.Count() <= index) {
        m_fitted_subsims.Add(nullptr);
    }
    delete m_fitted_subsims[index];
    m_fitted_subsims[index] = KcSubsim::Create(url);
}

KcSubsim* qcLoadout::CreateShipSubsim(unsigned index) const
{
    if (index >= m_fitted_subsims.Count() || !m_fitted_subsims[index]) {
        return nullptr;
    }
    // The caller owns the result. Overrides go on before modifiers, so the modifiers meet the
    // overridden values.
    KcSubsim* subsim = KcSubsim::Create(m_fitted_subsims[index]->TemplateName());
    if (subsim) {
        ApplySubsimPropertyOverrides(*subsim, index);
        ApplySubsimModifiers(*subsim, index);
    }
    return subsim;
}

void qcLoadout::ApplySubsimPropertyOverrides(KcSubsim& subsim, unsigned index) const
{
    if (index >= m_property_overrides.Count()) {
        return;
    }
    for (const sPropertyOverride& override_entry : m_property_overrides[index]) {
        subsim.SetProperty(override_entry.m_name, override_entry.m_value);
    }
}

void qcLoadout::ApplySubsimModifiers(KcSubsim& subsim, unsigned index) const
{
    if (index >= m_system_upgrades.Count()) {
        return;
    }
    for (const KcString& upgrade : m_system_upgrades[index]) {
        KcINIFile ini;
        bool found = false;
        if (KLoadObjectTemplate(upgrade, ini, found)) {
            subsim.ReadModifiers(ini, "Properties");
        }
    }
}

void qcLoadout::RegisterAmmoType(const KcString& url)
{
    const qcInventory* inventory = qcInventory::Instance();
    if (!inventory || m_ammo_types.Contains(url)) {
        return;
    }
    cAvatarsOff avatars_off;
    KcString projectile;
    {
        const std::unique_ptr<KcSubsim> system(KcSubsim::Create(url));
        if (HoldsRounds(system.get())) {
            projectile = system->Property("projectile_template").String();
        }
    }
    // The chain runs from system to projectile to pod: the projectile's template names the pod,
    // whose own template gives the rounds it holds.
    KcINIFile projectile_ini;
    KcINIFile pod_ini;
    bool found = false;
    KLoadObjectTemplate(projectile, projectile_ini, found);
    const KcString pod = projectile_ini.String("Properties", "pod_template", "");
    KLoadObjectTemplate(pod, pod_ini, found);
    sAmmoType entry;
    entry.m_ammo_type = inventory->CargoTypeFromShipSystemTemplate(projectile);
    entry.m_holds = pod_ini.Integer("Properties", "holds", 0);
    entry.m_pod_type = inventory->CargoTypeFromShipSystemTemplate(pod);
    m_ammo_types[url] = entry;
}

unsigned qcLoadout::AvailableAmmo(const KcString& url) const
{
    const qcInventory* inventory = qcInventory::Instance();
    sAmmoType entry;
    if (!inventory || !m_ammo_types.Find(url, entry)) {
        return 0;
    }
    // With 3 pods of 20 rounds and 5 loose ones the total is 65; a drain of 40 leaves 25, and a
    // drain of 70 leaves 0. The 64-bit sums keep large stocks from overflowing before the clamp.
    const long long holds = entry.m_holds > 0 ? entry.m_holds : 0;
    const long long total = Held(*inventory, entry.m_pod_type) * holds + Held(*inventory, entry.m_ammo_type);
    const long long drain = AmmoDrain(url);
    const long long available = total > drain ? total - drain : 0;
    return available < 0xFFFFFFFFll ? static_cast<unsigned>(available) : 0xFFFFFFFFu;
}

unsigned qcLoadout::AmmoDrain(const KcString& url) const
{
    // Each fitted system of this template counts with its full capacity, however few rounds were
    // left when it was fitted, and the templates of turret fighters that are present count too.
    unsigned drain = 0;
    for (const KcSubsim* subsim : m_fitted_subsims) {
        if (subsim && subsim->TemplateName() == url && HoldsRounds(subsim)) {
            drain += Capacity(subsim);
        }
    }
    for (unsigned fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter]) {
            continue;
        }
        for (const KcString& entry : m_turret_fighter_templates[fighter].StringKeys("Subsims", "template")) {
            if (entry == url) {
                const std::unique_ptr<KcSubsim> subsim(KcSubsim::Create(entry));
                drain += subsim ? Capacity(subsim.get()) : 0;
            }
        }
    }
    return drain;
}
