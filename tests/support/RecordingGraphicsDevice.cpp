#include "support/RecordingGraphicsDevice.h"

#include "engine/resources/ResourceManager.h"

KM_DEFINE_CLASS(KcRecordingGraphicsDevice, KiGraphicsDevice);
KM_DEFINE_CLASS(KcRecordingTextureImage, KiTextureImage);

// After the class registrar above, which gives the class its id.
static KcResourceManager::Registrar texture_registrar(KcRecordingTextureImage::StaticClassID(), "texture", "bmp");

bool KcRecordingTextureImage::Load(KiFile* file)
{
    return file != nullptr;
}

namespace
{
unsigned TransformSlot(unsigned kind)
{
    return kind == KiGraphicsDevice::T_LocalToWorld ? 0 : (kind == KiGraphicsDevice::T_WorldToCamera ? 1 : 2);
}
}  // namespace

KcRecordingGraphicsDevice* KcRecordingGraphicsDevice::Create(unsigned width, unsigned height)
{
    if (!KiGraphicsDevice::Create(StaticClassName())) {
        return nullptr;
    }
    auto* device = static_cast<KcRecordingGraphicsDevice*>(Instance());
    device->m_width = width;
    device->m_height = height;
    return device;
}

void KcRecordingGraphicsDevice::Record(const std::string& call)
{
    m_calls.push_back(call);
}

void KcRecordingGraphicsDevice::SetTransform(unsigned kind, const E::tMatrix& matrix)
{
    m_transforms[TransformSlot(kind)] = matrix;
    Record("SetTransform " + std::to_string(kind));
}

void KcRecordingGraphicsDevice::SetViewport(const E::sViewport& viewport, bool clear_depth)
{
    m_viewport = viewport;
    Record("SetViewport " + std::to_string(viewport.m_x) + " " + std::to_string(viewport.m_y) + " " +
           std::to_string(viewport.m_width) + " " + std::to_string(viewport.m_height) + " " +
           std::to_string(clear_depth));
}

void KcRecordingGraphicsDevice::SetAddressPixels(bool address_pixels)
{
    Record("SetAddressPixels " + std::to_string(address_pixels));
}

void KcRecordingGraphicsDevice::SetCull(E::eCull cull)
{
    Record("SetCull " + std::to_string(cull));
}

void KcRecordingGraphicsDevice::SetBlend(E::eBlend blend)
{
    m_blend = blend;
    Record("SetBlend " + std::to_string(blend));
}

void KcRecordingGraphicsDevice::SetZTest(E::eZTest test)
{
    Record("SetZTest " + std::to_string(test));
}

void KcRecordingGraphicsDevice::SetZWrite(bool write)
{
    Record("SetZWrite " + std::to_string(write));
}

void KcRecordingGraphicsDevice::SetUseTextureAlpha(bool use)
{
    Record("SetUseTextureAlpha " + std::to_string(use));
}

void KcRecordingGraphicsDevice::SetTextureImage(KiTextureImage* image)
{
    m_texture = image ? image->Name().CString() : "";
    Record("SetTextureImage " + (image ? m_texture : std::string("null")));
}

KiTextureImage* KcRecordingGraphicsDevice::CreateTextureImage(const KcString& name, const KcString& alpha_name,
                                                              E::eTextureType type, E::eTextureQuality quality,
                                                              bool mipmaps)
{
    Record("CreateTextureImage " + std::string(name.CString()) + " \"" + alpha_name.CString() + "\" " +
           std::to_string(type) + " " + std::to_string(quality) + " " + std::to_string(mipmaps));
    return dynamic_cast<KiTextureImage*>(KcResourceManager::Instance().Load(name));
}

void KcRecordingGraphicsDevice::ResetSceneState()
{
    // The plain set-up has no texture bound.
    m_texture.clear();
    Record("ResetSceneState");
}

void KcRecordingGraphicsDevice::DrawImmediate(E::ePrimitiveType type, const KcArray<E::sVertex>& vertices)
{
    sPrimitive primitive{type, {}, m_blend, m_texture};
    for (unsigned i = 0; i < vertices.Count(); ++i) {
        primitive.m_vertices.push_back(vertices[i]);
    }
    m_primitives.push_back(primitive);
    Record("DrawImmediate " + std::to_string(type) + " " + std::to_string(vertices.Count()));
}

const KcRecordingGraphicsDevice::E::tMatrix& KcRecordingGraphicsDevice::Transform(unsigned kind) const
{
    return m_transforms[TransformSlot(kind)];
}

void KcRecordingGraphicsDevice::Forget()
{
    m_calls.clear();
    m_primitives.clear();
}
