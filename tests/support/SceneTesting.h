#pragma once

#include "engine/render/GraphicsEngine.h"
#include "engine/render/SceneNode.h"
#include "support/TestClock.h"

#include <string>

// Runs the game clock in frames of a fixed length, so that nodes that age by
// the game frame time see exactly that time pass.
class KcGameFrames
{
public:
    // The game timer restarts at 0; every Tick then adds the frame length.
    explicit KcGameFrames(unsigned frame_milliseconds = 10);
    ~KcGameFrames();
    KcGameFrames(const KcGameFrames&) = delete;
    KcGameFrames& operator=(const KcGameFrames&) = delete;

    // One frame of game time.
    void Tick();

private:
    KcTestClock m_clock;
    unsigned m_frame;
};

// Puts the shared graphics engine into a known state: the window's viewport,
// a camera at the origin looking along +z with the given field of view, clip
// planes 1 to 10,000 without the user plane, no lights, identity transform.
void KResetSceneEngine(float field_of_view = 0.7f);

// Lets the shared engine drop the texture its polygon state holds (in the
// state it was asked for and in the state it sent), by sending the default
// state with one point; the device then sees that point.
void KReleaseEngineTexture();

// One line per node, indented by depth: class, name, render position, local
// position and scale, e.g.
// "KcModelNode hull @11 (0,0,0) s(1,1,1)".
std::string KDumpSceneTree(const KiSceneNode& root);

// The names of a node's children in order, joined by commas.
std::string KSceneChildNames(const KiSceneNode& node);
