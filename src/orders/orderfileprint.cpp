#include "orderfileprint.h"

// The order-file report's change fills this in.
void PrintOrderFile(QWidget* owner, const QString& path)
{
    Q_UNUSED(owner);
    Q_UNUSED(path);
}
