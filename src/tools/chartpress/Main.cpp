/*
 * Hands the command line to KChartpressMain and returns its status.
 */
#include "tools/chartpress/Chartpress.h"

int main(int argc, char** argv)
{
    return KChartpressMain(argc, argv);
}
