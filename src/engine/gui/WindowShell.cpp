/*
 * Holds the single shell pointer, null until one is installed.
 */
#include "engine/gui/WindowShell.h"

KiWindowShell* KiWindowShell::m_p_instance = nullptr;
