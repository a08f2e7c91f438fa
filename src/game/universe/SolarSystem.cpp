/*
 * Builds a star system from a packed file and keeps its lookups in step as sims come and go. Load
 * parses the file into records, BuildRecords turns each into a geography object where it can, and
 * AddSim puts it in the world, the index table and the set for its kind; RemoveSim and
 * ForgetGeography undo this. Records refer to their parents by index, so a parent has to come
 * before its children. The player's ship joining a system makes it the active world, and Tick then
 * drives the regions.
 */
#include "game/universe/SolarSystem.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/app/System.h"
#include "engine/resources/File.h"
#include "engine/resources/LocalisedText.h"
#include "engine/resources/MemoryFile.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/Debug.h"
#include "engine/utils/Random.h"
#include "engine/utils/Statistic.h"
#include "game/core/PlayerSeat.h"
#include "game/core/SavedGeography.h"
#include "game/core/Ship.h"
#include "game/universe/AsteroidBelt.h"
#include "game/universe/Cluster.h"
#include "game/universe/FieldSphere.h"
#include "game/universe/LagrangePoint.h"
#include "game/universe/Nebula.h"
#include "game/universe/PackedSystemFile.h"
#include "game/universe/Planet.h"
#include "game/universe/Region.h"
#include "game/universe/Station.h"
#include "game/universe/Sun.h"
#include "game/visuals/SceneryAvatars.h"

KM_DEFINE_CLASS(qcSolarSystem, KcWorld);
KM_BEGIN_PROPERTIES(qcSolarSystem)
KM_STATIC_PROPERTY(qcSolarSystem::m_far_clip, "far_clip", KtFloat),
    KM_STATIC_PROPERTY(qcSolarSystem::m_preload_stations, "preload_stations", KtBool),
    KM_END_PROPERTIES(qcSolarSystem, KcWorld);

// The constructor derives the world's ranges from it, so it has to be set before a system is made
// to count there.
float qcSolarSystem::m_far_clip = 200000;
bool qcSolarSystem::m_preload_stations = true;
unsigned qcSolarSystem::m_gunstar_array_count = 4;
KcString qcSolarSystem::m_gunstar_template = "ini:/sims/ships/navy/Gunstar";

namespace
{
// Every Lagrange point is made from it: the gate's avatar and nothing else.
const KcString gate_template("ini:/sims/stations/gate");

// The little-endian value of size bytes at bytes.
std::uint64_t LittleEndian(const unsigned char* bytes, unsigned size)
{
    std::uint64_t value = 0;
    // Runs from the last byte to the first: bytes 34 12 (hex) give 0x12, then 0x1234. Testing
    // before the decrement lets the unsigned index end at 0.
    for (unsigned i = size; i-- > 0;) {
        value = value << 8 | bytes[i];
    }
    return value;
}
}  // namespace

KcString qcSolarSystem::sEntity::Name() const
{
    const char* name = reinterpret_cast<const char*>(m_bytes + O_Name);
    // A name that fills its field has no terminator, so the search stops at name_size.
    return KcString(name, static_cast<unsigned>(strnlen(name, name_size)));
}

unsigned short qcSolarSystem::sEntity::Word(unsigned offset) const
{
    return static_cast<unsigned short>(LittleEndian(m_bytes + offset, 2));
}

float qcSolarSystem::sEntity::Float(unsigned offset) const
{
    const auto bits = static_cast<std::uint32_t>(LittleEndian(m_bytes + offset, 4));
    float value;
    // Copying the bits avoids an unaligned or wrongly typed read from the byte buffer. It relies
    // on float being the 4-byte format of the file; Double does the same with 8 bytes.
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

double qcSolarSystem::sEntity::Double(unsigned offset) const
{
    const std::uint64_t bits = LittleEndian(m_bytes + offset, 8);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

qcSolarSystem::sColour qcSolarSystem::sEntity::Colour(unsigned offset) const
{
    const float scale = 1.0f / 255.0f;
    // The file holds three floats on a scale of 0 to 255, so 127.5 becomes 0.5.
    return {Float(offset) * scale, Float(offset + 4) * scale, Float(offset + 8) * scale};
}

namespace
{
// The AI's avoidance range, within which sims are tested for collisions.
constexpr float avoidance_range = 8000.0f;
constexpr double two_pi = 6.283185307179586;

KcNestedStatisticTimer& LoadTimer()
{
    // Made on first use, when the statistics registry can be reached, rather than during static
    // initialisation.
    static KcNestedStatisticTimer timer("World load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}

bool IsPlayerShip(const KiSim* sim)
{
    const qcShip* flown = qiPlayerSeat::FlownShip();
    return flown && flown == sim;
}

// Has to run before the object enters the world, because AddSim files it under the index set here.
// The index is stored as a short, which limits a system to 32768 records.
void Place(qcGeography& geography, const qcSolarSystem::sEntity& entity, unsigned index)
{
    geography.SetName(entity.Name());
    geography.SetGeographyIndex(static_cast<short>(index));
    geography.SetGeographyParentIndex(entity.ParentIndex());
    geography.SetPosition(KiSim::tPosition(entity.Position(0), entity.Position(1), entity.Position(2)));
    KiSim::tQuaternion orientation(entity.Orientation(0), entity.Orientation(1), entity.Orientation(2),
                                   entity.Orientation(3));
    geography.SetOrientation(orientation);
    geography.SetSimFlag(KiSim::sim_non_cullable);
}
}  // namespace

qcSolarSystem* qcSolarSystem::Of(const KiSim& sim)
{
    // Null for a sim that is in no world or in another kind of world.
    return dynamic_cast<qcSolarSystem*>(sim.World());
}

qcSolarSystem::qcSolarSystem()
{
    SetRenderingRange(m_far_clip);
    SetInterestingRange(2 * m_far_clip);
    SetPotentialCollisionRange(avoidance_range);
}

qcSolarSystem::qcSolarSystem(const KcString& name) : qcSolarSystem()
{
    SetName(name);
}

qcSolarSystem::~qcSolarSystem()
{
    DeleteScene();
    DeleteRegions();
    // Load names the system after its path, so the table name worked out here matches the one Load
    // added. A changed name would leave that table behind.
    const KcString table = QGeographyTableName(Name());
    if (!table.IsEmpty()) {
        KcLocalisedText::Instance().Remove(table);
    }
}

bool qcSolarSystem::Load(const KcString& path)
{
    KcNestedTimerScope timing(LoadTimer());
    KiFile* found = KcResourceManager::Instance().FindFile(path);
    if (!found) {
        return false;
    }
    // One read of the whole file rather than one a record.
    std::string bytes(found->Size(), '\0');
    // An empty file counts as read. After a failed read the parser gets a length of 0, so it
    // doesn't see partly filled data.
    const bool whole = bytes.empty() || found->Read(bytes.data(), found->Size());
    delete found;
    KcMemoryFile file;
    file.Open(bytes.data(), KiFile::mode_read, whole ? static_cast<unsigned>(bytes.size()) : 0, false);
    KcArray<qcPackedRecord> records;
    // Up to this point nothing in the system has changed, so a failed load leaves it as it was.
    if (!QReadPackedSystem(file, records)) {
        return false;
    }
    // Turns MakeSimPositionSafe off while the records are placed, so objects keep the positions of
    // the file. An early return added below would have to clear it again.
    m_loading = true;
    // Set before building, because the trace in BuildStation prints the name and the saved
    // geography is asked about this system.
    SetName(path);
    BuildRecords(records);
    const KcString table = QGeographyTableName(path);
    if (!table.IsEmpty()) {
        KcLocalisedText::Instance().Add(table);
    }
    m_loading = false;
    return true;
}

void qcSolarSystem::BuildRecords(const KcArray<qcPackedRecord>& records)
{
    KcArray<qcGeography*> built(records.Count());
    for (unsigned i = 0; i < records.Count(); ++i) {
        KnSystem::ProgressTick();
        // Only earlier records are in the array, so a parent index must lie between 0 and i - 1.
        // The first record has no parent, and a child of a record that made nothing gets null.
        qiSim* parent = i > 0 ? built[static_cast<unsigned>(records[i].m_entity.ParentIndex())] : nullptr;
        qcGeography* geography = BuildRecord(records[i], i, parent);
        // Null is added as well, so that positions in the array go on matching record indices.
        built.Add(geography);
        if (!geography) {
            continue;
        }
        if (i == 0) {
            m_p_system_centre = geography;
            geography->SetSensorVisibility(false);
        }
        // A destroyed station was already added by BuildStation; while it is still in the world,
        // AddSim ignores this second call.
        AddSim(geography);
        ApplySavedFlags(*geography);
    }
}

qcGeography* qcSolarSystem::BuildRecord(const qcPackedRecord& record, unsigned index, qiSim* parent)
{
    using Entity = sEntity;
    const Entity& entity = record.m_entity;
    // Stations go their own way because BuildStation calls Place itself, before the station loads
    // its data.
    if (entity.Type() == Entity::T_Location) {
        return BuildStation(record, index, parent);
    }
    qcGeography* geography = nullptr;
    switch (entity.Type()) {
    case Entity::T_Body: {
        auto* planet = new qcPlanet;
        planet->Load(entity, parent);
        // The answer is asked for after Load, which gives the planet its data.
        if (planet->IsLDSObstacle()) {
            AddLDSObstacle(planet);
        }
        geography = planet;
        break;
    }
    case Entity::T_LagrangePoint: {
        qcLagrangePointWaypoint* point = NewLagrangePoint();
        for (const KcString& destination : record.m_destinations) {
            point->AddDestinationSystem(destination);
        }
        geography = point;
        break;
    }
    case Entity::T_Sun: {
        auto* sun = new qcSun;
        sun->SetClass(static_cast<qcSun::eClass>(entity.Byte(Entity::O_SunClass)));
        sun->SetRadius(entity.Float(Entity::O_SunRadius));
        AddLDSObstacle(sun);
        geography = sun;
        break;
    }
    // The record becomes a bare marker of no size; the ring of gunstars is added once Place has
    // given it a position, orientation and name.
    case Entity::T_Gunstar:
        geography = new qcGeography;
        geography->SetRadius(0);
        break;
    case Entity::T_AsteroidBelt: {
        auto* belt = new qcAsteroidBelt;
        belt->Load(entity, parent);
        geography = belt;
        break;
    }
    case Entity::T_Nebula: {
        auto* nebula = new qcNebula;
        const float radius = entity.Float(Entity::O_NebulaRadius);
        nebula->SetRadius(radius);
        // Every nebula holds the asteroid field on while the player is inside it.
        auto* sphere = new qcFieldSphere;
        sphere->SetRadius(radius);
        sphere->SetContents(true, false);
        // Centred on the nebula with no rotation and the same radius, so the sphere covers the
        // same space.
        nebula->AttachChild(sphere, KiSim::tVector(0, 0, 0), KiSim::tQuaternion(1, 0, 0, 0));
        geography = nebula;
        break;
    }
    // An unknown type makes no object, and BuildRecords goes on with the next record.
    default: return nullptr;
    }
    Place(*geography, entity, index);
    if (entity.Type() == Entity::T_Gunstar) {
        AddGunstarRing(*geography);
    }
    return geography;
}

// A template that makes no station leaves its index without an object.
qcGeography* qcSolarSystem::BuildStation(const qcPackedRecord& record, unsigned index, qiSim* parent)
{
    const sEntity& entity = record.m_entity;
    const unsigned location_type = entity.Byte(sEntity::O_LocationType);
    const KcString scene = qcStation::Scene(location_type);
    KiSim* sim = CreateWithoutAvatar(scene);
    auto* station = dynamic_cast<qcStation*>(sim);
    if (!station) {
        KTrace(1, "Star system %s: location %u (type %u) makes no station from \"%s\"\n",
               static_cast<const char*>(Name()), index, location_type, static_cast<const char*>(scene));
        // Covers both a sim of the wrong class and no sim at all, as deleting null does nothing.
        delete sim;
        return nullptr;
    }
    station->SetScene(location_type);
    Place(*station, entity, index);
    station->SetBrightness(-1);
    station->Load(entity, parent);
    if (qiSavedGeography::Current().IsDestroyed(*this, index)) {
        // The station joins the world first, so that Destroy acts on a sim that has one.
        AddSim(station);
        station->Destroy();
    }
    if (location_type == qcStation::S_LDSObstacle) {
        AddLDSObstacle(station);
    }
    return station;
}

// A point drawn as the gate of the template; a bare one when the template
// makes no point.
qcLagrangePointWaypoint* qcSolarSystem::NewLagrangePoint()
{
    KiSim* sim = CreateWithoutAvatar(gate_template);
    if (auto* point = dynamic_cast<qcLagrangePointWaypoint*>(sim)) {
        return point;
    }
    delete sim;
    return new qcLagrangePointWaypoint;
}

// Stations and gates take their avatars from their prototypes while their
// system is active; the prototype is loaded with its avatar unless stations
// are not preloaded.
KiSim* qcSolarSystem::CreateWithoutAvatar(const KcString& url)
{
    // The switch is global: it is set for the prototype, off for the copy, and then on for
    // whatever is created next, whatever its value was before the call.
    KiSim::SetAvatarLoading(m_preload_stations);
    KiSim::Preload(url);
    KiSim::SetAvatarLoading(false);
    KiSim* sim = KiSim::Create(url);
    KiSim::SetAvatarLoading(true);
    return sim;
}

void qcSolarSystem::AddGunstarRing(const qcGeography& marker)
{
    const double step = two_pi / m_gunstar_array_count;
    // Turns the whole ring by up to a tenth of a step either way. Four gunstars are 90 degrees
    // apart, so the shift is at most 9 degrees.
    double angle = KRandomRange(static_cast<float>(-0.1 * step), static_cast<float>(0.1 * step));
    const bool about_z = KRand() & 1;
    const KiSim::tMatrix marker_rotation(marker.Orientation());
    for (unsigned i = 0; i < m_gunstar_array_count; ++i) {
        KiSim::tQuaternion turn;
        turn.FromAxisAngle(about_z ? KiSim::tVector(0, 0, 1) : KiSim::tVector(0, 1, 0), static_cast<float>(angle));
        KiSim::tVector offset =
            about_z ? KiSim::tVector(0, gunstar_distance, 0) : KiSim::tVector(0, 0, gunstar_distance);
        // The first rotation moves the offset around the ring in the marker's own frame, the
        // second takes it into the world's. Swapped, the ring would not follow the marker's
        // orientation.
        offset *= KiSim::tMatrix(turn);
        offset *= marker_rotation;
        KiSim* gunstar = KiSim::Create(m_gunstar_template);
        if (gunstar) {
            gunstar->SetPosition(marker.Position() + KiSim::tPosition(offset.x, offset.y, offset.z));
            gunstar->SetOrientation(marker.Orientation());
            AddSim(gunstar);
            gunstar->SetName(marker.Name());
            gunstar->SetSimFlag(KiSim::sim_non_cullable);
        }
        // Advances even when no gunstar was created, so the others keep their places in the ring.
        angle += step;
        if (angle > two_pi) {
            angle -= two_pi;
        }
    }
}

void qcSolarSystem::ApplySavedFlags(qcGeography& geography)
{
    const unsigned flags =
        qiSavedGeography::Current().Flags(*this, static_cast<unsigned>(int{geography.GeographyIndex()}));
    if (flags & qiSavedGeography::F_Hidden) {
        geography.RestoreHidden();
    }
    if (flags & qiSavedGeography::F_MapHidden) {
        geography.SetMapVisibility(false);
    }
}

qcGeography* qcSolarSystem::GeographyAtIndex(unsigned index)
{
    qcGeography* indexed = index < m_geography_at_index.Count() ? m_geography_at_index[index] : nullptr;
    // The entry counts only while the object still carries that index, which may have changed
    // since it was filed. Otherwise the search below goes through the world's sims.
    if (indexed && indexed->GeographyIndex() == static_cast<int>(index)) {
        return indexed;
    }
    for (KcCompactArrayIterator<KiSim*> it = Sims(); !it.IsDone(); it.Next()) {
        auto* geography = dynamic_cast<qcGeography*>(it.Current());
        // A negative index turns into a huge unsigned value here and so doesn't match a small one.
        if (geography && static_cast<unsigned>(int{geography->GeographyIndex()}) == index) {
            return geography;
        }
    }
    return nullptr;
}

void qcSolarSystem::AddSim(KiSim* sim)
{
    if (!sim || ContainsSim(sim)) {
        return;
    }
    // The system becomes active before the ship enters it. A cluster that holds the system does
    // the switching itself; otherwise Activate does.
    if (IsPlayerShip(sim)) {
        qcCluster* cluster = qcCluster::Instance();
        if (cluster && cluster->HoldsSystem(*this)) {
            cluster->SetActiveSystem(this);
        } else {
            Activate();
        }
    }
    KcWorld::AddSim(sim);
    if (auto* geography = dynamic_cast<qcGeography*>(sim)) {
        IndexGeography(*geography);
    }
    // The chain files a sim under the first kind that fits, so it lands in one set at most.
    if (dynamic_cast<qcStation*>(sim)) {
        m_habitat_set.Add(sim->ID());
    } else if (dynamic_cast<qcPlanet*>(sim)) {
        m_body_set.Add(sim->ID());
    } else if (dynamic_cast<qcLagrangePointWaypoint*>(sim)) {
        m_lagrange_point_set.Add(sim->ID());
    } else if (auto* sun = dynamic_cast<qcSun*>(sim)) {
        // Replaces the radius read from the record, so the sim and its entry in m_suns agree.
        sun->SetRadius(sun_radius);
        m_suns.Add({sun->Position(), sun_radius, qcSun::PickColour(sun->Class())});
    }
}

void qcSolarSystem::RemoveSim(KiSim* sim)
{
    if (!ContainsSim(sim)) {
        return;
    }
    KcWorld::RemoveSim(sim);
    // Tried on all three sets without asking for the kind, since the ID may be in none of them.
    m_habitat_set.Remove(sim->ID());
    m_body_set.Remove(sim->ID());
    m_lagrange_point_set.Remove(sim->ID());
    if (auto* geography = dynamic_cast<qcGeography*>(sim)) {
        ForgetGeography(*geography);
    }
}

void qcSolarSystem::IndexGeography(qcGeography& geography)
{
    const int index = geography.GeographyIndex();
    // Objects with a negative index are left out of the table.
    if (index < 0) {
        return;
    }
    const auto slot = static_cast<unsigned>(index);
    // Fills the gap with nulls: slot 5 in a table of 3 adds three entries. Records that made no
    // object leave such holes.
    while (m_geography_at_index.Count() <= slot) {
        m_geography_at_index.Add(nullptr);
    }
    // The first object with an index keeps the slot; a later one with the same index does not
    // replace it.
    if (!m_geography_at_index[slot]) {
        m_geography_at_index[slot] = &geography;
    }
}

// Nothing the system keeps may outlive the object.
void qcSolarSystem::ForgetGeography(qcGeography& geography)
{
    // Compares pointers over the whole table rather than trusting the object's index, which may
    // differ from the one it was filed under.
    for (qcGeography*& indexed : m_geography_at_index) {
        if (indexed == &geography) {
            indexed = nullptr;
        }
    }
    unsigned obstacles = 0;
    // Repeats until the count stops falling, for an object listed more than once. Listed twice, it
    // takes two passes to remove and a third to end the loop.
    do {
        obstacles = m_lds_obstacles.Count();
        RemoveLDSObstacle(&geography);
    } while (m_lds_obstacles.Count() < obstacles);
    if (m_p_system_centre == &geography) {
        m_p_system_centre = nullptr;
    }
}

void qcSolarSystem::MakeSimPositionSafe(KiSim& sim)
{
    if (!m_loading) {
        KcWorld::MakeSimPositionSafe(sim);
    }
}

// Outside a cluster the player's ship switches systems itself: the system it
// joins becomes the active one and the one it leaves goes quiet.
void qcSolarSystem::Activate()
{
    KcWorld* previous = ActiveWorld();
    if (previous == this) {
        return;
    }
    // With no previous world, or one that is not a star system, there is nothing to quieten.
    if (auto* system = dynamic_cast<qcSolarSystem*>(previous)) {
        system->OnBecomeInactive();
    }
    BecomeActiveWorld();
}

void qcSolarSystem::BecomeActiveWorld()
{
    // Comes first, so that work done in OnBecomeActive already finds this system as the active
    // world.
    SetAsActiveWorld();
    OnBecomeActive();
    // The tunnel loads no file and has no name: it is no place on the map
    // the player could have been in, and a save would keep an empty record.
    KcSet<KcString>& visited = qiSavedGeography::Current().SystemsVisited();
    if (!Name().IsEmpty() && !visited.Contains(Name())) {
        visited.Add(Name());
    }
}

void qcSolarSystem::EnterNebula(float depth, const KcString& texture, const KcColour& colour)
{
    m_nebula_fog_distance = depth;
    m_nebula_colour = colour;
    // The nebula starts out invisible; SetNebulaOpacity brings it in.
    m_nebula_opacity = 0;
    if (qcCloudAvatar* cloud = qcCloudAvatar::Instance()) {
        cloud->SetNebula(depth, texture, colour);
    }
}

void qcSolarSystem::SetNebulaOpacity(float opacity)
{
    // Clamped to 0 to 1, so 1.3 is stored as 1 and -0.2 as 0.
    m_nebula_opacity = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
}

void qcSolarSystem::AddRegion(qiRegion& region)
{
    // The system takes ownership: a region still listed when the system is destroyed is deleted
    // with it.
    m_regions.Add(&region);
    region.SetWorld(this);
}

void qcSolarSystem::RemoveRegion(qiRegion& region)
{
    const unsigned count = m_regions.Count();
    m_regions.Remove(&region);
    // An unchanged count means the region was not in this system, and its sims and world are left
    // alone. A removed region is not deleted and passes back to the caller.
    if (m_regions.Count() == count) {
        return;
    }
    region.ForceSimsToLeave();
    region.SetWorld(nullptr);
}

void qcSolarSystem::DeleteRegions()
{
    for (qiRegion* region : m_regions) {
        region->ForceSimsToLeave();
        delete region;
    }
    m_regions.Clear(false);
}

void qcSolarSystem::Tick()
{
    KcWorld::Tick();
    static KcStatisticTimer timer("Region updates", KcStatisticRegistry::Instance().UserTimer());
    timer.Start();
    if (m_regions.Count() > 0) {
        // One region is updated a frame, in turn: with three, each comes round every third frame.
        // The remainder also keeps the index in range after regions were removed.
        m_region_index = (m_region_index + 1) % m_regions.Count();
        m_regions[m_region_index]->Tick(DeltaTime());
    }
    if (qiPlayerSeat::FlownShip()) {
        // The player's ship does not wait for that turn: every region checks it each frame while
        // one is flown.
        for (qiRegion* region : m_regions) {
            region->CheckPlayer();
        }
    }
    timer.Stop();
}
