#pragma once

#include <ctime>

// Compares the cost of two pieces of work in one run: the processor time of
// each, the least of a few runs, so that a busy machine slows both alike. A
// reader that grows quadratically with its input shows as a large ratio
// against the same input in an order that is cheap for it.
template<class tWork>
double KLeastProcessorSeconds(tWork work, unsigned runs = 3)
{
    double least = 0;
    for (unsigned run = 0; run < runs; ++run) {
        const std::clock_t start = std::clock();
        work();
        const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        least = run == 0 || seconds < least ? seconds : least;
    }
    return least;
}

template<class tWork, class tReference>
double KCostRatio(tWork work, tReference reference)
{
    const double reference_seconds = KLeastProcessorSeconds(reference);
    return KLeastProcessorSeconds(work) / (reference_seconds > 1e-4 ? reference_seconds : 1e-4);
}
