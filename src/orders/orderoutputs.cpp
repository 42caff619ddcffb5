/*
 * A function-local static gives the program one table, built on the first call.
 */
#include "orderoutputs.h"

TOrderOutputs& OrderOutputs()
{
    static TOrderOutputs outputs;
    return outputs;
}
