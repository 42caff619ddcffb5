#pragma once
// The order form's item line of an order file read back.

#include "orders/orderline.h"

using TCustWare = TOrderLine<79, 15, 11, 11, 11>;
