#pragma once

#include <array>

#include "engine/render/GraphicsDevice.h"
#include "engine/render/TextureImage.h"
#include "engine/utils/ReferenceTracker.h"

// Textures shared by every node of a class: made by the first node, let go
// by the last, so that no image outlives the nodes that draw it. Without a
// graphics device (a dedicated server) the images stay empty.
template<unsigned N>
class qcSharedTextures
{
public:
    explicit qcSharedTextures(const std::array<const char*, N>& urls) : m_urls(urls) {}

    void Acquire()
    {
        if (m_users++ > 0) {
            return;
        }
        KiGraphicsDevice* device = KiGraphicsDevice::Instance();
        for (unsigned i = 0; device && i < N; ++i) {
            m_images[i] = device->CreateTextureImage(m_urls[i], KcString(), KcGraphicsEngine::TT_Colour,
                                                     KcGraphicsEngine::TQ_High, false);
        }
    }
    void Release()
    {
        if (m_users > 0 && --m_users == 0) {
            for (KcPtr<KiTextureImage>& image : m_images) {
                image = nullptr;
            }
        }
    }
    KiTextureImage* Image(unsigned i) const { return m_images[i].Get(); }
    unsigned Users() const { return m_users; }

private:
    std::array<const char*, N> m_urls;
    std::array<KcPtr<KiTextureImage>, N> m_images;
    unsigned m_users = 0;
};
