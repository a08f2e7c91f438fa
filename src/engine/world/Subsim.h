#pragma once

#include "engine/utils/Map.h"
#include "engine/utils/Object.h"
#include "engine/utils/Quaternion.h"
#include "engine/utils/String.h"
#include "engine/utils/Vector.h"

class KcArchive;
class KcINIFile;
class KiSceneNode;
class KiSim;

// Module 0xC: subsim creation.
enum eSubsimError : unsigned
{
    error_subsim_template_not_found = 0xC0065,
    error_subsim_class_invalid = 0xC0066,
    error_subsim_not_created = 0xC0067,
    error_subsim_load_failed = 0xC0068
};

// A part of a sim without a body of its own (engines, weapons, mount
// points): a pose in its sim's frame and an optional avatar. Made from
// object templates like sims, optionally through a prototype cache.
class KcSubsim : public KcObject
{
    KM_DECLARE_CLASS(KcSubsim);

public:
    using tVector = KcGenericVector<float>;
    using tPosition = KcGenericVector<double>;
    using tQuaternion = KcGenericUnitQuaternion<float>;

    // The sim is not stored: a subsim receives its sim from SetSim.
    explicit KcSubsim(KiSim* sim = nullptr);
    // The copy has no sim; it has a clone of the avatar while avatars load.
    KcSubsim(const KcSubsim& other);
    // The pose and template; the target keeps its id, sim and avatar.
    KcSubsim& operator=(const KcSubsim& other);
    ~KcSubsim() override;

    void Serialise(KcArchive& archive) override;
    KcObject* Clone() const override;
    void OnMessage(KcPtr<KmBase> message) override;

    // Derived classes call this first and then read their own sections.
    virtual bool Load(const KcINIFile& ini);
    // The subsim's axes drawn at its place on its sim's avatar.
    virtual void DebugRender();

    static void CreateCache();
    static void DestroyCache();
    static bool IsCaching() { return m_p_prototypes != nullptr; }
    // Owned by the caller; null when the template cannot be made.
    static KcSubsim* Create(const KcString& url);
    // Null without a cache.
    static const KcSubsim* Prototype(const KcString& url);
    static const KcSubsim* Preload(const KcString& url);

    KiSim* Sim() const { return m_p_sim; }
    void SetSim(KiSim* sim);

    KiSceneNode* Avatar() const { return m_p_avatar; }
    void AttachAvatar(KiSceneNode* node);
    // Leaves the node alive, marked for deletion with its scene-graph parent.
    void DetachAvatar();

    const tVector& Position() const { return m_position; }
    void SetPosition(const tVector& position);
    const tQuaternion& Orientation() const { return m_orientation; }
    void SetOrientation(const tQuaternion& orientation);

    tPosition WorldPosition() const;
    tQuaternion WorldOrientation() const;

    const KcString& TemplateName() const { return m_template_name; }

protected:
    virtual void OnAttach(KiSim* sim);
    virtual void OnDetach(KiSim* sim);

private:
    static KcSubsim* DoCreate(const KcString& url);
    static KcSubsim* Instantiate(const KcINIFile& ini);
    void LoadAvatar(const KcINIFile& ini);
    void PlaceAvatar();

    static KcMap<KcString, const KcSubsim*>* m_p_prototypes;

    KiSim* m_p_sim;
    KiSceneNode* m_p_avatar;
    bool m_avatar_not_loaded;
    tVector m_position;
    tQuaternion m_orientation;
    KcString m_template_name;
};
