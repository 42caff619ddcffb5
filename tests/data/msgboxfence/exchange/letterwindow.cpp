#include "letterwindow.h"

#include "platform/msgbox.h"
