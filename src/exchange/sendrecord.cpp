#include "sendrecord.h"

#include "platform/msgbox.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include <QFile>

namespace sendrecord {

const QString FileName = QStringLiteral("pelmar.~so");
const QString LetterFileName = QStringLiteral("pelmar.~sl");

namespace {

const QString& recordFile(Kind kind)
{
    return kind == Kind::Letter ? LetterFileName : FileName;
}

// The files a record names that are still in their folder.
QStringList namedInRecord(const QString& record)
{
    QStringList lines;
    if (!QFile::exists(record) || !ReadTextLines(record, lines))
        return {};
    QStringList names;
    for (const QString& path : lines)
        if (!path.isEmpty() && FileExists(path))
            names << ExtractFileName(path);
    return names;
}

} // namespace

void Begin(const QStringList& files, Kind kind)
{
    // SaveTextFile syncs the folder after the rename.
    SaveTextFile(recordFile(kind), files.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void End(Kind kind)
{
    // Gone for good only once its folder is on the disk: a power cut must
    // not bring back a record of files that did reach the supplier.
    if (QFile::remove(recordFile(kind)))
        nofollow::SyncFolderOf(recordFile(kind));
}

QStringList ReportInterrupted()
{
    const QStringList orders = namedInRecord(FileName);
    if (!orders.isEmpty())
        msgbox::Application(
            QStringLiteral("Отправка заказов была прервана. Эти заказы остались в папке заказов, но, возможно, "
                           "уже получены поставщиком :\n")
                + orders.join(QLatin1Char('\n'))
                + QStringLiteral("\nПрежде чем отправлять их повторно, уточните у поставщика, получил ли он их."),
            QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    End(Kind::Orders);
    const QStringList letter = namedInRecord(LetterFileName);
    if (!letter.isEmpty())
        msgbox::Application(
            QStringLiteral("Отправка письма была прервана. Эти файлы письма остались в папке писем, но часть "
                           "письма, возможно, уже получена поставщиком :\n")
                + letter.join(QLatin1Char('\n'))
                + QStringLiteral("\nПрежде чем отправлять письмо повторно, уточните у поставщика, что он получил."),
            QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    End(Kind::Letter);
    return orders + letter;
}

} // namespace sendrecord
