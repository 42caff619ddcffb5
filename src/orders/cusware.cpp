/*
 * Cuts an order or refusal line into its five fields, each to the archive's width.
 */
#include "cusware.h"

#include "orders/fields.h"

TCusWare::TCusWare(QString line)
{
    Name = NextField(line, NameWidth);
    WarCod = NextField(line, WarCodWidth);
    Party = NextField(line, PartyWidth);
    Prc = NextField(line, PrcWidth);
    Qnt = NextField(line, QntWidth);
}
