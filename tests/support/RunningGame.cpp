/*
 * Registers the game class; its behaviour is inline in the header.
 */
#include "support/RunningGame.h"

KM_DEFINE_CLASS(KcRunningGame, KcGame);
