/*
 * Makes one temporary folder for the suite, adds it to the resource search path, has a script
 * write the models there, and deletes the folder at the end.
 */
#include "support/MadeModels.h"

#include "engine/resources/ResourceManager.h"
#include "support/SupportScript.h"

KcTempFolder* KcMadeModelsTest::m_p_folder = nullptr;

void KcMadeModelsTest::SetUpTestSuite()
{
    m_p_folder = new KcTempFolder();
    KcResourceManager::Instance().AddSearchPath(m_p_folder->Path("").c_str());
    m_p_folder->Write("models/made", "");
    EXPECT_EQ(RunSupportScript("make_tmo.py", "--all '" + m_p_folder->Path("models") + "'"), "");
}

void KcMadeModelsTest::TearDownTestSuite()
{
    delete m_p_folder;
    m_p_folder = nullptr;
}
