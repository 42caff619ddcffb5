#include "upstairs.h"

#include "docs/repcust.h"
#include "orders/ware.h"
#include "platform/paths.h"
#include "settings/inikeys.h"
#  include "../docs/repcust.h"
