// Arbitrary image bytes (ILBM, BMP or anything) through the graphics device's
// texture images under every quality, size and compression setting, alone or
// with an arbitrary alpha image.
#include "GlintFuzzing.h"
#include "engine/render/TextureImage.h"
#include "engine/resources/ResourceManager.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/texture_fuzz-XXXXXX";
        if (!mkdtemp(pattern)) {
            std::abort();
        }
        KcResourceManager::Instance().AddSearchPath((std::string(pattern) + "/").c_str());
        static const std::string made(pattern);
        std::atexit([] { std::filesystem::remove_all(made); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

void WriteFile(const char* name, const uint8_t* data, size_t size)
{
    std::ofstream out(Folder() / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void Set(KiGraphicsDevice* device, const char* name, const KcValue& value)
{
    device->DynamicClass()->SetProperty(name, value);
}

}

// Byte 0: bit 0 high quality, bit 1 colour and alpha, bits 2-4 texture_size,
// bit 5 compression, bit 6 mipmaps; byte 1: texture_quality (mod 3); bytes 2-3:
// the alpha image's length (0: no alpha URL), taken from the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4 || size > (1u << 20)) {
        return 0;
    }
    KiGraphicsDevice* device = FuzzGlintDevice(64, 64);
    Set(device, "texture_size", KcValue(static_cast<int>(data[0] >> 2 & 7)));
    Set(device, "use_compressed_textures", KcValue((data[0] & 0x20) != 0));
    Set(device, "texture_quality", KcValue(static_cast<int>(data[1] % 3)));
    device->OnPropertiesChanged();
    const size_t alpha = std::min<size_t>(static_cast<size_t>(data[2]) << 8 | data[3], size - 4);
    WriteFile("c.iff", data + 4, size - 4 - alpha);
    WriteFile("a.iff", data + size - alpha, alpha);
    KiTextureImage* image = device->CreateTextureImage(
        "texture:/c", alpha ? "texture:/a" : "", static_cast<KcGraphicsEngine::eTextureType>(data[0] >> 1 & 1),
        static_cast<KcGraphicsEngine::eTextureQuality>(data[0] & 1), (data[0] & 0x40) != 0);
    if (!image || image->Width() == 0 || image->Height() == 0) {
        __builtin_trap();
    }
    KcResourceManager::Instance().PurgeUnreferencedResources();
    return 0;
}
