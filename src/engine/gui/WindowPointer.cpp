/*
 * Holds the single pointer source, null until one is installed.
 */
#include "engine/gui/WindowPointer.h"

KiWindowPointer* KiWindowPointer::m_p_instance = nullptr;
