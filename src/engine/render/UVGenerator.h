#pragma once

#include "engine/resources/LWO.h"
#include "engine/utils/Array.h"
#include "engine/utils/Polygon.h"
#include "engine/utils/Rect.h"
#include "engine/utils/Vector.h"

#include <cstdint>

// Texture coordinates for a polygon's points from a LightWave projection about
// one axis. With several axis flags the first of X, Y, Z counts; with none
// every point maps to (0, 0).
class KcUVGenerator
{
public:
    typedef KcGenericVector<float> tVector;
    typedef KcPoint<float> tUV;

    // Degrees; the mapped angular range runs from start to end.
    struct sCylinderInfo
    {
        std::int32_t m_start_angle = 0;
        std::int32_t m_end_angle = 0;
    };

    static void PlanarMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon, KcLWO::eTextureFlag axis,
                              const tVector& size, const tVector& centre);
    // info may be null.
    static void CylindericalMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon,
                                    const sCylinderInfo* info, float wrap, KcLWO::eTextureFlag axis,
                                    const tVector& size, const tVector& centre);
    static void SphericalMapping(const tVector& point, KcLWO::eTextureFlag axis, const tVector& size,
                                 const tVector& centre, float width_wrap, float height_wrap, tUV& out);
    static void SphericalMapping(KcArray<tUV>& out, const KcGenericPolygon<float>& polygon, float width_wrap,
                                 float height_wrap, KcLWO::eTextureFlag axis, const tVector& size,
                                 const tVector& centre);
};
