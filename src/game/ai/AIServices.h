#pragma once

#include "engine/utils/Matrix.h"
#include "engine/utils/Vector.h"
#include "game/ai/AITarget.h"

class KcObject;
class qcAIPilot;
class qiSim;

// The AI's service point: the geometry of the sim being steered this tick,
// the radii round sims, the default target descriptions, and orders to
// ships or whole groups.
class qcAIServices
{
public:
    using tOrderFunction = void (*)(qcAIPilot* pilot, qcAITarget::cData* data);

    // Radii that stand for the target's inner or outer marker until the
    // description is installed.
    static constexpr float m_inner_radius_indicator = -1;
    static constexpr float m_outer_radius_indicator = -2;

    static qcAIServices* Instance();
    qcAIServices(const qcAIServices&) = delete;
    qcAIServices& operator=(const qcAIServices&) = delete;

    // ---- Per-tick geometry ----
    void Reset();
    void SetSim(const qiSim* sim);
    void SetTarget(const qiSim* target);
    const qiSim* Target() const { return m_p_target; }
    // Target position minus sim position, world axes.
    const KcGenericVector<float>& TargetVector() const { return m_target_vector; }
    // World to the sim's axes.
    const KcGenericMatrix3x3<float>& SimTranspose() const { return m_sim_transpose; }

    static float InnerMarkerIdentifier() { return m_inner_radius_indicator; }
    static float OuterMarkerIdentifier() { return m_outer_radius_indicator; }

    // ---- Marker radii ----
    // How close the sim comes to the target when approaching it.
    static float InnerMarkerRadius(const qiSim* sim, const qiSim* target);
    static float OuterMarkerRadius(const qiSim* sim, const qiSim* target);
    static float FarOuterMarkerRadius(const qiSim* sim, const qiSim* target);
    // Sims that are not ships, and ships without a pilot.
    static bool IsImmobile(const qiSim& sim);
    // Moves the radius out of the room of any immobile sim near the point it
    // gives on the line from the target to the sim.
    static void CorrectForRadius(const qiSim& sim, const qiSim& target, float& radius);

    // ---- Default descriptions ----
    // Reaching the target, facing along the way, anywhere within the radius.
    static qcAITarget::cData DefaultApproach(const KcObject* ship, const KcObject* target);
    // As approaching; the caller adds the formation offset.
    static qcAITarget::cData DefaultFormate(const KcObject* ship, const KcObject* leader);
    // Heading for a sphere so large about the threat that its nearest point
    // lies straight away from it.
    static qcAITarget::cData DefaultFlee(const qiSim* threat);
    static qcAITarget::cData DefaultAttack(const KcObject* target);

    // ---- Orders ----
    // To a ship flown by an AI pilot, or to every such ship of a group (the
    // description then names the group); nothing for any other object.
    void GiveOrder(KcObject* object, tOrderFunction order, qcAITarget::cData* data) const;
    // True for anything but an AI-flown ship, or a group with one, still busy.
    bool IsOrderComplete(KcObject* object) const;

    static void RemoveOrder(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Purge(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Approach(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Formate(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Escort(qcAIPilot* pilot, qcAITarget::cData* data);
    // Only a ship with weapons attacks.
    static void Attack(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Flee(qcAIPilot* pilot, qcAITarget::cData* data);
    static void Dock(qcAIPilot* pilot, qcAITarget::cData* data);

private:
    qcAIServices() = default;
    void UpdateTargetVector();

    const qiSim* m_p_sim = nullptr;
    KcGenericMatrix3x3<float> m_sim_transpose;
    const qiSim* m_p_target = nullptr;
    KcGenericVector<float> m_target_vector{0, 0, 0};
    unsigned m_flags = 0;
};
