/*
 * Builds the program's title and its version, as text and as one number, from the build's version
 * constants.
 */
#include "version.h"

#include "buildversion.h"

QString ApplicationTitle()
{
    return QStringLiteral("Pelmar");
}

QString ProgramVersionText()
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(PELMAR_VERSION_MAJOR)
        .arg(PELMAR_VERSION_MINOR)
        .arg(PELMAR_VERSION_PATCH)
        .arg(PELMAR_VERSION_BUILD);
}

int ProgramVersionNumber()
{
    return PELMAR_VERSION_MAJOR * 1000 + PELMAR_VERSION_MINOR * 100 + PELMAR_VERSION_PATCH * 10
           + PELMAR_VERSION_BUILD;
}
