#pragma once

// Module 0xC, the game's sims.
enum eGameSimError : unsigned
{
    // A template number that is infinite or not a number.
    error_sim_value_not_finite = 0xC0191
};
