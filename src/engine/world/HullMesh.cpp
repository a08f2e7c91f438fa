/*
 * Turns a LightWave file into triangles and derives from them what the collision tests search.
 * Load runs the steps in a fixed order, since each reads the result of the one before: mesh, then
 * spheres and box, then tree. Sphere i belongs to triangle i, and the tree is built over those
 * same indices, so the mesh and the spheres must change together and the tree be rebuilt after
 * them. Searches and drawing only read this data.
 */
#include "engine/world/HullMesh.h"

#include "engine/render/GraphicsDevice.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/File.h"
#include "engine/resources/LWO.h"
#include "engine/resources/ResourceManager.h"
#include "engine/utils/BoundingCylinder.h"
#include "engine/utils/Statistic.h"
#include "engine/world/LWOTriangulator.h"

KM_DEFINE_CLASS(KcHullMesh, KiResource);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar hull_registrar(KcHullMesh::StaticClassID(), "collision_hull", "lwo");

namespace
{
// One array serves all hulls, so a search on a second hull also overwrites the result of the
// first; copy it before nesting searches.
KcSpacePartition::tIndices search_result;

const char* const triangle_texture = "texture:/images/debug/triangle";
// Texture coordinates of a triangle's three corners.
const float corner_uv[3][2] = {{0, 0}, {1, 1}, {0, 1}};
constexpr float normal_length = 3;

// Made on the first load, under the statistic registry's load timer.
KcNestedStatisticTimer& HullLoadTimer()
{
    static KcNestedStatisticTimer timer("Hull load", KcStatisticRegistry::Instance().LoadTimer());
    return timer;
}
}  // namespace

KcHullMesh::KcHullMesh() : m_p_partition(nullptr) {}

// The base is default constructed rather than copied, so not even other's resource part reaches
// the new hull. Assignment is the way to copy the contents.
KcHullMesh::KcHullMesh(const KcHullMesh&) : KiResource(), m_p_partition(nullptr) {}

KcHullMesh::~KcHullMesh()
{
    delete m_p_partition;
}

KcHullMesh& KcHullMesh::operator=(const KcHullMesh& other)
{
    if (this == &other)
        return *this;
    m_mesh = other.m_mesh;
    m_spheres = other.m_spheres;
    m_bounds = other.m_bounds;
    // The tree is rebuilt because each hull deletes its own; a copied pointer would be deleted
    // twice.
    BuildPartition();
    return *this;
}

KcHullMesh* KcHullMesh::Clone() const
{
    return new KcHullMesh(*this);
}

void KcHullMesh::Clear()
{
    m_mesh = KcTriangleMesh();
    m_spheres.Clear(true);
    // BuildSpheres only adds points to the box, so without this reset a second load would keep the
    // extent of the first.
    m_bounds.SetInvalid();
    delete m_p_partition;
    m_p_partition = nullptr;
}

bool KcHullMesh::Load(KiFile* file)
{
    KcNestedTimerScope timing(HullLoadTimer());
    Clear();
    const bool loaded = file && file->IsOpen() && BuildMesh(*file);
    // BuildMesh may fail after it has put the vertices in, so the partial mesh is dropped. The two
    // steps below still run and then work on zero triangles.
    if (!loaded)
        m_mesh = KcTriangleMesh();
    BuildSpheres();
    BuildPartition();
    return loaded;
}

bool KcHullMesh::BuildMesh(KiFile& file)
{
    KcLWO lwo;
    if (!lwo.LoadLWO(file))
        return false;
    KcLWOTriangulator triangulator;
    return triangulator.BuildMesh(lwo, m_mesh);
}

// A sphere per triangle, centred on its centroid and reaching its farthest
// corner.
void KcHullMesh::BuildSpheres()
{
    const unsigned count = m_mesh.TriangleCount();
    m_spheres.Clear(true);
    m_spheres.SetCapacity(count);
    KcGenericVector<float> corners[3];
    for (unsigned i = 0; i < count; ++i) {
        KcBoundingSphere sphere;
        // The centre is set before the corners, since Add grows the radius around it. Corners
        // (0,0,0), (3,0,0) and (0,3,0) have their centroid at (1,1,0); the farthest corner is the
        // root of 5 away, so the radius is about 2.24.
        sphere.SetPosition(m_mesh.Centroid(i));
        m_mesh.GetVertices(i, corners);
        for (const KcGenericVector<float>& corner : corners) {
            sphere.Add(corner);
            m_bounds.AddPoint(corner);
        }
        m_spheres.Add(sphere);
    }
}

void KcHullMesh::BuildPartition()
{
    delete m_p_partition;
    tIndices all(m_spheres.Count());
    for (unsigned i = 0; i < m_spheres.Count(); ++i)
        all.Add(i);
    m_p_partition = KcSpacePartition::Build(all, m_mesh, m_spheres);
}

float KcHullMesh::Radius() const
{
    // The sphere stays at the origin and grows to the farthest corner: a corner at (3,4,0) gives
    // at least 5. Going through triangles rather than vertices leaves out points that no kept
    // triangle uses. Nothing is cached, so each call walks the whole mesh.
    KcBoundingSphere sphere;
    const KcTriangleMesh::tVertices& vertices = m_mesh.Vertices();
    for (unsigned i = 0; i < m_mesh.TriangleCount(); ++i)
        for (unsigned j = 0; j < 3; ++j)
            sphere.Add(m_mesh.IndexedTriangle(i).Vertex(j, vertices));
    return sphere.Radius();
}

const KcHullMesh::tIndices& KcHullMesh::Search(const KcBoundingSphere& sphere) const
{
    search_result.Clear(false);
    // A hull that was never loaded has no tree, and its searches come back empty.
    if (m_p_partition)
        m_p_partition->Search(sphere, m_spheres, search_result);
    return search_result;
}

const KcHullMesh::tIndices& KcHullMesh::Search(const KcBoundingCylinder& cylinder) const
{
    search_result.Clear(false);
    if (m_p_partition)
        m_p_partition->Search(cylinder, m_spheres, search_result);
    return search_result;
}

const KcHullMesh::tPairs& KcHullMesh::Intersection(const KcHullMesh& other, const KcTransform& t) const
{
    return KcSpacePartition::Intersection(m_p_partition, m_spheres, other.m_p_partition, other.m_spheres, t);
}

namespace
{

void DrawTriangles(KcGraphicsEngine& engine, const KcTriangleMesh& mesh)
{
    KcGenericVector<float> corners[3];
    for (unsigned i = 0; i < mesh.TriangleCount(); ++i) {
        mesh.GetVertices(i, corners);
        engine.Begin(KcGraphicsEngine::PT_TriangleList);
        for (unsigned j = 0; j < 3; ++j) {
            engine.SetTexCoord(corner_uv[j][0], corner_uv[j][1]);
            engine.AddVertex(corners[j]);
        }
        engine.End();
    }
}

void DrawNormals(KcGraphicsEngine& engine, const KcTriangleMesh& mesh, const KcArray<KcBoundingSphere>& spheres)
{
    for (unsigned i = 0; i < mesh.TriangleCount(); ++i) {
        // Relies on the spheres being in triangle order, so that the line starts at the centroid
        // of the triangle whose plane is read below.
        const KcGenericVector<float>& centre = spheres[i].Position();
        engine.Begin(KcGraphicsEngine::PT_LineList);
        engine.AddVertex(centre);
        engine.AddVertex(centre + mesh.Planes()[i].normal * normal_length);
        engine.End();
    }
}

}  // namespace

void KcHullMesh::Render(const KcGenericMatrix4x4<float>& transform) const
{
    using E = KcGraphicsEngine;
    if (m_mesh.TriangleCount() == 0)
        return;
    E& engine = E::Instance();
    engine.SetTransform(transform);
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    // Without a device the image is null and the hull is still drawn, only without the texture.
    KiTextureImage* image =
        device ? device->CreateTextureImage(triangle_texture, KcString(), E::TT_Colour, E::TQ_Normal, false) : nullptr;
    // Held while drawing, so that nothing purges it meanwhile.
    const E::sTexture held(image);
    engine.SetTextureImage(image);
    engine.SetColour(1, 1, 1);
    DrawTriangles(engine, m_mesh);
    // Takes the texture off before the lines are drawn, and before held lets go of the image at
    // the end of the function.
    engine.SetTextureImage(nullptr);
    DrawNormals(engine, m_mesh, m_spheres);
}
