/*
 * Checks that the compiler interface is registered as an abstract class directly under KcObject,
 * so that creating an instance by its id gives null.
 */
#include "engine/script/Compiler.h"

#include <gtest/gtest.h>

#include "engine/utils/Registry.h"

TEST(Compiler, IsARegisteredInterfaceWithoutAnImplementation)
{
    KcRegistry& registry = KcRegistry::Instance();
    const KcClass* compiler = registry.FindClass("KiCompiler");
    ASSERT_NE(compiler, nullptr);
    EXPECT_TRUE(compiler->IsAbstract());
    EXPECT_EQ(compiler->BaseClass(), KcObject::StaticClass());
    EXPECT_EQ(registry.CreateInstance(compiler->ID()), nullptr);
}
