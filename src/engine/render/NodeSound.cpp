/*
 * Keeps one process-wide maker pointer and forwards sound requests to it, answering null while
 * none is installed.
 */
#include "engine/render/NodeSound.h"

namespace
{
KiNodeSound::cMaker* installed_maker = nullptr;
}  // namespace

KiNodeSound* KiNodeSound::Create(const KcString& request)
{
    return installed_maker ? installed_maker->Create(request) : nullptr;
}

KiNodeSound::cMaker* KiNodeSound::Install(cMaker* maker)
{
    cMaker* previous = installed_maker;
    installed_maker = maker;
    return previous;
}
