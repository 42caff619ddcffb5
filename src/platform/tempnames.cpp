#include "tempnames.h"

namespace {

// Longest part of a file name a temporary name takes over.
constexpr qsizetype kHintRoom = 100;
// What a temporary file's maker puts in place of the last run of X.
const QString kUnique = QStringLiteral("XXXXXX");

} // namespace

bool IsTempName(const QString& name)
{
    return name.startsWith(QLatin1String(kTempPrefix));
}

QString TempTemplate(const QString& folder, const QString& hint)
{
    // the last run of six X is the one that is replaced
    QString name = QLatin1String(kTempPrefix);
    if (!hint.isEmpty())
        name += hint.left(kHintRoom) + QLatin1Char('-');
    return JoinPath(folder, name + kUnique + QLatin1String(kTempSuffix));
}

bool IsTempNameFor(const QString& entry, const QString& name)
{
    const QString head = QLatin1String(kTempPrefix) + name.left(kHintRoom) + QLatin1Char('-');
    const QLatin1String suffix(kTempSuffix);
    return entry.size() == head.size() + kUnique.size() + suffix.size() && entry.startsWith(head, Qt::CaseInsensitive)
        && entry.endsWith(suffix);
}

QString JoinPath(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return QStringLiteral("./") + name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
