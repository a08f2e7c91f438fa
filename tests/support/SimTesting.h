#pragma once

#include <string>

#include "engine/render/SceneNode.h"
#include "engine/utils/String.h"
#include "engine/world/Sim.h"
#include "support/TempFolder.h"

// A concrete sim for tests, registered as "KcTestSim" with base "KiSim". It
// counts the calls of the virtual operations that the engine makes on it and
// exposes the protected state. Its template properties "weakly_parented" and
// "fail_load" make it weakly parented or make its Load fail.
class KcTestSim : public KiSim
{
    KM_DECLARE_CLASS(KcTestSim);
    KM_DECLARE_PROPERTIES()

    struct sCalls
    {
        unsigned m_think = 0;
        unsigned m_simulate = 0;
        unsigned m_destroy = 0;
        unsigned m_load = 0;
        unsigned m_update_avatar = 0;
        unsigned m_moving_out_of_range = 0;
        unsigned m_out_of_range = 0;
        unsigned m_moving_into_range = 0;
        unsigned m_become_collidee = 0;
        unsigned m_potential_collision = 0;
        unsigned m_collision = 0;
        unsigned m_network_collision = 0;
        unsigned m_process_contact = 0;
        unsigned m_become_interesting = 0;
        unsigned m_become_uninteresting = 0;
        unsigned m_attach_subsim = 0;
        unsigned m_detach_subsim = 0;
        unsigned m_attach_child = 0;
        unsigned m_detach_child = 0;
        unsigned m_attach_to_parent = 0;
        unsigned m_detach_from_parent = 0;
    };

    KcTestSim();
    KcTestSim(const KcTestSim& other);
    KcTestSim& operator=(const KcTestSim& other) = default;
    ~KcTestSim() override;
    KcObject* Clone() const override;

    void Destroy() override;
    bool Load(const KcINIFile& ini) override;
    void Think(float dt) override;
    void Simulate(float dt) override;
    void UpdateAvatar() override;
    void OnMovingOutOfRange() override;
    void OnOutOfRange() override;
    void OnMovingIntoRange() override;
    bool IsWeaklyParented() const override { return m_weakly_parented; }
    void OnBecomeCollidee() override;
    void OnPotentialCollision(const KiSim& other, const tVector& offset) override;
    bool ProcessContact(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnCollision(KiSim& other, const tPosition& point, const tVector& normal) override;
    void OnNetworkCollision(KiSim& other, const tPosition& point, const tVector& normal) override;

    // Live KcTestSim objects.
    static int s_alive;

    sCalls m_calls;
    bool m_weakly_parented = false;
    bool m_fail_load = false;
    // The last sims seen by the notifications that name one.
    const KiSim* m_p_last_other = nullptr;
    KiSim* m_p_last_parent = nullptr;
    KiSim* m_p_last_child = nullptr;

    using KiSim::Integrate;
    using KiSim::IsCompletePacketNeeded;
    using KiSim::m_angular_momentum;
    using KiSim::m_flags;
    using KiSim::m_force;
    using KiSim::m_inverse_moment_of_inertia;
    using KiSim::m_momentum;
    using KiSim::m_setup_scene_name;
    using KiSim::m_torque;
    using KiSim::m_update_packet_count;
    using KiSim::m_world_inverse_moment_of_inertia;
    using KiSim::SetChildOrientation;
    using KiSim::UpdatePacketCount;

    void OnBecomeInteresting() override;
    void OnBecomeUninteresting() override;
    void OnAttachSubsim(KcSubsim& subsim) override;
    void OnDetachSubsim(KcSubsim& subsim) override;
    void OnAttachChild(KiSim* child) override;
    void OnDetachChild(KiSim* child) override;
    void OnAttachToParent(KiSim* parent) override;
    void OnDetachFromParent(KiSim* parent) override;
};

// A scene node for avatars, registered as "KcTestAvatar" so that avatar
// templates can name it, counting its live objects and its OnHide calls.
class KcTestAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(KcTestAvatar);

    KcTestAvatar();
    KcTestAvatar(const KcTestAvatar& other);
    ~KcTestAvatar() override;
    KcTestAvatar* Clone() const override;
    void OnHide() override;

    static int s_alive;
    unsigned m_hides = 0;
};

// A temporary folder of object templates and other resources, entered as the
// working directory and searched by the resource manager for as long as the
// object lives. Write("sims/ship.ini", text) makes "ini:/sims/ship" loadable;
// line ends in the text become CR LF.
class KcTemplateFolder
{
public:
    KcTemplateFolder();
    ~KcTemplateFolder();
    KcTemplateFolder(const KcTemplateFolder&) = delete;
    KcTemplateFolder& operator=(const KcTemplateFolder&) = delete;

    void Write(const std::string& relative, const std::string& text) const;
    // Writes "<name>.ini" and answers its URL "ini:/<name>".
    KcString WriteTemplate(const std::string& name, const std::string& text) const;
    // "[Class]" naming the class, to begin a template's text.
    static std::string ClassSection(const std::string& class_name);
    const KcTempFolder& Folder() const { return m_folder; }

private:
    KcTempFolder m_folder;
};
