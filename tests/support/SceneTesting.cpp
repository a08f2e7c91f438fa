/*
 * Puts the shared state that scene tests lean on into known values and turns scene trees into
 * comparable text. A KcGameFrames object drives the global game timer from its own test clock
 * while it lives, and stops and resets the timer at both ends of its life. The two engine
 * functions overwrite state that the engine singleton would otherwise carry from one test to the
 * next. The dump functions only read the tree, following first-child and next-sibling links.
 */
#include "support/SceneTesting.h"

#include "engine/utils/NativeTime.h"

#include <sstream>
#include <vector>

KcGameFrames::KcGameFrames(unsigned frame_milliseconds) : m_frame(frame_milliseconds)
{
    // The timer is shared by the whole process, so whatever an earlier user left running is
    // cleared before the equal frames are fed in.
    KnTimeWin32::GameTimerStop();
    KnTimeWin32::GameTimerReset();
    // A history of equal frames, so that the smoothed frame time is exact.
    for (int i = 0; i < 8; ++i) {
        Tick();
    }
    KnTimeWin32::GameTimerStart();
    Tick();  // the tick a started timer skips
}

KcGameFrames::~KcGameFrames()
{
    KnTimeWin32::GameTimerStop();
    KnTimeWin32::GameTimerReset();
}

void KcGameFrames::Tick()
{
    // The clock moves first, so that the timer's tick already finds the new frame elapsed.
    m_clock.Advance(m_frame);
    KnTimeWin32::Tick();
}

void KResetSceneEngine(float field_of_view)
{
    typedef KcGraphicsEngine E;
    E& engine = E::Instance();
    engine.SetViewportToWindow();
    engine.SetPinholeCamera(E::tVector(0, 0, 0), E::tVector(0, 0, 1), E::tVector(0, 1, 0), field_of_view);
    engine.SetClipPlanes(1, 10000);
    engine.ClearLights();
    engine.SetIdentityTransform();
}

void KReleaseEngineTexture()
{
    typedef KcGraphicsEngine E;
    E& engine = E::Instance();
    engine.SetPolygonState(E::sPolygonState());
    engine.Begin(E::PT_Points);
    engine.AddVertex(0, 0, 0);
    engine.End();
}

namespace
{
std::string Vector(const KiSceneNode::tVector& v)
{
    std::ostringstream out;
    out << "(" << v.x << "," << v.y << "," << v.z << ")";
    return out.str();
}

void Dump(const KiSceneNode& node, unsigned depth, std::string& out)
{
    out += std::string(2 * depth, ' ') + node.ClassName() + " " + std::string(node.Name()) + " @" +
           std::to_string(node.RenderPosition()) + " " + Vector(node.Position()) + " s" + Vector(node.Scale()) + "\n";
    // Children in list order, each subtree before the next sibling.
    for (const KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode()) {
        // Each level adds two spaces, so a grandchild of the root is indented by four.
        Dump(*child, depth + 1, out);
    }
}
}  // namespace

std::string KDumpSceneTree(const KiSceneNode& root)
{
    std::string out;
    Dump(root, 0, out);
    return out;
}

std::string KSceneChildNames(const KiSceneNode& node)
{
    std::string names;
    for (const KiSceneNode* child = node.FirstChildNode(); child; child = child->NextSiblingNode()) {
        names += (names.empty() ? "" : ",") + std::string(child->Name());
    }
    return names;
}
