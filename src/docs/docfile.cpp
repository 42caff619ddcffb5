/*
 * Reads a viewer's file in full, first looking for it without regard to letter case. Every failure
 * becomes one Exception whose message names the path as given, together with a reason.
 */
#include "docfile.h"

#include "platform/exceptions.h"
#include "platform/paths.h"

#include <QFile>
#include <QFileInfo>

QByteArray ReadViewerFile(const LocalPath& path)
{
    const QString& native = path.Text();
    QString real = FindLocalFileNoCase(path);
    if (real.isEmpty())
        real = native;
    QFile f(real);
    QString reason;
    const QFileInfo fi(real);
    if (!fi.exists())
        reason = QStringLiteral("Не удается найти указанный файл");
    else if (fi.isDir() || !fi.isReadable())
        reason = QStringLiteral("Отказано в доступе");
    else if (f.open(QIODevice::ReadOnly)) {
        QByteArray data = f.readAll();
        // A read error after a successful open also throws, so partial data is never returned.
        if (f.error() == QFileDevice::NoError)
            return data;
        reason = f.errorString();
    } else {
        reason = f.errorString();
    }
    throw Exception(QStringLiteral("Невозможно открыть файл \"%1\". %2").arg(native, reason));
}
