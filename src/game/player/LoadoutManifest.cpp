/*
 * Builds the HTML manifest page of the current loadout. LoadoutDescription has one string filled
 * per section and then joins those that are not empty under their headings. For the ship's
 * systems, each fitted subsim is sorted by class into a section, and its line is followed by lines
 * for its upgrades, programs or missiles. Template data comes through InfoFromINI, which caches
 * it, and is turned into localised text. The tarn_key tags of the anchors are built from IDs,
 * templates, texts or fixed words.
 */
#include <cstdint>
#include <memory>
#include <string>

#include "engine/resources/LocalisedText.h"
#include "engine/utils/Registry.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "game/player/LoadoutSupport.h"
#include "game/player/PlayerLDA.h"
#include "game/systems/AggressorShield.h"
#include "game/systems/Autorepair.h"
#include "game/systems/BeamProjector.h"
#include "game/systems/CPU.h"
#include "game/systems/Capacitor.h"
#include "game/systems/Drive.h"
#include "game/systems/Gun.h"
#include "game/systems/HeatSink.h"
#include "game/systems/LDSDrive.h"
#include "game/systems/Magazine.h"
#include "game/systems/MissileLauncher.h"
#include "game/systems/MountPoint.h"
#include "game/systems/Reactor.h"
#include "game/systems/Sensor.h"
#include "game/systems/Thrusters.h"

namespace
{
const char* const red = "<FONT color=#FF0000>";
const char* const red_end = "</FONT>";
// Templates that are shown in red while m_cargo_space_warning is set. INIRequiresCargoSpace
// compares whole strings, so an entry has to match the url exactly as the loadout holds it.
const char* const cargo_space_templates[] = {"ini:/subsims/systems/player/assault_cannon_ring",
                                             "ini:/subsims/systems/player/subsystems/secondry_ring",
                                             internal_magazine_template};

KcString Text(const KcString& key, int column)
{
    return KcLocalisedText::Instance().Field(key, column);
}

// Text put together in one buffer before it joins a KcString, which copies
// itself whole on every append: sections grow by whole lines.
class cText
{
public:
    cText& operator<<(const char* text)
    {
        m_text += text;
        return *this;
    }
    cText& operator<<(const KcString& text)
    {
        m_text.append(text.CString(), text.Length());
        return *this;
    }
    cText& operator<<(std::int64_t number)
    {
        m_text += std::to_string(number);
        return *this;
    }
    void AppendTo(KcString& out) const { out += m_text.c_str(); }
    KcString Text() const { return KcString(m_text.c_str(), static_cast<unsigned>(m_text.size())); }

private:
    std::string m_text;
};

// Empty when there is no inventory or it does not know the type, so callers can print the result
// unchecked.
KcString CargoName(int type)
{
    const qcInventory* inventory = qcInventory::Instance();
    const qcCargo* cargo = inventory ? inventory->FindCargoType(type) : nullptr;
    return cargo ? cargo->Name() : KcString();
}

// A subsim's class and its bases, walked once for all the section checks.
class cLineage
{
public:
    explicit cLineage(const KcSubsim& subsim)
    {
        // Stops at 16 classes. A chain of exactly 16 also counts as incomplete, which costs only
        // the slower IsKindOf call in Has and does not change the answer.
        for (const KcClass* c = subsim.DynamicClass(); c && m_count < max_depth; c = c->BaseClass()) {
            m_classes[m_count++] = c;
        }
        m_complete = m_count < max_depth;
    }
    bool IsAnyOf(std::initializer_list<const KcClass*> classes, const KcSubsim& subsim) const
    {
        for (const KcClass* c : classes) {
            if (Has(c, subsim)) {
                return true;
            }
        }
        return false;
    }

private:
    static constexpr unsigned max_depth = 16;
    bool Has(const KcClass* c, const KcSubsim& subsim) const
    {
        // Only the first m_count entries have been set; the rest of the array is uninitialised.
        for (unsigned i = 0; i < m_count; ++i) {
            if (m_classes[i] == c) {
                return true;
            }
        }
        // A deeper lineage than kept is asked the long way.
        return !m_complete && subsim.IsKindOf(c);
    }
    const KcClass* m_classes[max_depth];
    unsigned m_count = 0;
    bool m_complete = true;
};

// What an empty mount of a vital type puts in front of its section.
struct sVitalMountWarning
{
    int m_type;
    const char* m_warning;
    bool m_general;  // else propulsion
};
// m_type is compared with the mount's Type(). The warnings hold their own colour tags and line
// break because they are put in front of the section as they are. The types are the same five as
// in vital_mount_table, where fitting a system sets a bit.
const sVitalMountWarning vital_mount_warnings[] = {{1, "<FONT color=#FF0000>No heatsink</FONT><BR>\n", false},
                                                   {8, "<FONT color=#FF0000>No thrusters</FONT><BR>\n", false},
                                                   {64, "<FONT color=#FF0000>No LDS drive</FONT><BR>\n", false},
                                                   {256, "<FONT color=#FF0000>No drive</FONT><BR>\n", false},
                                                   {32, "<FONT color=#FF0000>No passive sensors</FONT><BR>\n", true}};

// The capacities of magazines summed by name, in the order the names first
// come.
class cMagazineTotals
{
public:
    // False when the subsim is no magazine: such a list counts nothing.
    bool Add(const KcSubsim* subsim)
    {
        const qcMagazine* magazine = KObjectCast<qcMagazine>(subsim);
        if (!magazine) {
            return false;
        }
        // Summed in 64 bits, so that many magazines of one name cannot overflow an int. Capacities
        // 8, 8 and 4 under the names A, A and B give totals of 16 and 4, A first.
        const std::int64_t capacity = static_cast<int>(magazine->MaxAmmoCount());
        for (sTotal& total : m_totals) {
            if (total.m_name == magazine->Name()) {
                total.m_total += capacity;
                return true;
            }
        }
        m_totals.Add(sTotal{magazine->Name(), capacity});
        return true;
    }
    bool IsEmpty() const { return m_totals.Count() == 0; }
    // "n x name" lines of the non-zero totals, each anchored by the tag of its
    // name.
    template<class F>
    void Describe(KcString& out, F&& tag) const
    {
        // The tag callback is given the name as the magazine holds it, while the line shows its
        // localised text. Names that sum to zero get no line.
        for (const sTotal& total : m_totals) {
            if (total.m_total != 0) {
                (cText() << "<LI><A tarn_key=" << tag(total.m_name) << ">" << total.m_total << " x "
                         << Text(total.m_name, 1) << "</A><BR>\n")
                    .AppendTo(out);
            }
        }
    }

private:
    struct sTotal
    {
        KcString m_name;
        std::int64_t m_total;
    };
    KcArray<sTotal> m_totals;
};

// An anchored line, red when asked; the line break follows the colour.
void AppendLine(KcString& out, const char* prefix, const KcString& tag, const KcString& text, bool warn)
{
    // The tag is written without quotes, so a space would cut it short; RemoveSpaces sees to that
    // for tags built from texts and templates.
    cText line;
    line << (warn ? red : "") << prefix << "<A tarn_key=" << tag << ">" << text << "</A>" << (warn ? red_end : "")
         << "<BR>\n";
    line.AppendTo(out);
}

KcString IdTag(unsigned id)
{
    // An unsigned always fits in 64 signed bits, so large IDs are not printed as negative numbers.
    return (cText() << std::int64_t{id}).Text();
}
}  // namespace

KcString qcLoadout::LoadoutDescription() const
{
    // The sections table below refers to these strings and prints them in its own order, whatever
    // order they were filled in. A section left empty is dropped together with its heading.
    KcString propulsion, offensive, defensive, general, fighters, upgrades, cargo;
    GenerateSystemDescriptions(propulsion, offensive, defensive, general);
    GenerateTurretFighterDescriptions(fighters);
    GenerateShipUpgradeDescriptions(upgrades);
    GenerateCargoDescription(cargo);
    const struct
    {
        const char* m_key;
        const char* m_anchor;
        const KcString& m_text;
    } sections[] = {{"customise_propulsion", "propulsion", propulsion},
                    {"customise_offensive", "offensive", offensive},
                    {"customise_defensive", "defensive", defensive},
                    {"customise_general", "general", general},
                    {"customise_shipupgrades", "upgrades", upgrades},
                    {"customise_turretfighter", "tfighter", fighters},
                    {"manifest_ship_cargo", "cargo", cargo}};
    cText page;
    page << "<HTML>\n<BODY>\n";
    for (const auto& section : sections) {
        if (!section.m_text.IsEmpty()) {
            page << "<FONT face=\"square721 bdex bt\" point-size=6pt><A tarn_key=" << section.m_anchor << ">"
                 << Text(section.m_key, 0) << "</A></FONT><BR>\n<HR>\n"
                 << section.m_text << "<BR>\n<BR>\n";
        }
    }
    // Closed in this order, as the manifest window has always been given it.
    page << "</HTML>\n</BODY>\n";
    return page.Text();
}

void qcLoadout::GenerateSystemDescriptions(KcString& propulsion, KcString& offensive, KcString& defensive,
                                           KcString& general) const
{
    // The index goes along with the subsim because upgrades, launcher magazines and the template's
    // mounts are all looked up by it. Slots whose subsim is null are passed over.
    for (unsigned i = 0; i < m_fitted_subsims.Count(); ++i) {
        if (const KcSubsim* subsim = m_fitted_subsims[i]) {
            GenerateSystemDescription(*subsim, i, propulsion, offensive, defensive, general);
        }
    }
    if (m_remote_fighter_mounted) {
        AppendLine(offensive, "", "remote_fighter", Text("Cargo_RemoteFighter", 0), false);
    }
}

void qcLoadout::GenerateSystemDescription(const KcSubsim& subsim, unsigned index, KcString& propulsion,
                                          KcString& offensive, KcString& defensive, KcString& general) const
{
    const cLineage lineage(subsim);
    // The first match decides, so a subsim that fits several groups is shown once, under the
    // earliest. One that fits no group gets no line.
    if (lineage.IsAnyOf({qcHeatSink::StaticClass(), qcReactor::StaticClass(), qcEPS::StaticClass(),
                         qcThrusters::StaticClass(), qcDrive::StaticClass(), qcLDSDrive::StaticClass(),
                         qcCapsuleDrive::StaticClass()},
                        subsim)) {
        SystemDescription(subsim, index, propulsion);
    } else if (lineage.IsAnyOf({qcAggressorShield::StaticClass()}, subsim)) {
        SystemDescription(subsim, index, offensive);
    } else if (lineage.IsAnyOf({qcPlayerLDA::StaticClass()}, subsim)) {
        SystemDescription(subsim, index, defensive);
    } else if (lineage.IsAnyOf({qcActiveSensor::StaticClass(), qcSensor::StaticClass(), qcAutorepair::StaticClass(),
                                qcSensorDisruptor::StaticClass(), qcCPU::StaticClass()},
                               subsim)) {
        SystemDescription(subsim, index, general);
    } else if (lineage.IsAnyOf({qiGun::StaticClass(), qcMissileLauncher::StaticClass(), qcBeamProjector::StaticClass()},
                               subsim)) {
        WeaponDescription(subsim, index, offensive);
    } else if (lineage.IsAnyOf({qcMountPoint::StaticClass()}, subsim)) {
        // SetLoadoutSubsim replaces the mount in its slot with the system, so a vital mount still
        // found here has nothing fitted. The cast relies on the class check just made.
        const qcMountPoint* mount = static_cast<const qcMountPoint*>(&subsim);
        for (const sVitalMountWarning& vital : vital_mount_warnings) {
            if (vital.m_type == mount->Type()) {
                KcString& section = vital.m_general ? general : propulsion;
                // Each warning goes in front of what is already there, so the section opens with
                // the warning of the last empty mount met.
                section = vital.m_warning + section;
            }
        }
    }
}

void qcLoadout::SystemDescription(const KcSubsim& subsim, unsigned index, KcString& out) const
{
    AppendLine(out, "", IdTag(subsim.ID()), Text(subsim.Name(), 0), false);
    UpgradesDescription(index, out);
    if (const qcCPU* computer = KObjectCast<qcCPU>(&subsim)) {
        CPUProgramDescription(*computer, out);
    }
}

void qcLoadout::WeaponDescription(const KcSubsim& subsim, unsigned index, KcString& out) const
{
    // The fitted slot no longer holds the mount, so the ship's template subsims are asked what
    // stood at this index. Indices past their end belong to subsims appended during the
    // calculation and have no such mount. m_ship must name a valid ship here.
    const tSubsims& template_subsims = m_template_subsims[m_ship];
    const qcMountPoint* mount =
        index < template_subsims.Count() ? KObjectCast<qcMountPoint>(template_subsims[index]) : nullptr;
    // Whatever fills the countermeasure hardpoint is shown under the mount's text rather than its
    // own name, and without a cargo space warning.
    if (mount && mount->IsHardPoint() && mount->Hardpoint() == countermeasure_hardpoint) {
        AppendLine(out, "", IdTag(subsim.ID()), Text("mountpoint_internal_countermeasure_mount", 1), false);
    } else {
        const bool warn = m_cargo_space_warning &&
                          INIRequiresCargoSpace(m_loadout_template.NumberedString("Subsims", "template", index, ""));
        AppendLine(out, "", IdTag(subsim.ID()), Text(subsim.Name(), 0), warn);
    }
    if (const qcMissileLauncher* launcher = KObjectCast<qcMissileLauncher>(&subsim)) {
        AddMissileDescription(*launcher, index, out);
    }
    UpgradesDescription(index, out);
}

void qcLoadout::AddMissileDescription(const qcMissileLauncher& launcher, unsigned index, KcString& out) const
{
    cMagazineTotals totals;
    bool whole = true;
    if (index < m_launcher_magazines.Count()) {
        // An index outside the fitted array is skipped, but a subsim that is no magazine ends the
        // list, and the warning below then replaces even the totals gathered so far.
        for (int magazine : m_launcher_magazines[index]) {
            if (magazine < 0 || static_cast<unsigned>(magazine) >= m_fitted_subsims.Count()) {
                continue;
            }
            std::unique_ptr<KcSubsim> owned;
            if (!totals.Add(ShipSubsimToRead(static_cast<unsigned>(magazine), owned))) {
                whole = false;
                break;
            }
        }
    }
    if (!whole || totals.IsEmpty()) {
        (cText() << "<LI>" << Text("manifest_no_missiles_warning", 0) << "<BR>\n").AppendTo(out);
        return;
    }
    totals.Describe(out, [&launcher](const KcString& name) { return MakeMissileTag(launcher.ID(), name); });
}

void qcLoadout::UpgradesDescription(unsigned index, KcString& out) const
{
    if (index >= m_system_upgrades.Count() || index >= m_fitted_subsims.Count() || !m_fitted_subsims[index]) {
        return;
    }
    // This is the ID the system's own line is tagged with, so an upgrade's tag starts with its
    // system's tag: 12 for the system, 12_ and the template for the upgrade.
    const unsigned subsim_id = m_fitted_subsims[index]->ID();
    for (const KcString& upgrade : m_system_upgrades[index]) {
        AppendLine(out, "<LI>", MakeUpgradeTag(subsim_id, upgrade), Text(InfoFromINI(upgrade).m_name, 0),
                   m_cargo_space_warning && INIRequiresCargoSpace(upgrade));
    }
}

void qcLoadout::CPUProgramDescription(const qcCPU&, KcString& out) const
{
    // Programs are kept for the loadout as a whole, not per computer, which is why the CPU itself
    // is not asked.
    for (const KcString& program : m_programs) {
        const sCacheInfo info = InfoFromINI(program);
        AppendLine(out, "<LI>", MakeProgramTag(info.m_program_id), Text(info.m_name, 0), false);
    }
}

// The fighters' own templates give everything the page shows of them, so no
// fighter ship is built for it.
void qcLoadout::GenerateTurretFighterDescriptions(KcString& out) const
{
    for (int fighter = 0; fighter < 2; ++fighter) {
        if (!m_turret_fighter_present[fighter]) {
            continue;
        }
        const KcINIFile& ini = m_turret_fighter_templates[fighter];
        // Tags count the fighters from 0 and the text counts from 1: fighter 0 is tagged
        // turret_fighter_0 and shown with a 1.
        const KcString tag = (cText() << "turret_fighter_" << std::int64_t{fighter}).Text();
        (cText() << "<A tarn_key=" << tag << ">" << CargoName(turret_fighter_cargo) << " " << std::int64_t{fighter + 1}
                 << "</A><BR>\n")
            .AppendTo(out);
        std::unique_ptr<KcSubsim> owned;
        const KcSubsim* cannon =
            TemplateSubsimToRead(ini.NumberedString("Subsims", "template", m_turret_fighter_cannon_index, ""), owned);
        // The slot keeps its mount when no cannon was fitted, and as that is no gun the fighter
        // then gets no cannon line.
        if (cannon && cannon->IsKindOf(qiGun::StaticClass())) {
            AppendLine(out, "<LI>", tag + "_gun", Text(cannon->Name(), 0), false);
        }
        cMagazineTotals totals;
        const unsigned count = ini.CountNumber("Subsims", "template");
        bool whole = true;
        // Magazines are appended behind the fighter's own subsims, so the walk starts at
        // m_turret_fighter_num_subsims. One entry that is no magazine suppresses the missile
        // lines; with no magazines at all nothing is written, where a launcher would show a
        // warning.
        for (unsigned i = m_turret_fighter_num_subsims; i < count && whole; ++i) {
            std::unique_ptr<KcSubsim> held;
            whole = totals.Add(TemplateSubsimToRead(ini.NumberedString("Subsims", "template", i, ""), held));
        }
        if (whole) {
            totals.Describe(out, [fighter](const KcString& name) { return MakeFighterMissileTag(fighter, name); });
        }
    }
}

void qcLoadout::GenerateShipUpgradeDescriptions(KcString& out) const
{
    // These are the entries AddShipUpgrade appends. m_description already carries its list mark
    // and line break, so only the anchor is added around it.
    for (const KcString& upgrade : m_loadout_template.StringKeys("Modifiers", "template")) {
        (cText() << "<A tarn_key=" << upgrade << ">" << InfoFromINI(upgrade).m_description << "</A>\n").AppendTo(out);
    }
}

void qcLoadout::GenerateCargoDescription(KcString& out) const
{
    // A cargo type of -1 means that there is nothing to show.
    if (m_cargo != -1) {
        (cText() << CargoName(m_cargo) << "<BR>\n").AppendTo(out);
    }
}

qcLoadout::sCacheInfo qcLoadout::InfoFromINI(const KcString& ini) const
{
    // A template is loaded on the first request only, so its description stays the localised text
    // of that moment. Callers get a copy and do not depend on the entry staying where it is in the
    // cache.
    if (const sCacheInfo* cached = m_info_cache.FindValue(ini)) {
        return *cached;
    }
    const KcINIFile loaded = LoadTemplate(ini);
    sCacheInfo info;
    info.m_name = loaded.String("Properties", "name", KcString());
    info.m_description = (cText() << "<LI>" << Text(info.m_name, 1) << "<BR>\n").Text();
    info.m_class_id = KcRegistry::Instance().IDFromName(loaded.String("Class", "name", KcString()));
    info.m_program_id = loaded.Integer("Properties", "program_id", 0);
    m_info_cache[ini] = info;
    return info;
}

bool qcLoadout::INIRequiresCargoSpace(const KcString& ini)
{
    for (const char* cargo_space_template : cargo_space_templates) {
        if (ini == cargo_space_template) {
            return true;
        }
    }
    return false;
}

KcString qcLoadout::MakeUpgradeTag(unsigned subsim_id, const KcString& upgrade)
{
    return (cText() << std::int64_t{subsim_id} << "_" << RemoveSpaces(upgrade)).Text();
}

KcString qcLoadout::MakeMissileTag(unsigned launcher_id, const KcString& magazine_name)
{
    // The tag is made from the localised text, not from the magazine's name itself, so it changes
    // with the language and wording in use.
    return (cText() << std::int64_t{launcher_id} << "_" << RemoveSpaces(Text(magazine_name, 1))).Text();
}

KcString qcLoadout::MakeProgramTag(int program_id)
{
    return (cText() << "program_" << std::int64_t{program_id}).Text();
}

KcString qcLoadout::MakeFighterMissileTag(int fighter, const KcString& magazine_name)
{
    return (cText() << "turret_fighter_" << std::int64_t{fighter} << "_" << RemoveSpaces(Text(magazine_name, 1)))
        .Text();
}

KcString qcLoadout::RemoveSpaces(const KcString& text)
{
    // Each space becomes an underscore instead of being dropped, so the length stays the same and
    // the loop can overwrite in place: "a b" becomes "a_b".
    KcString spaced = text;
    for (unsigned i = 0; i < spaced.Length(); ++i) {
        if (spaced.GetAt(i) == ' ') {
            spaced.SetAt(i, '_');
        }
    }
    return spaced;
}
