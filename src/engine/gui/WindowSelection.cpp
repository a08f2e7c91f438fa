// A window's selection and its font: fonts are shared resources, counted per request.

#include "engine/gui/Window.h"

#include "engine/gui/Font.h"
#include "engine/gui/StaticWindow.h"
#include "engine/resources/Resource.h"
#include "engine/resources/ResourceManager.h"

#include <vector>

// Walks the subtree with its own stack instead of recursion. A parent that is exactly a
// KcStaticWindow takes the same flag, but its other children do not.
void KcWindow::SelectTree(bool selected)
{
    std::vector<KcWindow*> pending{this};
    while (!pending.empty()) {
        KcWindow* window = pending.back();
        pending.pop_back();
        window->m_selected = selected;
        for (KcTree* child = window->FirstChild(); child; child = child->NextSibling()) {
            if (KcWindow* child_window = KcWindow::Cast(child)) {
                pending.push_back(child_window);
            }
        }
    }
    KcWindow* parent = ParentWindow();
    if (parent && parent->ClassID() == KcStaticWindow::StaticClassID()) {
        parent->m_selected = selected;
    }
}

// The returned id carries one reference, which the caller gives back through ReleaseFont. 0 means
// no font, for an empty request or a failed load.
unsigned KcWindow::AcquireFont(const KcString& request)
{
    if (request.IsEmpty()) {
        return 0;
    }
    KiResource* font = KcResourceManager::Instance().Load(request);
    if (!font) {
        return 0;
    }
    font->IncRef();
    return font->ID();
}

void KcWindow::ReleaseFont(unsigned id)
{
    if (!id) {
        return;
    }
    // Looked up by id, so a font that no longer exists is passed over.
    if (KiResource* resource = KObjectCast<KiResource>(id)) {
        resource->Release();
    }
}

// Null when no font is set, or when the id no longer names a KcFont; LineHeight then gives 0.
KcFont* KcWindow::FontResource() const
{
    return m_font ? dynamic_cast<KcFont*>(KcRegistry::Instance().FindInstance(m_font)) : nullptr;
}

int KcWindow::LineHeight() const
{
    const KcFont* font = FontResource();
    return font ? static_cast<int>(font->FontHeight()) : 0;
}

// The new font is acquired before the old one is released, so asking again for the same font never
// drops its last reference in between. A failed load keeps the old font and request.
void KcWindow::SetFont(const KcString& request)
{
    const unsigned font = AcquireFont(request);
    if (!font) {
        return;
    }
    ReleaseFont(m_font);
    m_font = font;
    m_font_request = request;
}
