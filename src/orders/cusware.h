#pragma once
// One order line or refusal line as the order archive reads it, each field
// cut to the width the archive keeps.

#include "orders/orderline.h"

using TCusWare = TOrderLine<127, 15, 9, 15, 9>;
