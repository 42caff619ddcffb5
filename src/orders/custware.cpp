/*
 * Cuts an order file's item line into its five fields, each to its width.
 */
#include "custware.h"

#include "orders/fields.h"

TCustWare::TCustWare(QString line)
{
    Name = NextField(line, NameWidth);
    WarCod = NextField(line, WarCodWidth);
    Party = NextField(line, PartyWidth);
    Prc = NextField(line, PrcWidth);
    Qnt = NextField(line, QntWidth);
}
