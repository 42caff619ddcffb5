/*
 * Builds transfer jobs and carries out the local end of a sent file. FinishSentFile passes an
 * order of the active TOrderSend to its Finish. It moves any other file into the archive folder
 * with MoveOneFile, or deletes it through removeSent. Failures come back as numeric codes, which
 * NotMovedText and FileErrorText turn into the user's text. SentFileStaysText words what the user
 * is told of a file left in place.
 */
#include "loadfiles.h"

#include "exchange/ordersend.h"
#include "platform/filehelpers.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/tempnames.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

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

namespace {

// Removes a file that went to the supplier. Its data stays reachable under a
// temporary second name until its folder is on the disk without it: a
// removal the disk may not keep leaves the file where it was. False, with a
// code as MoveOneFile gives it, when the file stays.
bool removeSent(const QString& file, int* error)
{
    const QString native = NativePath(FindFileNoCase(file));
    const QString name = ExtractFileName(native);
    const nofollow::Folder folder(ExtractFilePath(native));
    // Code 5 is returned unless the folder opened through nofollow and at least one write bit
    // (owner, group or other) is set on it.
    const QFileInfo dir(QFileInfo(native).absolutePath());
    if (!folder.isOpen() || !(dir.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup
                                                   | QFileDevice::WriteOther))) {
        *error = 5;
        return false;
    }
    // The second name is the name TempTemplate gives for this file, with its XXXXXX run replaced
    // by the process id. It lies in the same folder, so linkat can make it there.
    const QByteArray kept = QFile::encodeName(ExtractFileName(TempTemplate(QString(), name))
                                                  .replace(QStringLiteral("XXXXXX"), QString::number(::getpid())));
    // A failed link does not stop the removal: keeping is then false and the removal goes on with
    // no copy to restore.
    const bool keeping = ::linkat(folder.fd(), QFile::encodeName(name).constData(), folder.fd(), kept.constData(), 0) == 0;
    if (!folder.remove(name)) {
        *error = 32;
        if (keeping)
            ::unlinkat(folder.fd(), kept.constData(), 0);
        return false;
    }
    // Until the folder is synced the removal may be undone. On failure the second name is renamed
    // back over the original and synced again. ENOSPC gives code 112, any other failure 29.
    if (!folder.sync()) {
        *error = errno == ENOSPC ? 112 : 29;
        if (keeping) {
            ::renameat(folder.fd(), kept.constData(), folder.fd(), QFile::encodeName(name).constData());
            folder.sync();
        }
        return false;
    }
    if (keeping)
        ::unlinkat(folder.fd(), kept.constData(), 0);
    return true;
}

} // namespace

QString NotMovedText(const QString& file, const QString& folder, int code)
{
    return QStringLiteral("Файл %1 не удалось перенести в папку %2: %3.").arg(file, folder, FileErrorText(code));
}

TSentFileEnd FinishSentFile(const TLoadFiles& job, const QString& file)
{
    if (job.LocalAction != 1 && job.LocalAction != 2)
        return {};
    // Only an archive move of a file the active send noted goes through TOrderSend::Finish.
    // Changed is set only for End::Changed; Gone, Archived and Failed carry just their outcome.
    if (TOrderSend* send = TOrderSend::Active(); send && job.LocalAction == 2 && send->Holds(file)) {
        const TOrderSend::Finished finished = send->Finish(file, job.LocalArcDir.Text());
        return {finished.Outcome, finished.How == TOrderSend::End::Changed};
    }
    // A file that is gone already has nothing left to move or delete.
    if (FindFileNoCase(file).isEmpty())
        return {};
    int error = 0;
    if (job.LocalAction == 2) {
        if (MoveOneFile(file, job.LocalArcDir.Text(), &error))
            return {};
        return {TNotice::Simple(file, NotMovedText(file, job.LocalArcDir.Text(), error))};
    }
    if (removeSent(file, &error))
        return {};
    return {TNotice::Simple(file, QStringLiteral("Файл %1 не удалось удалить: %2.").arg(file, FileErrorText(error)))};
}

QString SentFileStaysText(const QString& why, bool takenBack, bool changed)
{
    // Example: changed and not taken back asks for a new send. Changed and taken back gets the
    // "not sent, stays" text, because takenBack decides there.
    if (changed && !takenBack)
        return why
               + QStringLiteral(" Поставщик получил его прежний вариант, а новый остался в папке заказов: "
                                "отправьте его ещё раз.");
    return why
           + (takenBack ? QStringLiteral(" Файл не отправлен и остался на месте.")
                        : QStringLiteral(" Файл отправлен, но остался на месте: не отправляйте его повторно."));
}
