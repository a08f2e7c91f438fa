#pragma once

#include "engine/render/Envelope.h"
#include "engine/render/SceneNode.h"
#include "engine/utils/Vector.h"

class KcClipPlaneNode;
class KcLensFlareNode;
class KcSubsim;
class KcWorld;
class KiTextureImage;
class KiSim;
class qcCapsuleEntryBlankAvatar;
class qiSim;

// The wrapper a jumping sim's avatar wears: a clip plane over the avatar it
// had, so that the part of the ship beyond the glowing disc is cut away, and
// the disc itself. A child sim's or a subsim's wrapper holds only the clip
// plane and follows the plane of its sim's own wrapper.
class qcCapsuleEffectNode : public KiSceneNode
{
    KM_DECLARE_CLASS(qcCapsuleEffectNode);

public:
    qcCapsuleEffectNode() = default;
    qcCapsuleEffectNode(const qcCapsuleEffectNode& other) = default;

    qcCapsuleEffectNode* Clone() const override { return new qcCapsuleEffectNode(*this); }
    void Prepare() override;

    // The wrapper of the sim's avatar, for the caller to attach as the sim's
    // avatar; null when the sim has no avatar to wrap.
    static qcCapsuleEffectNode* Attach(qiSim& sim);
    // The wrapper of a child sim's avatar (no subsim) or of a subsim's, tied
    // to the jumping sim; null without a node.
    static qcCapsuleEffectNode* AttachToSubsim(const KiSim& sim, KiSceneNode* node, const KcSubsim* subsim);
    // Gives the sim back the avatar its wrapper holds; nothing when its
    // avatar is no wrapper.
    static void Detach(KiSim& sim);
    // The node the wrapper held, the wrapper destroyed; null, and nothing
    // done, for any other node.
    static KiSceneNode* Unwrap(KiSceneNode* node);
    // The owner (a sim or a subsim) of a wrapped avatar takes the plain one
    // back; it lets go of the wrapper first, which Unwrap then destroys.
    template<class tOwner>
    static void UnwrapAvatar(tOwner& owner)
    {
        auto* wrapper = dynamic_cast<qcCapsuleEffectNode*>(owner.Avatar());
        if (wrapper && wrapper->ClipPlane()) {
            owner.DetachAvatar();
            if (KiSceneNode* plain = Unwrap(wrapper)) {
                owner.AttachAvatar(plain);
            }
        }
    }
    static qcCapsuleEntryBlankAvatar* EntryBlank(KiSceneNode* node);
    static void SetEntryBlankState(KiSceneNode* node, unsigned state);
    static bool IsRunning(KiSceneNode* node);

    KcClipPlaneNode* ClipPlane() const;
    unsigned OwnerSim() const { return m_owner_sim; }
    const KcSubsim* Subsim() const { return m_p_subsim; }

private:
    // Lays the clip plane through the disc: the wrapper's z axis as normal,
    // reversed while the disc sweeps in.
    void UpdatePlane();

    // The id of the jumping sim, 0 on the sim's own wrapper.
    unsigned m_owner_sim = 0;
    const KcSubsim* m_p_subsim = nullptr;
};

// The glowing disc a jumping sim passes through. It moves back over the
// sim as the sim travels one length from where the current state began.
class qcCapsuleEntryBlankAvatar : public KiSceneNode
{
    KM_DECLARE_CLASS(qcCapsuleEntryBlankAvatar);
    KM_DECLARE_PROPERTIES();

public:
    enum eState : unsigned
    {
        S_Entry = 0,
        S_Exit = 1,
        S_Transit = 2
    };

    static constexpr const char* texture_url = "texture:/images/sfx/capsule_jump";
    static constexpr unsigned disc_render_position = 31;
    static KcString m_sound_url;
    static KcString m_sound_tunnel_url;
    static KcString m_feedback_url;

    // A disc of no sim: no flare, and it stays at the start of its sweep.
    qcCapsuleEntryBlankAvatar();
    explicit qcCapsuleEntryBlankAvatar(qiSim& sim);
    // The copy has neither flare nor sim.
    qcCapsuleEntryBlankAvatar(const qcCapsuleEntryBlankAvatar& other);
    ~qcCapsuleEntryBlankAvatar() override;

    qcCapsuleEntryBlankAvatar* Clone() const override { return new qcCapsuleEntryBlankAvatar(*this); }
    void Prepare() override;
    void Build(KcSceneGraph& graph) override;
    void Render(KcGraphicsEngine& engine) override;

    // Takes the state's one-time action once its moment has come.
    void Update();
    void SetState(unsigned state);
    void SetBrightness(const KcEnvelope& brightness) { m_brightness = brightness; }

    unsigned State() const { return m_state; }
    bool IsDone() const { return m_done; }
    // The squared distance travelled since the state began over the squared
    // length: 0 at its start, 1 one length on; 0 without sim or length.
    float Ratio();
    const KcLensFlareNode* Flare() const { return m_p_flare; }
    const KcEnvelope& Brightness() const { return m_brightness; }
    float Width() const { return m_width; }
    float Height() const { return m_height; }
    float Length() const { return m_length; }

    static KiTextureImage* Texture();
    static const KiSceneNode* EntrySound();
    static const KiSceneNode* TunnelSound();

private:
    KiSim* Sim() const;
    bool IsPlayers() const;
    qcCapsuleEffectNode* Wrapper() const;
    void EnableClip(bool enable) const;
    void MakeFlare();
    void DrawFlareSprite(KcGraphicsEngine& engine, float half) const;

    unsigned m_state = S_Entry;
    // By id: a disc never reaches a sim that has gone.
    unsigned m_sim = 0;
    // Only compared, never followed.
    const KcWorld* m_p_world = nullptr;
    KcGenericVector<double> m_jump_point{0, 0, 0};
    KcEnvelope m_brightness;
    bool m_done = false;
    KcLensFlareNode* m_p_flare = nullptr;
    float m_width = 0;
    float m_height = 0;
    float m_length = 0;
};
