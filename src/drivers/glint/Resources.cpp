// The device's surfaces, shaders and texture images.
#include "drivers/glint/GraphicsDeviceD3D.h"
#include "drivers/glint/Settings.h"
#include "drivers/glint/ShaderD3D.h"
#include "drivers/glint/SurfaceD3D.h"
#include "drivers/glint/TextureImageD3D.h"
#include "engine/resources/ResourceManager.h"

KiSurface* kcGraphicsDeviceD3D::CreateSurface()
{
    return new kcSurfaceD3D;
}

KiShader* kcGraphicsDeviceD3D::CreateShader()
{
    return new kcShaderD3D;
}

// The resource manager caches by request: only the first request of a name
// loads with its parameters.
KiTextureImage* kcGraphicsDeviceD3D::CreateTextureImage(const KcString& name, const KcString& alpha_name,
                                                        E::eTextureType type, E::eTextureQuality quality, bool mipmaps)
{
    kcTextureImageD3D::LoadParameters() = {name, alpha_name, type, quality, glint::use_mipmaps && mipmaps};
    return KObjectCast<KiTextureImage>(KcResourceManager::Instance().Load(name));
}

unsigned kcGraphicsDeviceD3D::RenderSurfaces(KiSurface** surfaces, unsigned count)
{
    unsigned triangles = 0;
    for (unsigned i = 0; m_device && surfaces && i < count; ++i) {
        if (kcSurfaceD3D* surface = KObjectCast<kcSurfaceD3D>(surfaces[i])) {
            triangles += surface->Render();
        }
    }
    return triangles;
}
