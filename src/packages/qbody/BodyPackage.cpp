// The package of bodies (planets and moons): type, the habitats and bodies
// that orbit one, name lookup, nearest and random choice, and the type
// filter.
#include <cfloat>

#include "engine/world/World.h"
#include "game/universe/Planet.h"
#include "packages/frame/GeographyFamily.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

extern const char q_package_name[] = "qBody";

namespace
{
bool HasType(const KcObject& member, const KcArgs& args)
{
    return static_cast<int>(static_cast<const qcPlanet&>(member).BodyType()) == QArgInt(args, 1);
}

const sGeographyFamily bodies{qcPlanet::StaticClassID(), FLT_MAX, &HasType};

template<auto native>
constexpr KcPackage::NativeFunction Family = &QFamilyNative<bodies, native>;

// The body of the first argument when it is in the active world.
const qcPlanet* ActiveBody(const KcArgs& args)
{
    const qcPlanet* p_body = QArgObject<qcPlanet>(args, 0);
    return p_body && p_body->World() == KcWorld::ActiveWorld() ? p_body : nullptr;
}

void Type(KcArgs& args, KcScriptTask&)
{
    const qcPlanet* p_body = ActiveBody(args);
    args.SetReturnValue(KtQuillValue::FromInt(p_body ? static_cast<int>(p_body->BodyType()) : 0));
}

template<KcSet<unsigned> (qcPlanet::*orbiting)() const>
void Orbiting(KcArgs& args, KcScriptTask&)
{
    const qcPlanet* p_body = ActiveBody(args);
    QReturnSet(args, p_body ? (p_body->*orbiting)() : KcSet<unsigned>());
}

const qcNativeTable natives{{"Cast", Family<&QFamilyCast>},
                            {"Type", &Type},
                            {"HabitatsAroundBody", &Orbiting<&qcPlanet::OrbitingStations>},
                            {"OrbitingBodies", &Orbiting<&qcPlanet::OrbitingPlanets>},
                            {"FindByName", Family<&QFamilyFindByName>},
                            {"Nearest", Family<&QFamilyNearest>},
                            {"Random", Family<&QFamilyRandom>},
                            {"FilterOnType", Family<&QFamilyFilter>}};
}  // namespace
