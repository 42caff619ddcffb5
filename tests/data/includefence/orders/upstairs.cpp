#include "upstairs.h"

#include "orders/ware.h"
#include "platform/paths.h"
#  include "../docs/repcust.h"
