#include "sendrecord.h"

#include "platform/outcome.h"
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

namespace {

// Warns of the files an unfinished send's record names, between `head` and
// `tail`, and drops the record; the files named.
QStringList reportRecord(TTeller& teller, Kind kind, const QString& head, const QString& tail)
{
    const QStringList names = namedInRecord(recordFile(kind));
    if (!names.isEmpty())
        teller.Tell(TNotice::Application(recordFile(kind), head + names.join(QLatin1Char('\n')) + tail,
                                         QStringLiteral("Предупреждение"), msgbox::MB_OK | msgbox::MB_ICONWARNING));
    End(kind);
    return names;
}

} // namespace

QStringList ReportInterrupted(TTeller& teller)
{
    const QStringList orders = reportRecord(
        teller, Kind::Orders,
        QStringLiteral("Отправка заказов была прервана. Эти заказы остались в папке заказов, но, возможно, "
                       "уже получены поставщиком :\n"),
        QStringLiteral("\nПрежде чем отправлять их повторно, уточните у поставщика, получил ли он их."));
    const QStringList letter = reportRecord(
        teller, Kind::Letter,
        QStringLiteral("Отправка письма была прервана. Эти файлы письма остались в папке писем, но часть "
                       "письма, возможно, уже получена поставщиком :\n"),
        QStringLiteral("\nПрежде чем отправлять письмо повторно, уточните у поставщика, что он получил."));
    return orders + letter;
}

} // namespace sendrecord
