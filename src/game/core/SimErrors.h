#pragma once

// Module 0xC, the game's sims.
enum eGameSimError : unsigned
{
    // A template number that is infinite or not a number.
    error_sim_value_not_finite = 0xC0191,
    // A gun's projectile template names no bullet.
    error_gun_projectile_not_bullet = 0xC0192,
    // A magazine's projectile template makes nothing a magazine launches.
    error_magazine_projectile_not_launchable = 0xC0193,
    // A beam projector's beam template makes no beam.
    error_beam_template_not_beam = 0xC0194
};
