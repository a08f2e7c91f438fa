// The package of habitats (stations): population, allegiance, type and
// influence, name lookup, nearest and random choice, filters, the cargo-pod
// spewer and the station's weapons.
#include <cfloat>

#include "engine/world/World.h"
#include "game/core/CargoPod.h"
#include "game/universe/Factions.h"
#include "game/universe/Station.h"
#include "packages/frame/GeographyFamily.h"
#include "packages/frame/NativeCells.h"
#include "packages/frame/PackageFrame.h"

// Lets scripts find, read and command stations through handles. Finding, choosing and filtering go
// through the shared geography family code, which is given a description of the class and a test
// for the filter. The other station natives turn the first argument into a station, and the
// wrapper used decides what a bad handle yields: no return value from WithStation, 0 from
// ActiveField and false from StationTest. The table at the end ties script names to these
// instantiations.
extern const char q_package_name[] = "qHabitat";

namespace
{
// The highest code accepted, itself included.
constexpr int last_habitat_type = 122;
// Codes within the range that name no habitat type.
constexpr int unused_habitat_types[] = {77, 83};

// A filter test: the wanted type is argument 1. The cast is unchecked and relies on the family's
// class ID admitting nothing but stations.
bool HasType(const KcObject& member, const KcArgs& args)
{
    return static_cast<int>(static_cast<const qcStation&>(member).HabitatType()) == QArgInt(args, 1);
}

// A station without a faction matches no allegiance, not even 0, although the Allegiance native
// reads 0 for it.
bool HasAllegiance(const KcObject& member, const KcArgs& args)
{
    const qcFaction* p_faction = static_cast<const qcStation&>(member).Faction();
    return p_faction && p_faction->Allegiance() == QArgInt(args, 1);
}

// The two families differ only in the test that QFamilyFilter applies.
const sGeographyFamily stations{qcStation::StaticClassID(), FLT_MAX, &HasType};
const sGeographyFamily by_allegiance{qcStation::StaticClassID(), FLT_MAX, &HasAllegiance};

// The family and the operation are both template arguments, so what results is a plain function
// pointer that fits the native table and carries no state.
template<auto native>
constexpr KcPackage::NativeFunction Family = &QFamilyNative<stations, native>;

// A native on the station its first argument names; a bad handle writes
// nothing.
template<void (*operation)(KcArgs& args, qcStation& station)>
void WithStation(KcArgs& args, KcScriptTask&)
{
    if (qcStation* p_station = QArgObject<qcStation>(args, 0)) {
        operation(args, *p_station);
    }
}

// What the station in the active world reads; 0 elsewhere and for a bad
// handle.
template<int (*read)(const qcStation& station)>
void ActiveField(KcArgs& args, KcScriptTask&)
{
    const qcStation* p_station = QArgObject<qcStation>(args, 0);
    // The handle is tested before the world is compared, and read runs only when both hold, so the
    // read functions may take a reference and need no null test of their own.
    const bool active = p_station && p_station->World() == KcWorld::ActiveWorld();
    args.SetReturnValue(KtQuillValue::FromInt(active ? read(*p_station) : 0));
}

int Population(const qcStation& station)
{
    return static_cast<int>(station.Population());
}

// A station with no faction gives 0, the same answer ActiveField gives for a station outside the
// active world.
int Allegiance(const qcStation& station)
{
    const qcFaction* p_faction = station.Faction();
    return p_faction ? p_faction->Allegiance() : 0;
}

int Type(const qcStation& station)
{
    return static_cast<int>(station.HabitatType());
}

// True for a handle that names a station, with no further test.
void IsOrbiting(KcArgs& args, KcScriptTask&)
{
    QReturnBool(args, QArgObject<qcStation>(args, 0) != nullptr);
}

void RadiusOfInfluence(KcArgs& args, qcStation& station)
{
    args.SetReturnValue(KtQuillValue::FromFloat(station.RadiusOfInfluence()));
}

// Codes from 0 to 122 come back as they are, except 77 and 83; anything else becomes 0. So 122
// gives 122, while 83, 123 and -1 give 0, and a result of 0 does not tell a refused code from a
// genuine 0.
void CastIntToHabitatType(KcArgs& args, KcScriptTask&)
{
    const int code = QArgInt(args, 0);
    bool known = code >= 0 && code <= last_habitat_type;
    for (int unused : unused_habitat_types) {
        // The flag can only fall here: a code already out of range stays unknown whatever the list
        // holds.
        known = known && code != unused;
    }
    args.SetReturnValue(KtQuillValue::FromInt(known ? code : 0));
}

// Every station orbits.
void FilterOrbiting(KcArgs& args, KcScriptTask&)
{
    // The set goes back unfiltered, since no station would be left out.
    QReturnSet(args, QArgSet(args, 0));
}

template<bool (qcStation::*test)() const>
void StationTest(KcArgs& args, KcScriptTask&)
{
    const qcStation* p_station = QArgObject<qcStation>(args, 0);
    QReturnBool(args, p_station && (p_station->*test)());
}

void Spew(KcArgs& args, KcScriptTask&)
{
    qcStation* p_station = QArgObject<qcStation>(args, 0);
    qcCargoPod* p_pod = QArgObject<qcCargoPod>(args, 1);
    // Both handles must resolve before the station is asked to spew; otherwise the answer is
    // false. Past that, the answer is the station's own.
    QReturnBool(args, p_station && p_pod && p_station->Spew(p_pod));
}

// Takes no station: the function name is set through a static member, for the class as a whole.
void SetReactiveFunction(KcArgs& args, KcScriptTask&)
{
    qcStation::SetReactiveCallFunction(QArgString(args, 0));
}

// Armed, the weapons are the AI's; disarmed, they are locked down.
void SetArmed(KcArgs& args, qcStation& station)
{
    if (QArgBool(args, 1)) {
        // Null means no particular target; SetArmedWithTarget makes the same call with one.
        station.ConfigureWeaponsForAI(nullptr);
    } else {
        station.LockDownWeapons();
    }
}

void SetArmedWithTarget(KcArgs& args, qcStation& station)
{
    // A second handle that names no qiSim gives null here, which makes this the same call as
    // arming through SetArmed.
    station.ConfigureWeaponsForAI(QArgObject<qiSim>(args, 1));
}

// FilterOnType and FilterOnAllegiance run the same filter on different families. The second is
// spelled out in full because the Family shorthand is bound to the type test.
const qcNativeTable natives{{"Cast", Family<&QFamilyCast>},
                            {"Population", &ActiveField<&Population>},
                            {"Allegiance", &ActiveField<&Allegiance>},
                            {"Type", &ActiveField<&Type>},
                            {"IsOrbiting", &IsOrbiting},
                            {"RadiusOfInfluence", &WithStation<&RadiusOfInfluence>},
                            {"CastIntToHabitatType", &CastIntToHabitatType},
                            {"FindByName", Family<&QFamilyFindByName>},
                            {"Nearest", Family<&QFamilyNearest>},
                            {"Random", Family<&QFamilyRandom>},
                            {"FilterOnType", Family<&QFamilyFilter>},
                            {"FilterOnAllegiance", &QFamilyNative<by_allegiance, &QFamilyFilter>},
                            {"FilterOrbiting", &FilterOrbiting},
                            {"HasSpewer", &StationTest<&qcStation::HasSpewer>},
                            {"HasSpewerSlotFree", &StationTest<&qcStation::IsSpewerSlotFree>},
                            {"Spew", &Spew},
                            {"SetReactiveFunction", &SetReactiveFunction},
                            {"SetArmed", &WithStation<&SetArmed>},
                            {"SetArmedWithTarget", &WithStation<&SetArmedWithTarget>}};
}  // namespace
