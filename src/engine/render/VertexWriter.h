#pragma once

#include "engine/render/GraphicsEngine.h"

#include <cstring>
#include <immintrin.h>

// A vertex's nine floats in three stores: the position and red, green to u,
// then v. Quads written float by float spent most of their time storing.
inline void KWriteVertex(KcGraphicsEngine::sVertex& out, __m128 position_red, __m128 green_to_u, float v)
{
    char* bytes = reinterpret_cast<char*>(&out);
    std::memcpy(bytes, &position_red, sizeof(position_red));
    std::memcpy(bytes + sizeof(position_red), &green_to_u, sizeof(green_to_u));
    out.m_state.m_v = v;
}

// The two triangles of a quad from its four corners, each corner's vertex
// given as KWriteVertex takes it, in the order the corner indices name.
inline void KWriteQuad(KcGraphicsEngine::sVertex* out, const __m128 (&position_red)[4], const __m128 (&green_to_u)[4],
                       const float (&v)[4], const int (&order)[6])
{
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        KWriteVertex(out[i], position_red[c], green_to_u[c], v[c]);
    }
}
