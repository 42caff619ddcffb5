#include "settingsfiles.h"

// The merge of the supplier's settings files comes with the exchange
// commands; until then a received settings file simply waits.
void ApplySettingsFile(const QString& fileName, bool showMessage)
{
    Q_UNUSED(fileName);
    Q_UNUSED(showMessage);
}

void AfterReceive(bool showMessage)
{
    Q_UNUSED(showMessage);
}
