#pragma once

#include "engine/render/GraphicsEngine.h"

#include <cstring>
#include <type_traits>
#include <vector>

// The vertices one piece of drawing added to the engine's open list, kept
// with the inputs they were made from: drawn again from the same inputs, they
// are copied rather than made. Inputs are compared bit for bit, so a key type
// has no padding.
template<class tKey>
class KcKeptVertices
{
    static_assert(std::is_trivially_copyable_v<tKey>);

public:
    // Adds the piece to the open list: the kept vertices when key is the one
    // they were made for, else what make adds, which is kept. True when the
    // kept vertices were copied.
    template<class tMake>
    bool Add(KcGraphicsEngine& engine, const tKey& key, const tMake& make)
    {
        if (m_held && std::memcmp(&key, &m_key, sizeof key) == 0) {
            engine.AddVertices(m_vertices.data(), static_cast<unsigned>(m_vertices.size()));
            return true;
        }
        const unsigned first = engine.OpenVertexCount();
        make();
        const KcGraphicsEngine::sVertex* made = engine.OpenVertices();
        m_vertices.assign(made + first, made + engine.OpenVertexCount());
        m_key = key;
        m_held = true;
        return false;
    }
    bool Empty() const { return m_vertices.empty(); }
    void Forget() { m_held = false; }

private:
    bool m_held = false;
    tKey m_key{};
    std::vector<KcGraphicsEngine::sVertex> m_vertices;
};
