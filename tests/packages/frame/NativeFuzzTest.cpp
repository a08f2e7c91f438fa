// Every native of every package library, called with 0 to 12 random cells:
// live and dead handles, 0, strings, sets and plain numbers, in a small
// world with a session. Nothing may crash or leak. A bounded run is part of
// the suite; TARN_NATIVE_FUZZ_SECONDS runs it for that long instead.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "engine/utils/Random.h"
#include "game/core/CoreTesting.h"
#include "game/player/Objectives.h"
#include "game/systems/DockPort.h"
#include "support/PackageTesting.h"

namespace
{
// Natives that write saved games to the disk are left out.
const std::set<std::string> left_out = {"qgame.SaveGame", "qgame.SaveAutosave"};
const char* const packages[] = {"qDirector", "qGame", "qHUD", "qObjectives", "qScore", "qShip", "qSim", "qWindowKit"};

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
        {
            std::unique_ptr<qiSim> gone(MakeTarget());
            m_dead = gone->ID();
        }
        for (const char* text : {"", "T_Fighter", "kestrel", "/movies/prelude", "obj_a", "qsim.Type"}) {
            m_objects.emplace_back(new KcScriptString(KcString(text)));
        }
        m_objects.emplace_back(new KcScriptSet());
        KcRegistry::Instance().FinishInstanceRegistration();
    }
    ~NativeFuzz() { qcObjectives::Destroy(); }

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
    unsigned Cell()
    {
        KcArray<qiSim*> sims = m_world.All<qiSim>();
        switch (m_random.Int(0, 5)) {
        case 0: return 0;
        case 1: return m_dead;
        case 2: return sims.Count() ? sims[m_random.Int(0, static_cast<int>(sims.Count()) - 1)]->ID() : 0;
        case 3: return m_objects[m_random.Int(0, static_cast<int>(m_objects.size()) - 1)]->Handle();
        case 4: return KtQuillValue::FromFloat(m_random.Float(-500, 500)).m_unsigned;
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
    std::vector<KcPackage*> loaded;
    for (const char* name : packages) {
        KcPackage* p_package = KcPackage::Load(KcString(name));
        ASSERT_NE(p_package, nullptr) << name;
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
    for (KcPackage* p_package : loaded) {
        p_package->DecRefNoDelete();
    }
    EXPECT_GT(calls, 0u);
}
}  // namespace
