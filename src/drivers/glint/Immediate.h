#pragma once

#include "engine/render/GraphicsEngine.h"

#include <functional>

namespace glint
{

// The Direct3D primitive type of each engine primitive type.
constexpr uint32_t primitive_types[6] = {1, 2, 3, 4, 6, 5};

// How a primitive type is cut into chunks of at most a queue's capacity.
struct ChunkRule
{
    unsigned per_primitive;  // vertices per primitive
    unsigned overlap;  // vertices a later chunk repeats
    unsigned minimum;  // vertices of the smallest drawable chunk
    bool fan;  // later chunks start with the first vertex, then the last drawn
};
ChunkRule RuleOf(KcGraphicsEngine::ePrimitiveType type);

// One chunk: an optional lead vertex (the fan's first) and a run of vertices.
struct Chunk
{
    bool lead;
    unsigned start, count;
    unsigned Vertices() const { return count + (lead ? 1 : 0); }
};
// Calls `emit` per chunk in order until it returns false.
void ForEachChunk(const ChunkRule& rule, unsigned vertices, unsigned capacity,
                  const std::function<bool(const Chunk&)>& emit);
// Primitives a chunk of d vertices draws.
inline unsigned Primitives(const ChunkRule& rule, unsigned d)
{
    return (d - rule.overlap) / rule.per_primitive;
}

}
