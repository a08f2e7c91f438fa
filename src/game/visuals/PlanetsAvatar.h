#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/Array.h"
#include "game/core/Singleton.h"

// The one node through which planets, moons, suns and asteroid nodes are
// drawn, nearest last, with clip distances suited to interplanetary scales
// and lit by the star system's star alone.
class qcPlanetsAvatar : public KiSceneNode, public qcSingleton<qcPlanetsAvatar>
{
    KM_DECLARE_CLASS(qcPlanetsAvatar);

public:
    using qcSingleton::Create;

    static constexpr float near_clip = 50.0f;
    static constexpr float far_clip = 149598076928.0f;

    qcPlanetsAvatar();
    // The copy holds no planets.
    qcPlanetsAvatar(const qcPlanetsAvatar& other);
    qcPlanetsAvatar* Clone() const override { return new qcPlanetsAvatar(*this); }

    // The planets keep to their sims' trees.
    void AddChild(KcTree*) override {}
    void RemoveChild(KcTree*) override {}

    virtual void AddPlanet(KiSceneNode* node);
    // The first occurrence in each list; an unknown node changes nothing.
    virtual void RemovePlanet(KiSceneNode* node);

    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // Nearest first after Prepare.
    const KcArray<KiSceneNode*>& VisiblePlanets() const { return m_visible; }
    const KcArray<KiSceneNode*>& HiddenPlanets() const { return m_hidden; }
    const KcArray<float>& Depths() const { return m_depths; }

    // True only while the planets avatar prepares or renders: planet and sun
    // nodes queue themselves only then.
    static bool IsDrawingPlanets() { return m_drawing; }

private:
    void SetClipPlanes(KcGraphicsEngine& engine);
    void UpdateVisibility();
    void SortByDepth(KcGraphicsEngine& engine);

    static inline bool m_drawing = false;

    KcArray<KiSceneNode*> m_visible;
    KcArray<KiSceneNode*> m_hidden;
    KcArray<float> m_depths;
};

template<>
qcPlanetsAvatar* qcSingleton<qcPlanetsAvatar>::m_p_instance;
