/*
 * Builds a price-list product group from its line, name then code.
 */
#include "wargroup.h"

#include "orders/fields.h"

TWarGroup::TWarGroup(QString line)
{
    Name = NextField(line, NameWidth);
    GroupCod = NextField(line, GroupCodWidth);
}
