#pragma once

#include "support/CargoTable.h"

// The harness's session takes the test tree's cargo table.
inline bool MakeHarnessCargo()
{
    return MakeTableCargo();
}
