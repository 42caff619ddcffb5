#include "loadfiles.h"

#include "exchange/ordersend.h"
#include "platform/filehelpers.h"
#include "platform/paths.h"

#include <QFileInfo>

TLoadFiles::TLoadFiles(int direction, const QString& remoteDir, const QString& remoteFile, const LocalPath& localDir,
                       const QString& localFile, const QString& remoteArcDir, const LocalPath& localArcDir,
                       int remoteAction, int localAction, bool locked)
    : Direction(direction),
      RemoteDir(remoteDir),
      RemoteFile(remoteFile),
      LocalDir(AddSlash(localDir.Text())),
      LocalFile(localFile),
      RemoteArcDir(remoteArcDir),
      LocalArcDir(AddSlash(localArcDir.Text())),
      RemoteAction(remoteAction == 2 && remoteArcDir.isEmpty() ? 0 : remoteAction),
      LocalAction(localAction == 2 && localArcDir.IsEmpty() ? 0 : localAction),
      Locked(locked)
{
}

bool FinishSentFile(const TLoadFiles& job, const QString& file, QString* why, bool* changed)
{
    if (changed)
        *changed = false;
    if (job.LocalAction != 1 && job.LocalAction != 2)
        return true;
    if (TOrderSend* send = TOrderSend::Active(); send && job.LocalAction == 2 && send->Holds(file)) {
        switch (send->Finish(file, job.LocalArcDir.Text(), why)) {
        case TOrderSend::End::Archived:
        case TOrderSend::End::Gone: return true;
        case TOrderSend::End::Changed:
            if (changed)
                *changed = true;
            return false;
        case TOrderSend::End::Failed: return false;
        }
    }
    // A file that is gone already has nothing left to move or delete.
    if (FindFileNoCase(file).isEmpty())
        return true;
    int error = 0;
    QString failed;
    if (job.LocalAction == 2) {
        if (MoveOneFile(file, job.LocalArcDir.Text(), &error))
            return true;
        failed = QStringLiteral("Файл %1 не удалось перенести в папку %2").arg(file, job.LocalArcDir.Text());
    } else {
        const QFileInfo folder(QFileInfo(NativePath(file)).absolutePath());
        const bool writable =
            folder.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther);
        if (writable && DeleteOneFile(file))
            return true;
        error = writable ? 32 : 5;
        failed = QStringLiteral("Файл %1 не удалось удалить").arg(file);
    }
    if (why)
        *why = failed + QStringLiteral(": ") + FileErrorText(error) + QLatin1Char('.');
    return false;
}

QString SentFileStaysText(const QString& why, bool takenBack, bool changed)
{
    if (changed && !takenBack)
        return why
               + QStringLiteral(" Поставщик получил его прежний вариант, а новый остался в папке заказов: "
                                "отправьте его ещё раз.");
    return why
           + (takenBack ? QStringLiteral(" Файл не отправлен и остался на месте.")
                        : QStringLiteral(" Файл отправлен, но остался на месте: не отправляйте его повторно."));
}
