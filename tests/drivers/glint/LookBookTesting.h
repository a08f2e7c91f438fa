#pragma once

#include <filesystem>

#include "engine/resources/ResourceManager.h"

// Draws of the generated universe's content: its resources are found, and
// the shots taken of them are kept in the build's look book.
inline void KReadTheUniverseForTheLookBook()
{
    KcResourceManager::Instance().Initialise();
    KcResourceManager::Instance().AddSearchPath(TARN_UNIVERSE_CONTENT "/resource");
    std::filesystem::create_directories(TARN_LOOKBOOK_DIR);
}
