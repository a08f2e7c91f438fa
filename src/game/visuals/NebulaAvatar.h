#pragma once

#include "engine/render/SceneNode.h"
#include "engine/utils/ReferenceTracker.h"
#include "engine/utils/String.h"

class KcModel;

// A nebula in a star system's backdrop: a model drawn translucent, self-lit
// and without depth testing, so that it glows over what lies behind it.
class qcNebulaAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcNebulaAvatar);
    KM_DECLARE_PROPERTIES();

public:
    static constexpr unsigned nebula_render_position = 2;
    static constexpr float nebula_alpha = 0.99f;

    qcNebulaAvatar();
    // The copy shares the model.
    qcNebulaAvatar(const qcNebulaAvatar& other);
    ~qcNebulaAvatar() override;

    qcNebulaAvatar* Clone() const override { return new qcNebulaAvatar(*this); }
    void OnPropertiesChanged() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    const KcString& Url() const { return m_url; }
    KcModel* Model() const { return m_model.Get(); }

private:
    KcString m_url;
    KcPtr<KcModel> m_model;
};
