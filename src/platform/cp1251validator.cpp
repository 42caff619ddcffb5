#include "cp1251validator.h"

#include "cp1251.h"

QValidator::State Cp1251Validator::validate(QString& input, int&) const
{
    return cp1251::canEncode(input) ? Acceptable : Invalid;
}
