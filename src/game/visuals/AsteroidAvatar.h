#pragma once

#include "engine/render/SceneNode.h"

class qcPlanet;

// A node that stands for a body of the planet family without drawing
// anything: each frame it lets its planet sim place that sim's own avatar.
class qcAsteroidAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcAsteroidAvatar);

public:
    // By class name: with a planet of its own, which it deletes, and not
    // added to the planets avatar.
    qcAsteroidAvatar();
    // Keeps the planet, not owned, and joins the planets avatar.
    explicit qcAsteroidAvatar(qcPlanet* planet);
    // Shares the planet, not owned.
    qcAsteroidAvatar(const qcAsteroidAvatar& other);
    ~qcAsteroidAvatar() override;

    qcAsteroidAvatar* Clone() const override { return new qcAsteroidAvatar(*this); }
    void Prepare() override;
    // Nothing of it is drawn.
    void Build(KcSceneGraph&) override {}

    qcPlanet* Planet() const { return m_p_planet; }

private:
    qcPlanet* m_p_planet;
    bool m_owns_planet = false;
};
