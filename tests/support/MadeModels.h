#pragma once

#include <gtest/gtest.h>

#include "support/TempFolder.h"

// A suite over every model the tests' TMO writer makes, written once for the
// suite into "models/" of a temporary folder on the resource search path.
class KcMadeModelsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static KcTempFolder* m_p_folder;
};
