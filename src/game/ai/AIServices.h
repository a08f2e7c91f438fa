#pragma once

#include "game/ai/AITarget.h"

class KcObject;
class qcAIPilot;

// Where game code builds target descriptions and hands orders to ships.
class qcAIServices
{
public:
    using tOrderFunction = void (*)(qcAIPilot* pilot, qcAITarget::cData* data);

    // Formating on a sim leader: reach it, facing along the way, anywhere
    // within the radius. The caller adds the formation offset.
    static qcAITarget::cData DefaultFormate(const KcObject* ship, const KcObject* leader);
    // Reaching the target, facing along the way, anywhere within the radius.
    static qcAITarget::cData DefaultApproach(const KcObject* ship, const KcObject* target);
    // Heading for a sphere so large about the threat that its nearest point
    // lies straight away from it.
    static qcAITarget::cData DefaultFlee(const qiSim* threat);
    static qcAITarget::cData DefaultAttack(const KcObject* target);

    // On a ship flown by an AI pilot only; nothing for any other object.
    static void GiveOrder(KcObject* object, tOrderFunction order, qcAITarget::cData* data);

    // ---- Order functions ----
    static void Escort(qcAIPilot* pilot, qcAITarget::cData* data);
};
