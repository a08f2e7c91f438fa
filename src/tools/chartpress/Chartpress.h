#pragma once

// One run of the map packer: chartpress input-file [output-file]. Returns
// the process's exit status (255 for a database it must refuse).
int KChartpressMain(int argc, const char* const* argv);
