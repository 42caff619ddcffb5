/*
 * Keeps a record of the FTP servers and accounts that refuse renaming an uploaded file, one line
 * each in the file pelmar.~fs, and builds the user texts for a failed upload. RefusesRenaming and
 * NoteRefusesRenaming build the same normalised line, so a lookup matches a noted server whatever
 * the host's case or surrounding spaces. The report text depends on the upload outcome and on
 * whether a partial copy may be left on the server.
 */
#include "exchange/ftpservers.h"

#include "platform/curlsession.h"
#include "platform/textfile.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace ftpservers {

const QString FileName = QStringLiteral("pelmar.~fs");

namespace {

const QString kNoRename = QStringLiteral("norename ");

// One line per server and account: "norename ftp://user@host:port", the
// user and the host percent-encoded.
QString serverLine(const QString& host, int port, const QString& user)
{
    return kNoRename + QStringLiteral("ftp://") + QString::fromLatin1(QUrl::toPercentEncoding(user))
           + QLatin1Char('@') + QString::fromLatin1(QUrl::toPercentEncoding(host.trimmed().toLower()))
           + QLatin1Char(':') + QString::number(port > 0 ? port : 21);
}

QStringList recordLines()
{
    QStringList lines;
    // A missing file reads as no servers, and an unreadable one is treated the same way.
    if (QFile::exists(FileName) && !ReadTextLines(FileName, lines))
        lines.clear();
    return lines;
}

} // namespace

bool RefusesRenaming(const QString& host, int port, const QString& user)
{
    return recordLines().contains(serverLine(host, port, user));
}

bool NoteRefusesRenaming(const QString& host, int port, const QString& user)
{
    QStringList lines = recordLines();
    const QString line = serverLine(host, port, user);
    // A server already noted counts as success without writing.
    if (lines.contains(line))
        return true;
    // Empty lines are dropped, and the file is rewritten whole with a trailing newline; the result
    // is whether that save succeeded.
    lines.removeAll(QString());
    lines << line;
    return TrySaveTextFile(FileName, lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).Ok();
}

namespace {

// A reason set in after a colon: "Сервер не отвечает" reads "сервер не
// отвечает" there; "SSH ..." stays.
QString inSentence(const QString& reason)
{
    // "Сервер не отвечает" gets a lower-case first letter; "SSH ..." keeps its capital because the
    // second letter is upper case; a one-letter reason stays as it is.
    if (reason.size() > 1 && reason.at(0).isUpper() && !reason.at(1).isUpper())
        return reason.at(0).toLower() + reason.mid(1);
    return reason;
}

} // namespace

QString LeftCopyText(const QString& name, bool possible)
{
    if (possible)
        return QStringLiteral("На сервере, возможно, осталась неполная копия под именем ") + name
               + QStringLiteral(": сервер не ответил, удалить её не удалось. Сообщите поставщику, что файл ") + name
               + QStringLiteral(" на сервере, возможно, неполный.");
    return QStringLiteral("На сервере осталась неполная копия под именем ") + name
           + QStringLiteral(", удалить её сервер не разрешает. Сообщите поставщику, что файл ") + name
           + QStringLiteral(" на сервере неполный.");
}

QString UploadReportText(const FtpUploadReport& report, const QString& name, bool order, const QString& reason)
{
    const QString stays =
        order ? QStringLiteral("Заказ остался в папке заказов.") : QStringLiteral("Файл остался на месте.");
    const QString why = reason.isEmpty() ? QString() : QStringLiteral(": ") + inSentence(reason);
    // The server may already hold the file, so the user is told to check with the supplier before
    // sending it again.
    if (report.outcome == FtpUploadReport::Unknown)
        return QStringLiteral("Не удалось узнать, получен ли ")
               + (order ? QStringLiteral("ваш заказ ") : QStringLiteral("файл ")) + name + why + QStringLiteral(". ")
               + stays
               + QStringLiteral(" Прежде чем отправлять его повторно, уточните у поставщика, получил ли он его.");
    // Only NotSent with a copy left on the server gets a text; every other outcome returns an
    // empty string.
    if (report.outcome != FtpUploadReport::NotSent || report.leftName.isEmpty())
        return QString();
    const QString what = order ? QStringLiteral("Ваш заказ ") + name : QStringLiteral("Файл ") + name;
    // The copy could be neither renamed nor deleted, so the text says the next send goes straight
    // under the file's own name.
    if (report.leftWhole)
        return what + QStringLiteral(" не отправлен: сервер не разрешает переименовать файл и удалить его копию. ")
               + (report.leftPossible ? QStringLiteral("Копия, возможно, осталась на сервере под именем ")
                                      : QStringLiteral("Копия осталась на сервере под именем "))
               + report.leftName + QStringLiteral(", поставщик её не читает. ") + stays
               + QStringLiteral(" При следующей отправке он будет передан сразу под своим именем.");
    // Here a copy is left but renaming was not the cause, so the reason follows and the left-copy
    // text ends the message.
    return what + QStringLiteral(" не отправлен") + why + QStringLiteral(". ") + stays + QLatin1Char(' ')
           + LeftCopyText(report.leftName, report.leftPossible);
}

QString UploadReportCaption(bool order)
{
    return order ? QStringLiteral("Ошибка при отправке заказа") : QStringLiteral("Ошибка при отправке файла");
}

} // namespace ftpservers
