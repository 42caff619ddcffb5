#include "msgbox.h"
#include "msgboxes.h"
