/*
 * Loads a font for developer displays, gives its reference back and draws text with it.
 */
#include "game/core/DebugFont.h"

#include "engine/gui/Font.h"
#include "engine/render/GraphicsEngine.h"
#include "engine/resources/File.h"
#include "engine/resources/ResourceManager.h"

KcFont* QLoadDebugFont(const char* url)
{
    KcResourceManager& resources = KcResourceManager::Instance();
    KiFile* file = resources.FindFile(url);
    if (!file)
        return nullptr;
    // The file was opened only to prove that it exists; the resource manager loads it by its URL.
    delete file;
    KiResource* resource = resources.Load(url);
    if (!resource || !resource->IsKindOf(KcFont::StaticClass()))
        return nullptr;
    // This reference belongs to the caller, who returns it through QReleaseDebugFont.
    resource->IncRef();
    return static_cast<KcFont*>(resource);
}

void QReleaseDebugFont(KcFont* font)
{
    if (font)
        font->Release();
}

void QDrawDebugText(KcFont* font, float x, float y, const KcString& text)
{
    KcGraphicsEngine::Instance().DrawText(KcPoint<float>(x, y), text, font, KcGraphicsEngine::AL_Left);
}
