// Fuzzed INI text as a preset loadout, a player ship template and a system
// upgrade (three parts split by lines of "%%") over the sample universe, with
// an inventory holding three of every system, upgrade and round. The first
// bytes pick the ship type, the preset, the share a third party rearms with,
// the turret fighters, the linking mode and whether avatars load. The preset is calculated; a loadout it leaves
// empty is fitted from the ship template itself, with the upgrade on every
// system and the magazines the input assigns to launchers, taking each item
// out of the inventory. The ship and its fighters are built, rearmed,
// stripped, and the loadout emptied: every system, upgrade and fighter must
// be back in the inventory. Rounds and pods are not counted (a third party
// supplies rounds the inventory never held), nor the weapon-linking hardware
// (a strip gives one back per gun link, though building takes none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/resources/ResourceManager.h"
#include "engine/world/ObjectTemplate.h"
#include "engine/world/Sim.h"
#include "engine/world/Subsim.h"
#include "game/core/Cargo.h"
#include "game/core/Ship.h"
#include "game/player/Inventory.h"
#include "game/player/Loadout.h"
#include "support/SimTesting.h"

namespace
{
const char* const upgrade_url = "ini:/upgrades/fuzzed";
constexpr int first_cargo_type = 1000;
constexpr int stock = 3;

// What the target fits when the preset fitted nothing.
class cFuzzLoadout : public qcLoadout
{
public:
    using qcLoadout::m_fitted_subsims;

    // Every entry of the ship's template that makes a subsim and, when it
    // is cargo, is held; any other is left an empty mount.
    void FitTemplate(const KcINIFile& ship, const std::string& assignments)
    {
        const KcINIFile::Values& entries = ship.StringKeys("Subsims", "template");
        for (unsigned i = 0; i < entries.Count() && i < 64; ++i) {
            SetLoadoutSubsim(i, entries[i], KcString());
            const bool fitted = m_fitted_subsims[i] && Take(entries[i]);
            if (!fitted) {
                SetLoadoutSubsim(i, "ini:/subsims/mountpoints/heatsink", KcString());
            } else if (Take(upgrade_url)) {
                m_system_upgrades[i].AddTail(upgrade_url);
            }
            m_property_overrides[i].AddTail({"ammo_count", KcValue(static_cast<int>(i % 5))});
        }
        // Byte pairs: a launcher index and a magazine index.
        const unsigned count = m_fitted_subsims.Count();
        for (std::size_t k = 0; count > 0 && k + 1 < assignments.size() && k < 64; k += 2) {
            const unsigned launcher = static_cast<unsigned char>(assignments[k]) % count;
            m_launcher_magazines[launcher].AddTail(static_cast<unsigned char>(assignments[k + 1]) % (count + 2));
        }
    }

    void CarryFighters(unsigned bits, const KcINIFile& fighter)
    {
        for (unsigned f = 0; f < 2; ++f) {
            const KcString cannon = fighter.NumberedString("Subsims", "template", m_turret_fighter_cannon_index, "");
            if ((bits >> f & 1) == 0 || !Take(cannon)) {
                continue;
            }
            if (!qcInventory::Instance()->Remove(turret_fighter_cargo, 1)) {
                ReturnCannon(cannon);
                continue;
            }
            m_turret_fighter_present[f] = true;
            m_turret_fighter_templates[f] = fighter;
        }
    }

    void SetSalvo(int salvo) { m_salvo_fire = salvo; }
    int TurretFightersPresent() const { return int{m_turret_fighter_present[0]} + int{m_turret_fighter_present[1]}; }
    void Empty() { EmptyShip(); }

private:
    static bool Take(const KcString& item)
    {
        qcInventory& inventory = *qcInventory::Instance();
        const int type = inventory.CargoTypeFromShipSystemTemplate(item);
        return type == -1 || inventory.Remove(type, 1);
    }
    static void ReturnCannon(const KcString& cannon)
    {
        qcInventory& inventory = *qcInventory::Instance();
        const int type = inventory.CargoTypeFromShipSystemTemplate(cannon);
        if (type != -1) {
            inventory.Add(type, 1, false);
        }
    }
};

// Which template files are cargo: systems and upgrades are counted, rounds
// and pods only held; mount points, dock ports and magazines are no cargo.
enum eKind
{
    K_None,
    K_Counted,
    K_Ammunition
};

eKind KindOf(const std::filesystem::path& relative, const std::string& text)
{
    const std::string folder = relative.begin()->string();
    if (folder == "sims") {
        const std::string sub = std::next(relative.begin())->string();
        return sub == "munitions" || sub == "cargo" ? K_Ammunition : (sub == "systems" ? K_Counted : K_None);
    }
    if (folder != "subsims" && folder != "upgrades") {
        return K_None;
    }
    for (const char* no_cargo : {"Magazine", "qcMountPoint", "qcDockPort"}) {
        if (text.find(no_cargo) != std::string::npos) {
            return K_None;
        }
    }
    return K_Counted;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct sCargoTemplate
{
    std::string m_url;
    bool m_counted;
};

struct sSession
{
    sSession()
    {
        std::filesystem::copy(std::filesystem::path(TARN_UNIVERSE_CONTENT) / "resource", m_templates.Folder().Path(),
                              std::filesystem::copy_options::recursive);
        m_templates.Write("upgrades/fuzzed.ini", "[Class]\nname=qiShipSystem\n");
        const std::filesystem::path root = m_templates.Folder().Path();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".ini") {
                continue;
            }
            std::filesystem::path relative = std::filesystem::relative(entry.path(), root);
            const eKind kind = KindOf(relative, ReadFile(entry.path()));
            if (kind != K_None) {
                m_cargo.push_back({"ini:/" + relative.replace_extension().generic_string(), kind == K_Counted});
            }
        }
    }

    // Three of every cargo template; the counted ones by type.
    std::map<int, int> StockInventory() const
    {
        std::map<int, int> counted;
        qcInventory& inventory = *qcInventory::Create();
        int type = first_cargo_type;
        for (const sCargoTemplate& cargo : m_cargo) {
            inventory.AddCargoType(
                *new qcCargo(type, "cargo_name", true, 1, false, 0, true, 1, cargo.m_url.c_str(), "", true));
            inventory.Add(type, stock, false);
            if (cargo.m_counted) {
                counted[type] = stock;
            }
            ++type;
        }
        for (int fixed : {qcLoadout::turret_fighter_cargo, qcLoadout::remote_fighter_cargo}) {
            inventory.AddCargoType(*new qcCargo(fixed, "cargo_name", true, 1, false, 0, true, 1, "", "", false));
            inventory.Add(fixed, 2, false);
            counted[fixed] = 2;
        }
        inventory.AddCargoType(
            *new qcCargo(qcLoadout::weapon_link_cargo, "cargo_name", true, 1, false, 0, true, 1, "", "", false));
        inventory.Add(qcLoadout::weapon_link_cargo, 1, false);
        inventory.AddTug();
        inventory.AddFastAttackShip();
        inventory.AddHeavyCorvette();
        inventory.AddSeaWren();
        return counted;
    }

    KcTemplateFolder m_templates;
    std::vector<sCargoTemplate> m_cargo;
};

void RegisterEveryAmmoType(qcLoadout& loadout)
{
    const qcInventory& inventory = *qcInventory::Instance();
    for (int type = 0; type < inventory.NumberOfCargoTypes(); ++type) {
        if (const qcCargo* cargo = inventory.FindCargoType(type); cargo && !cargo->ShipSystemTemplate().IsEmpty()) {
            loadout.RegisterAmmoType(cargo->ShipSystemTemplate());
        }
    }
}

KcINIFile Template(const KcString& url)
{
    KcINIFile ini;
    bool found = false;
    KLoadObjectTemplate(url, ini, found);
    return ini;
}

// The fighters whose template builds no ship do not come back.
int FlyAndStrip(cFuzzLoadout& loadout, float fraction)
{
    std::unique_ptr<qcShip> ship(loadout.CreatePlayerShip());
    qcLoadout::tShips fighters = loadout.CreateTurretFighters();
    const int lost = loadout.TurretFightersPresent() - static_cast<int>(fighters.Count());
    loadout.RearmFromThirdParty(ship.get(), fraction);
    loadout.StripShip(ship.get());
    // The scripts pass null for a handle that is no ship.
    fighters.AddTail(nullptr);
    loadout.StripTurretFighters(fighters);
    for (qcShip* fighter : fighters) {
        delete fighter;
    }
    return lost;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > 1u << 16) {
        return 0;
    }
    static sSession* session = new sSession();
    const auto ship_type = static_cast<qcLoadout::eShip>(data[0] % qcLoadout::ship_count);
    const auto preset = static_cast<qcLoadout::eLoadout>(1 + data[1] % 4);
    const float fraction = static_cast<float>(data[2]) / 128.0f;
    const std::string input(reinterpret_cast<const char*>(data) + 4, size - 4);
    std::string parts[4];
    std::size_t from = 0;
    for (std::string& part : parts) {
        const std::size_t split = input.find("\n%%\n", from);
        part =
            input.substr(std::min(from, input.size()), split == std::string::npos ? std::string::npos : split - from);
        from = split == std::string::npos ? input.size() : split + 4;
    }
    const KcString ship_url = qcLoadout::m_template_ini[ship_type];
    session->m_templates.Write(std::string(qcLoadout::m_system_priority_ini[preset]).substr(5) + ".ini", parts[0]);
    session->m_templates.Write(std::string(ship_url).substr(5) + ".ini", parts[1]);
    session->m_templates.Write("upgrades/fuzzed.ini", parts[2]);
    KcResourceManager::Instance().PurgeUnreferencedResources();
    KiSim::DestroyCache();
    KiSim::CreateCache();

    // Avatars only now and then: they are other targets' business and slow.
    KiSim::SetAvatarLoading((data[3] & 16) != 0);
    std::map<int, int> counted = session->StockInventory();
    {
        cFuzzLoadout loadout;
        RegisterEveryAmmoType(loadout);
        loadout.SetShip(ship_type);
        loadout.CalculateLoadout(preset);
        loadout.GoodToGo();
        if (loadout.m_fitted_subsims.Count() == 0) {
            loadout.FitTemplate(Template(ship_url), parts[3]);
            loadout.CarryFighters(data[3], Template(ship_url));
        }
        loadout.SetSalvo(data[3] >> 2 & 1);
        counted[qcLoadout::turret_fighter_cargo] -= FlyAndStrip(loadout, fraction);
        if (data[3] & 8) {
            loadout.RemoveTurretFighters();
        }
        loadout.Empty();
        for (const auto& [type, units] : counted) {
            if (qcInventory::Instance()->NumberOfCargoType(type) != units) {
                std::abort();
            }
        }
    }
    qcInventory::Destroy();
    KiSim::SetAvatarLoading(true);
    KiSim::DestroyCache();
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
