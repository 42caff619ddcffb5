#include "walkaround.h"

#include "../app/branding.h"
#include "app/mainform.h"
#include "platform/paths.h"
#include "uno/bridge.h"
#include <QString>
