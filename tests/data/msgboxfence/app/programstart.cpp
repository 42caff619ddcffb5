#include "platform/msgbox.h"
