// Every native of every package library and of the game's hook packages,
// called with 0 to 12 random cells: live and dead handles, 0, strings, sets,
// lists and plain numbers, in a small world with a session and the player's
// economy. Nothing may crash or leak. A bounded run is part of the suite; TARN_NATIVE_FUZZ_SECONDS runs it
// for that long instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "FuzzEconomy.h"
#include "engine/net/ServerBrowser.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/utils/Random.h"
#include "engine/world/Group.h"
#include "game/ai/AIPilot.h"
#include "game/core/CargoPod.h"
#include "game/core/CoreTesting.h"
#include "game/frontend/PlayerBaseScreen.h"
#include "game/player/Objectives.h"
#include "game/systems/DockPort.h"
#include "game/universe/Factions.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Planet.h"
#include "game/universe/Region.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "support/PackageTesting.h"
#include "support/TempFolder.h"

namespace
{
// Natives that write saved games to the disk, or start processes, are left
// out.
const std::set<std::string> left_out = {"qgame.SaveGame", "qgame.SaveAutosave", "qmultiplay.ServerAppSpawn"};
const char* const packages[] = {"qDirector", "qGame",  "qHUD",       "qMultiplay", "qObjectives",
                                "qScore",    "qShip",  "qSim",       "qLoadout",   "qEmail",
                                "qTrade",    "qCargo", "qInventory", "qWindowKit"};
// The game's own hook natives, which the sample universe's scripts call.
const char* const hook_packages[] = {"qSystemHooks", "qPowerUpHooks"};
const char* const geography_and_ai_packages[] = {"qAI",      "qMapEntity", "qLagrangePoint", "qHabitat",    "qBody",
                                                 "qFaction", "qDockport",  "qRegion",        "qRemotePilot"};

class NativeFuzz
{
public:
    NativeFuzz() : m_random(4242)
    {
        qcObjectives::Create();
        for (int i = 0; i < 6; ++i) {
            qiSim* sim = i % 2 ? static_cast<qiSim*>(new qcShip()) : MakeTarget(qiSim::eType(i * 5));
            sim->AddSubsim(new qcDockPort());
            m_world.Add(sim, KcGenericVector<double>(i * 40.0, 0, i * 10.0));
        }
        AddGeographyAndAI();
        {
            std::unique_ptr<qiSim> gone(MakeTarget());
            m_dead = gone->ID();
        }
        for (const char* text : {"", "T_Fighter", "kestrel", "/movies/prelude", "obj_a", "qsim.Type"}) {
            m_objects.emplace_back(new KcScriptString(KcString(text)));
        }
        m_objects.emplace_back(new KcScriptSet());
        m_objects.emplace_back(new KcScriptSet(Everyone()));
        for (KiScriptObject* list : m_economy.MakeLists()) {
            m_objects.emplace_back(list);
        }
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    ~NativeFuzz()
    {
        qcStation::SetReactiveCallFunction(KcString());
        qcFactions::Destroy();
        qcObjectives::Destroy();
    }

    void CallOnce(KcPackage& package, unsigned index)
    {
        KcArgs args;
        const unsigned count = m_random.Int(0, 12);
        for (unsigned i = 0; i < count; ++i) {
            args.Add(Cell());
        }
        package.CallNative(index, args, &m_task);
        FreeResult(args.ReturnValue().m_handle);
        KcRegistry::Instance().FinishInstanceRegistration();
    }

private:
    // Map entities, a cargo pod, an AI-flown ship, a group, factions and a
    // star system's region: what the geography and AI packages take.
    void AddGeographyAndAI()
    {
        // Named as two of the strings, so that lookups by name find them.
        qcFactions::Create();
        int allegiance = 0;
        for (const char* name : {"kestrel", "T_Fighter"}) {
            m_others.push_back(qcFactions::Instance()->CreateFaction(KcString(name), ++allegiance)->ID());
        }
        m_world.Add(new qcStation(), KcGenericVector<double>(0, 300, 0));
        m_world.Add(new qcCargoPod(), KcGenericVector<double>(0, 310, 0));
        m_world.Add(new qcPlanet(), KcGenericVector<double>(0, -300, 0))->SetRadius(50);
        m_world.Add(new qcLagrangePointWaypoint(), KcGenericVector<double>(300, 0, 0))->SetInterstellar(true);
        qcShip* flown = m_world.Add(new qcShip(), KcGenericVector<double>(0, 0, 300));
        flown->AttachPilot(new qcAIPilot());
        m_group.AddSim(flown);
        m_others.push_back(m_group.ID());
        auto* region = new qcLDSIRegion(KcGenericVector<double>(0, 0, 0), 200);
        m_system.AddRegion(*region);
        m_others.push_back(region->ID());
    }
    // The ids of every sim and other object the fuzz made, for the natives
    // that search a set.
    KcSet<unsigned> Everyone()
    {
        KcSet<unsigned> ids;
        for (const qiSim* sim : m_world.All<qiSim>()) {
            ids.Add(sim->ID());
        }
        for (unsigned id : m_others) {
            ids.Add(id);
        }
        return ids;
    }
    unsigned Cell()
    {
        KcArray<qiSim*> sims = m_world.All<qiSim>();
        switch (m_random.Int(0, 7)) {
        case 0: return 0;
        case 1: return m_dead;
        case 2: return sims.Count() ? sims[m_random.Int(0, static_cast<int>(sims.Count()) - 1)]->ID() : 0;
        case 3: return m_objects[m_random.Int(0, static_cast<int>(m_objects.size()) - 1)]->Handle();
        case 4: return KtQuillValue::FromFloat(m_random.Float(-500, 500)).m_unsigned;
        case 5: return m_economy.Handle(m_random);
        case 6: return m_others[m_random.Int(0, static_cast<int>(m_others.size()) - 1)];
        default: return static_cast<unsigned>(m_random.Int(-3, 300));
        }
    }
    // A result object the fuzz did not make is the caller's to free.
    void FreeResult(unsigned handle)
    {
        KiScriptObject* p_object = KiScriptObject::Find(handle);
        for (const auto& mine : m_objects) {
            if (mine.get() == p_object) {
                return;
            }
        }
        delete p_object;
    }

    GameSession m_session;
    GameWorld m_world;
    cFuzzEconomy m_economy;
    KcGroup m_group;
    qcSolarSystem m_system;
    std::vector<unsigned> m_others;
    KcRandom m_random;
    KcScriptTask m_task;
    unsigned m_dead = 0;
    std::vector<std::unique_ptr<KiScriptObject>> m_objects;
};

TEST(NativeFuzzTest, EveryNativeTakesAnyCellsWithoutHarm)
{
    const char* seconds_text = std::getenv("TARN_NATIVE_FUZZ_SECONDS");
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::seconds(seconds_text ? std::atoi(seconds_text) : 0);
    // What natives write (the multiplayer options) stays in a folder of the
    // test's own, and the server browser asks loopback alone, briefly.
    KcTempFolder folder;
    folder.Enter();
    KcServerBrowser::m_lan_addresses.SetSize(0);
    KcServerBrowser::m_lan_addresses.Add("127.0.0.1");
    KcServerBrowser::m_internet_hosts.SetSize(0);
    KcServerBrowser::m_reply_window = 0;
    // The base's flags, named as the universe names them, so that lighting
    // the base and opening its rooms write them.
    qcSPPlayerBaseScreen::m_lights_global = "fuzz_base_lights";
    qcSPPlayerBaseScreen::m_dioramas_global = "fuzz_base_dioramas";
    std::vector<KcPackage*> loaded;
    std::vector<const char*> names(std::begin(packages), std::end(packages));
    names.insert(names.end(), std::begin(geography_and_ai_packages), std::end(geography_and_ai_packages));
    names.insert(names.end(), std::begin(hook_packages), std::end(hook_packages));
    for (const char* name : names) {
        KcPackage* p_package = KcPackage::Load(KcString(name));
        ASSERT_NE(p_package, nullptr) << name;
        EXPECT_GT(p_package->NativeCount(), 0u) << name;
        loaded.push_back(p_package);
    }
    unsigned calls = 0;
    for (unsigned round = 0; round < 40 || std::chrono::steady_clock::now() < until; ++round) {
        NativeFuzz fuzz;
        for (KcPackage* p_package : loaded) {
            for (unsigned index = 0; index < p_package->NativeCount(); ++index) {
                KcString native;
                p_package->LookupFunction(index, native);
                if (!left_out.count(std::string(p_package->Name().CString()) + "." + native.CString())) {
                    fuzz.CallOnce(*p_package, index);
                    ++calls;
                }
            }
        }
    }
    KcServerBrowser::Destroy();
    for (KcString* flag : {&qcSPPlayerBaseScreen::m_lights_global, &qcSPPlayerBaseScreen::m_dioramas_global}) {
        EXPECT_TRUE(KcScriptGlobal::Instance().Exists(*flag)) << flag->CString();
        KcScriptGlobal::Instance().Destroy(*flag);
        *flag = KcString();
    }
    for (KcPackage* p_package : loaded) {
        p_package->DecRefNoDelete();
    }
    EXPECT_GT(calls, 0u);
}
}  // namespace
