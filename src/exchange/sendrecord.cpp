#include "sendrecord.h"

#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>

namespace sendrecord {

const QString FileName = QStringLiteral("pelmar.~so");

void Begin(const QStringList& orders)
{
    SaveTextFile(FileName, orders.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void End()
{
    QFile::remove(FileName);
}

QStringList ReportInterrupted()
{
    QStringList lines;
    if (!QFile::exists(FileName) || !ReadTextLines(FileName, lines))
        return {};
    QStringList names;
    for (const QString& path : lines)
        if (!path.isEmpty() && FileExists(path))
            names << ExtractFileName(path);
    if (!names.isEmpty())
        msgbox::Application(
            QStringLiteral("Отправка заказов была прервана. Эти заказы остались в папке заказов, но, возможно, "
                           "уже получены поставщиком :\n")
                + names.join(QLatin1Char('\n'))
                + QStringLiteral("\nПрежде чем отправлять их повторно, уточните у поставщика, получил ли он их."),
            QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    End();
    return names;
}

} // namespace sendrecord
