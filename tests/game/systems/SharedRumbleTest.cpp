// The rumble a class of systems shares lives from its first user to its
// last, and comes back with the next.
#include <gtest/gtest.h>

#include "engine/app/ForceFeedback.h"
#include "game/systems/SharedRumble.h"
#include "support/SimTesting.h"

TEST(SharedRumbleTest, TheEffectLivesFromTheFirstUserToTheLast)
{
    KcTemplateFolder folder;
    folder.Write("forcefeedback/kick.ini",
                 "[Class]\r\nname=KcForceFeedback\r\n[Properties]\r\nurl=ini:/effects/kick\r\n");
    qcSharedRumble rumble("ini:/forcefeedback/kick");
    EXPECT_EQ(rumble.Effect(), nullptr);
    rumble.Acquire();
    KcForceFeedback* const effect = rumble.Effect();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->m_url, KcString("ini:/effects/kick"));
    rumble.Acquire();
    rumble.Release();
    EXPECT_EQ(rumble.Effect(), effect) << "one user left";
    rumble.Release();
    EXPECT_EQ(rumble.Effect(), nullptr);
    // A release with no user left frees nothing twice.
    rumble.Release();
    EXPECT_EQ(rumble.Users(), 0u);
    rumble.Acquire();
    EXPECT_NE(rumble.Effect(), nullptr);
    rumble.Release();
}
