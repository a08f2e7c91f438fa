/*
 * Creates shaders through the current graphics device and holds the one depth-test switch, on at
 * start, that all shaders share.
 */
#include "engine/render/Shader.h"

#include "engine/render/GraphicsDevice.h"

KM_DEFINE_ABSTRACT_CLASS(KiShader, KcObject);

namespace
{
bool global_z_test = true;
}  // namespace

KiShader* KiShader::Create()
{
    KiGraphicsDevice* device = KiGraphicsDevice::Instance();
    return device ? device->CreateShader() : nullptr;
}

bool KiShader::GlobalZTest()
{
    return global_z_test;
}

void KiShader::SetGlobalZTest(bool test)
{
    global_z_test = test;
}
