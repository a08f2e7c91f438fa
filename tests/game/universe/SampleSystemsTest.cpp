// The sample universe's star systems load whole from its own content (the
// fourth packed by chartpress from its database at build time): every
// location becomes its station, gunstar markers get their gunstars, belts,
// nebulae and Lagrange points their sims, each backdrop gives the system its
// lights and its sky (a starfield, and morrow's nebula), and its script
// package's hooks run.
#include "engine/render/LightNode.h"
#include "engine/render/Model.h"
#include "engine/script/Args.h"
#include "engine/script/ScriptEngine.h"
#include "engine/script/ScriptGlobal.h"
#include "engine/script/ScriptObject.h"
#include "game/core/SaveGame.h"
#include "game/core/Ship.h"
#include "game/frontend/PlayerBaseScreen.h"
#include "game/frontend/ScriptHooks.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Nebula.h"
#include "game/universe/Planet.h"
#include "game/universe/SolarSystem.h"
#include "game/universe/Station.h"
#include "game/visuals/NebulaAvatar.h"
#include "game/visuals/StarfieldAvatar.h"
#include "support/GraphicsTesting.h"
#include "support/SampleSystemsTesting.h"
#include "support/SimTesting.h"

#include <gtest/gtest.h>

namespace
{
class SampleSystemsTest : public cSampleSystemsTest
{
protected:
    static unsigned Spewers(qcSolarSystem& system)
    {
        unsigned count = 0;
        for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
            const auto* station = dynamic_cast<const qcStation*>(it.Current());
            count += station && station->HasSpewer();
        }
        return count;
    }

    // The first node of the class in the scene, depth first.
    template<class T>
    static T* Find(KiSceneNode* node)
    {
        if (auto* found = dynamic_cast<T*>(node)) {
            return found;
        }
        for (KiSceneNode* child = node->FirstChildNode(); child; child = child->NextSiblingNode()) {
            if (T* found = Find<T>(child)) {
                return found;
            }
        }
        return nullptr;
    }
};

TEST_F(SampleSystemsTest, EverySystemLoadsWithItsStationsGunstarsBeltsGatesAndBackdrop)
{
    const struct
    {
        const char* name;
        unsigned stations;
        unsigned gunstars;
        unsigned spewers;
        unsigned belts;
        unsigned nebulae;
        unsigned points;
        KcColour fill;
        bool nebula;
    } systems[] = {{"kestrel", 2, 0, 2, 0, 0, 4, KcColour(96 / 255.0f, 64 / 255.0f, 32 / 255.0f), false},
                   {"lumen", 1, 0, 0, 1, 1, 2, KcColour(32 / 255.0f, 96 / 255.0f, 104 / 255.0f), false},
                   {"morrow", 1, 4, 1, 0, 0, 1, KcColour(80 / 255.0f, 40 / 255.0f, 112 / 255.0f), true},
                   {"hobbs_world", 3, 4, 2, 1, 1, 1, KcColour(40 / 255.0f, 104 / 255.0f, 56 / 255.0f), false}};
    for (const auto& s : systems) {
        qcSolarSystem system;
        ASSERT_TRUE(system.Load(KcString("map:/geog/fellmarch/") + s.name)) << s.name;
        EXPECT_EQ(system.HabitatSet().Count(), s.stations) << s.name;
        EXPECT_EQ(Count<qcStation>(system), s.stations) << s.name;
        EXPECT_EQ(Count<qcShip>(system), s.gunstars) << s.name;
        EXPECT_EQ(Spewers(system), s.spewers) << s.name;
        EXPECT_EQ(Count<qcAsteroidBelt>(system), s.belts) << s.name;
        EXPECT_EQ(Count<qcNebula>(system), s.nebulae) << s.name;
        EXPECT_EQ(Count<qcLagrangePointWaypoint>(system), s.points) << s.name;
        EXPECT_EQ(system.LagrangePointSet().Count(), s.points) << s.name;
        EXPECT_EQ(system.Suns().Count(), 1u) << s.name;

        system.OnBecomeActive();
        ASSERT_NE(system.StarLight(), nullptr) << s.name;
        ASSERT_NE(system.FillLight(), nullptr) << s.name;
        EXPECT_FLOAT_EQ(system.StarLight()->Colour().g, 1.0f) << s.name;
        EXPECT_NEAR(system.FillLight()->Colour().r, s.fill.r, 1e-6f) << s.name;
        EXPECT_NEAR(system.FillLight()->Colour().b, s.fill.b, 1e-6f) << s.name;
        ASSERT_NE(system.SceneRoot(), nullptr) << s.name;
        EXPECT_NE(system.SceneRoot()->FirstChild(), nullptr) << s.name << ": the backdrop";
        // The sky keeps its places before the backdrop's box.
        const qcStarfieldAvatar* stars = Find<qcStarfieldAvatar>(system.SceneRoot());
        ASSERT_NE(stars, nullptr) << s.name;
        EXPECT_EQ(stars->RenderPosition(), 0u) << s.name;
        EXPECT_EQ(stars->BrightStars().Count(), 2000u) << s.name;
        const qcNebulaAvatar* nebula = Find<qcNebulaAvatar>(system.SceneRoot());
        ASSERT_EQ(nebula != nullptr, s.nebula) << s.name;
        if (nebula) {
            EXPECT_EQ(nebula->RenderPosition(), qcNebulaAvatar::nebula_render_position);
            EXPECT_NE(nebula->Model(), nullptr) << nebula->Url().CString();
        }
        system.OnBecomeInactive();
    }
}

// The planets and moons of the sample systems are drawn and solid once their
// system is active; Lumen's giant wears its rings.
TEST_F(SampleSystemsTest, ThePlanetsAndMoonsGetAnAvatarAndACollider)
{
    const struct
    {
        const char* system;
        const char* body;
        unsigned body_type;
        unsigned rings;
    } bodies[] = {{"kestrel", "harrow", 2, 0}, {"kestrel", "harrow_moon", 3, 0}, {"lumen", "glimmer", 4, 2}};
    for (const auto& b : bodies) {
        qcSolarSystem system;
        ASSERT_TRUE(system.Load(KcString("map:/geog/fellmarch/") + b.system)) << b.system;
        system.OnBecomeActive();
        const qcPlanet* planet = nullptr;
        for (KcCompactArrayIterator<KiSim*> it = system.Sims(); !it.IsDone(); it.Next()) {
            const auto* found = dynamic_cast<const qcPlanet*>(it.Current());
            planet = found && found->Name() == b.body ? found : planet;
        }
        ASSERT_NE(planet, nullptr) << b.body;
        EXPECT_EQ(static_cast<unsigned>(planet->BodyType()), b.body_type) << b.body;
        EXPECT_EQ(planet->NumberOfRings(), b.rings) << b.body;
        EXPECT_NE(planet->Avatar(), nullptr) << b.body;
        EXPECT_NE(planet->Collider(), nullptr) << b.body;
        system.OnBecomeInactive();
    }
}

// The sample package's "System" hooks count in script globals what the player
// enters and leaves; the pod script the cargo pods call is in the same package.
class SampleScriptsTest : public SampleSystemsTest
{
protected:
    SampleScriptsTest() { ForgetCounts(); }
    ~SampleScriptsTest() override
    {
        ForgetCounts();
        KcScriptEngine::Instance().HaltAllTasks();
    }

    static void ForgetCounts()
    {
        KcScriptGlobal::Instance().Destroy(entered);
        KcScriptGlobal::Instance().Destroy(left);
    }
    static int Count(const char* name)
    {
        EXPECT_TRUE(KcScriptGlobal::Instance().Exists(name)) << name;
        return KcScriptGlobal::Instance().Access(name).m_int;
    }

    static constexpr const char* entered = "g_systems_entered";
    static constexpr const char* left = "g_systems_left";
};

TEST_F(SampleScriptsTest, EnteringAndLeavingSystemsMovesTheCounts)
{
    qcSolarSystem kestrel;
    ASSERT_TRUE(kestrel.Load("map:/geog/fellmarch/kestrel"));
    EXPECT_FALSE(KcScriptGlobal::Instance().Exists(entered)) << "loading runs no hooks";
    kestrel.OnBecomeActive();
    EXPECT_EQ(Count(entered), 1);
    EXPECT_FALSE(KcScriptGlobal::Instance().Exists(left));
    kestrel.OnBecomeInactive();
    EXPECT_EQ(Count(left), 1);

    qcSolarSystem lumen;
    ASSERT_TRUE(lumen.Load("map:/geog/fellmarch/lumen"));
    lumen.OnBecomeActive();
    EXPECT_EQ(Count(entered), 2);
    EXPECT_EQ(Count(left), 1);
    lumen.OnBecomeInactive();
    EXPECT_EQ(Count(left), 2);
}

// Each hook of the session, the game, flight and the base counts once in
// its own global and in no other.
TEST_F(SampleScriptsTest, EachSessionHookCountsInItsOwnGlobal)
{
    const struct
    {
        const char* section;
        const char* key;
        const char* global;
    } hooks[] = {{"Session", "enter", "g_sessions_entered"},  {"Session", "exit", "g_sessions_left"},
                 {"Game", "enter", "g_games_entered"},        {"Space", "enter", "g_spaces_entered"},
                 {"Space", "final_setup", "g_spaces_set_up"}, {"Space", "exit", "g_spaces_left"},
                 {"Base", "enter", "g_bases_entered"},        {"Base", "exit", "g_bases_left"}};
    for (const auto& hook : hooks) {
        KcScriptGlobal::Instance().Destroy(hook.global);
    }
    for (std::size_t i = 0; i < std::size(hooks); ++i) {
        QRunScriptHooks(hooks[i].section, hooks[i].key);
        for (std::size_t j = 0; j < std::size(hooks); ++j) {
            EXPECT_EQ(KcScriptGlobal::Instance().Exists(hooks[j].global), j <= i) << hooks[i].global;
        }
        EXPECT_EQ(Count(hooks[i].global), 1) << hooks[i].section << " " << hooks[i].key;
    }
    EXPECT_FALSE(KcScriptGlobal::Instance().Exists(entered));
    for (const auto& hook : hooks) {
        KcScriptGlobal::Instance().Destroy(hook.global);
    }
}

// The base's hooks light the base as the player arrives, place the shady
// bar's base button and open its other rooms for the visits after, in the
// globals the base screen and the bar read; a base told of none gets none.
TEST_F(SampleScriptsTest, TheBaseIsLitOnArrivalAndItsRoomsOpenAfterTheFirstVisit)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    qcSPPlayerBaseScreen::m_lights_global = "test_lights";
    qcSPPlayerBaseScreen::m_dioramas_global = "test_rooms";
    QRunScriptHooks("Base", "enter");
    EXPECT_EQ(globals.Type("test_lights"), KcScriptGlobal::global_bool);
    EXPECT_EQ(globals.Access("test_lights").m_unsigned, 1u);
    EXPECT_FALSE(globals.Exists("test_rooms"));
    EXPECT_EQ(globals.Type("GUI_backbutton_left"), KcScriptGlobal::global_int);
    EXPECT_EQ(globals.Access("GUI_backbutton_left").m_int, 0);
    EXPECT_EQ(globals.Access("GUI_backbutton_rise").m_int, 80);
    QRunScriptHooks("Base", "exit");
    EXPECT_EQ(globals.Type("test_rooms"), KcScriptGlobal::global_bool);
    EXPECT_EQ(globals.Access("test_rooms").m_unsigned, 1u);

    qcSPPlayerBaseScreen::m_lights_global = KcString();
    qcSPPlayerBaseScreen::m_dioramas_global = KcString();
    QRunScriptHooks("Base", "enter");
    QRunScriptHooks("Base", "exit");
    EXPECT_FALSE(globals.Exists(""));
    for (const char* name : {"test_lights", "test_rooms", "g_bases_entered", "g_bases_left", "GUI_backbutton_left",
                             "GUI_backbutton_rise"}) {
        globals.Destroy(name);
    }
}

// A count global that holds an object is left, when fixed, or made a count,
// and counting leaves no copy of its object behind.
TEST_F(SampleScriptsTest, ACountGlobalHoldingAnObjectLeavesNoCopy)
{
    KcScriptGlobal& globals = KcScriptGlobal::Instance();
    const KcString name("g_sessions_entered");
    const KcScriptString text("not a count");
    for (const auto access : {KcScriptGlobal::access_fixed, KcScriptGlobal::access_writable}) {
        globals.Destroy(name);
        globals.Create(name, KtQuillValue::FromUnsigned(text.Handle()), KcScriptGlobal::global_string, access);
        const unsigned live = KiScriptObject::LiveCount();
        QRunScriptHooks("Session", "enter");
        const bool fixed = access == KcScriptGlobal::access_fixed;
        EXPECT_EQ(globals.Type(name), fixed ? KcScriptGlobal::global_string : KcScriptGlobal::global_int) << access;
        EXPECT_EQ(KiScriptObject::LiveCount(), fixed ? live : live - 1) << access;
        if (!fixed) {
            EXPECT_EQ(Count(name.CString()), 1);
        }
    }
    globals.Destroy(name);
}

TEST_F(SampleScriptsTest, ThePodScriptIsCalledByItsMixedCaseName)
{
    KcArgs args;
    args.Add(7u);
    EXPECT_TRUE(KcScriptEngine::Instance().CallFunction("qRuskScript.PodTagToggle", args));
}
}  // namespace
