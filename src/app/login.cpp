// Login at start-up and before the settings.

#include "app/mainform.h"

// The password dialogs come with their own change; until then access is
// granted as when no administrator password is stored.
bool TMainForm::LoginFailed()
{
    FAdmin = true;
    FLoginFailed = false;
    return false;
}
