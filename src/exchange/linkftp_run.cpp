// The run of the FTP exchange dialog: connecting, working the rows through,
// the results of the FTP commands and Cancel.

#include "linkftp.h"

#include "platform/filehelpers.h"
#include "exchange/ftpservers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "exchange/winehttp.h"
#include "platform/ftpclient.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

namespace {

const QString kOrderTitle = QStringLiteral("отправка заказа");
const QString kDisconnectReminder = QStringLiteral(" Не забудьте отключиться от удаленного сервера.");

bool startsWithDigit(const QString& text)
{
    return !text.isEmpty() && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9');
}

} // namespace

void TLinkFTP::btnStartClick()
{
    // Start is offered again while rows still run (a row's listing error);
    // a second run never starts inside the first.
    if (FRunning)
        return;
    ShowRunStarting();
    if (FUseModem && !Dial())
        return;
    QPointer<TLinkFTP> self(this);
    ConnectToServer();
    if (!self || cancelled())
        return;
    RunJobs();
}

void TLinkFTP::ConnectToServer()
{
    setStatusText(QStringLiteral("Инициализация ..."));
    TIniFile ini(IniPath);
    const inikeys::FtpSiteKeys& site = FUseModem ? inikeys::FTPModem : inikeys::FTPInet;
    const QString host = inikeys::Read(ini, site.Host);
    const int port = inikeys::Read(ini, site.Port);
    QString user = inikeys::Read(ini, site.User);
    if (FUseModem && inikeys::Read(ini, site.AddDomain) && !FDialDomain.isEmpty())
        user = FDialDomain + QLatin1Char('\\') + user;
    const QString password = UnscramblePassword(inikeys::Read(ini, site.Password));
    const bool passive = inikeys::Read(ini, site.Passive);
    const int firewallType = inikeys::Read(ini, site.FirewallType);
    const int mode = inikeys::Read(ini, site.Mode);
    FRootDir = UnscramblePassword(inikeys::Read(ini, site.DirRoot));
    const bool proxyUse = inikeys::Read(ini, inikeys::ProxyProxyUse);
    const QString proxyHost = inikeys::Read(ini, inikeys::ProxyHost);
    const int proxyPort = inikeys::Read(ini, inikeys::ProxyPort);
    const QString proxyUser = inikeys::Read(ini, inikeys::ProxyUser);
    const QString proxyPassword =
        UnscramblePassword(inikeys::Read(ini, inikeys::ProxyPassword));
    FFallbackDir = QStringLiteral("s0000");

    if (FUseWinInet) {
        // the direct session took its settings from the INI file itself
        FServerHost = FMyFTP->FtpHost;
        FServerPort = FMyFTP->FtpPort;
        FServerUser = FMyFTP->FtpUser;
        FRenameRefusalKept = ftpservers::RefusesRenaming(FServerHost, FServerPort, FServerUser);
        FMyFTP->RenameRefused = FRenameRefusalKept;
        if (FMyFTP->OpenSession())
            FMyFTP->Connect();
        return;
    }
    if (NMFTP1->Connected())
        return;
    FServerHost = host;
    FServerPort = port;
    FServerUser = user;
    FRenameRefusalKept = ftpservers::RefusesRenaming(FServerHost, FServerPort, FServerUser);
    NMFTP1->RenameRefused = FRenameRefusalKept;
    NMFTP1->Host = host;
    NMFTP1->Port = port;
    NMFTP1->UserID = user;
    NMFTP1->Password = password;
    NMFTP1->Proxy = proxyUse ? proxyHost : QString();
    NMFTP1->ProxyPort = proxyUse ? proxyPort : 0;
    NMFTP1->ProxyUser = proxyUse ? proxyUser : QString();
    NMFTP1->ProxyPassword = proxyUse ? proxyPassword : QString();
    NMFTP1->Passive = passive;
    NMFTP1->FirewallType = firewallType;
    QPointer<TLinkFTP> self(this);
    NMFTP1->Connect();
    if (self && NMFTP1->Connected() && mode >= 1 && mode <= 3)
        NMFTP1->Mode(mode);
}

bool TLinkFTP::connectedToServer() const
{
    return FUseWinInet ? FMyFTP && FMyFTP->HasConnection() : NMFTP1->Connected();
}

void TLinkFTP::closeConnection()
{
    if (FUseWinInet) {
        if (FMyFTP) {
            FMyFTP->CloseConnection();
            FMyFTP->CloseSession();
        }
    } else if (NMFTP1->Connected() || NMFTP1->Busy()) {
        NMFTP1->Disconnect();
    }
}

QString TLinkFTP::RemotePath(const QString& rootDir, const QString& folder)
{
    QString root = rootDir.isEmpty()                    ? QStringLiteral("/")
                   : rootDir.startsWith(QLatin1Char('/')) ? rootDir
                                                          : QLatin1Char('/') + rootDir;
    if (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    if (folder.isEmpty())
        return root;
    if (folder.startsWith(QLatin1Char('/')) || root == QLatin1String("/"))
        return root + folder;
    return root + QLatin1Char('/') + folder;
}

QString TLinkFTP::MakeRemotePath(const QString& folder) const
{
    return RemotePath(FRootDir, folder);
}

void TLinkFTP::ChangeRemoteDir(const QString& folder)
{
    if (!FInFallback)
        FDirOk = true;
    const QString path = MakeRemotePath(folder);
    if (!FUseWinInet) {
        NMFTP1->ChangeDir(path);
        return;
    }
    if (!FMyFTP->ChangeDir(path)) {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdChangeDir);
    }
}

void TLinkFTP::RunJobs()
{
    if (!connectedToServer())
        return;
    QPointer<TLinkFTP> self(this);
    FRunning = true;
    FSizeListing = false;
    FListCount = 0;
    FListTotal = 0;
    FRemaining = FJobCount;
    FRunRow = 0;
    for (int row = 0; row < FJobCount && !cancelled(); ++row) {
        TLoadFiles* job = JobAt(row);
        NMFTP1->ParseList = false;
        FIsOrder = job->Title == kOrderTitle;
        --FRemaining;
        FRowPending = 0;
        FRowFailed = false;
        FRemoteName.clear();
        if (!job->Enabled) {
            if (!IsMaskedJob(job))
                --FExpected;
            continue;
        }
        FRemoteAction = job->RemoteAction;
        FLastOk = false;
        FRunRow = row;
        ShowJobRow(row);
        JobGrid()->viewport()->repaint();
        if (job->Direction == 0)
            runSendRow(job);
        else
            runReceiveRow(job);
        if (!self)
            return;
        job->Status = rowStatus();
        redrawStatusCell(row);
        // On a line gone silent every further row would wait as long again.
        if (FModalResult == 0 && job->Status == 2 && serverUnreachable()) {
            abandonRun(row + 1);
            if (!self)
                return;
            break;
        }
    }
    FRunning = false;
    // A one-row run whose row was unticked ends as failed.
    if (FJobCount == 1 && !FLastOk && FModalResult == 0) {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdDownload);
    }
}

void TLinkFTP::runSendRow(TLoadFiles* job)
{
    FIsReceive = false;
    const QString local = job->LocalFile;
    const QString file = NativePath(local);
    const QString name = ExtractFileName(local);
    LocalTxt->setText(name);
    if (FIsOrder) {
        NMFTP1->ParseList = true;
        FOrderLocalFile = file;
        FOrderName = name;
    } else {
        FOrderLocalFile.clear();
        FOrderName.clear();
    }
    FSendLocalFile = local;
    FSendName = name;
    FSendUnsure = false;
    FOrderLocalSize = -1;
    FOrderRemoteSize = -1;
    QPointer<TLinkFTP> self(this);
    ChangeRemoteDir(job->RemoteDir);
    if (!self || cancelled())
        return;
    if (!FDirOk) {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdUpload);
        return;
    }
    FUploading = true;
    if (FUseWinInet) {
        if (FMyFTP->PutFile(file, name)) {
            NMFTP1Success(FtpClient::cmdUpload);
        } else {
            bool handled = false;
            NMFTP1Failure(handled, FtpClient::cmdUpload);
        }
    } else {
        NMFTP1->Upload(file, name);
    }
    if (!self)
        return;
    FUploading = false;
    rememberServer();
}

void TLinkFTP::rememberServer()
{
    // A server that refused renaming gets the next sends directly under
    // their names, from the first file on, in later runs too.
    const bool refuses = FUseWinInet ? FMyFTP && FMyFTP->RenameRefused : NMFTP1->RenameRefused;
    if (refuses && !FRenameRefusalKept)
        FRenameRefusalKept = ftpservers::NoteRefusesRenaming(FServerHost, FServerPort, FServerUser);
}

QString TLinkFTP::lastReason() const
{
    if (FUseWinInet)
        return FMyFTP && FMyFTP->hSession ? FMyFTP->hSession->LastError() : QString();
    return NMFTP1->LastError();
}

bool TLinkFTP::serverUnreachable() const
{
    return FUseWinInet ? FMyFTP && FMyFTP->Unreachable() : NMFTP1->Unreachable();
}

void TLinkFTP::abandonRun(int from)
{
    FLineDown = true;
    if (!FIsReceive && !FSendName.isEmpty() && !FSendUnsure)
        FNotSent << FSendName;
    for (int row = from; row < FJobCount; ++row) {
        TLoadFiles* job = JobAt(row);
        if (!job->Enabled)
            continue;
        job->Status = 2;
        redrawStatusCell(row);
        if (job->Direction == 0)
            FNotSent << ExtractFileName(job->LocalFile);
        else
            FNotReceived << ExtractFileName(job->RemoteFile);
    }
    FRemaining = 0;
    FRowPending = 0;
    endFailedRun();
}

void TLinkFTP::tellUploadOutcome()
{
    const FtpUploadReport report = FUseWinInet ? FMyFTP->LastUpload() : NMFTP1->LastUpload();
    FSendUnsure = report.outcome == FtpUploadReport::Unknown;
    const QString text = ftpservers::UploadReportText(report, FSendName, FIsOrder, lastReason());
    if (!text.isEmpty())
        msgbox::Application(text, ftpservers::UploadReportCaption(FIsOrder), msgbox::MB_OK | msgbox::MB_ICONWARNING);
}

void TLinkFTP::runReceiveRow(TLoadFiles* job)
{
    FIsReceive = true;
    FRemoteArcDir = job->RemoteArcDir;
    const bool masked = IsMaskedJob(job);
    if (!masked)
        FRemoteName = job->RemoteFile;
    ClearLocalFolder(job);
    QPointer<TLinkFTP> self(this);
    ChangeRemoteDir(job->RemoteDir);
    if (!self || cancelled())
        return;
    ListBox1->clear();
    if (!FDirOk) {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdDownload);
        return;
    }

    if (masked) {
        FReceiveMask = startsWithDigit(job->RemoteFile) ? job->RemoteFile : QString();
        if (FUseWinInet) {
            QStringList names;
            FMyFTP->List(FReceiveMask, names);
            for (const QString& name : std::as_const(names))
                if (IsPlainFileName(name))
                    ListBox1->addItem(name);
        } else if (!NMFTP1->NList()) {
            if (!self)
                return;
            setStatusText(QStringLiteral("Файлы не найдены"));
            StartButton()->setEnabled(true);
            CancelButton()->setEnabled(false);
            NMFTP1->Abort();
        }
        if (!self || cancelled())
            return;
    }
    if (FListCount != 0)
        FListTotal += FListCount;
    FListCount = ListBox1->count();
    FLocalDir = job->LocalDir.Text();

    if (!masked) {
        // the file keeps its name, not the server's folders in the name
        if (placeFree(ExtractFileName(job->RemoteFile)))
            download(job->RemoteFile, job->LocalDir.Text() + ExtractFileName(job->RemoteFile));
        return;
    }
    if (ListBox1->count() == 0) {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdDownload);
        return;
    }
    QStringList names;
    for (int i = 0; i < ListBox1->count(); ++i)
        names << ListBox1->item(i)->text();
    for (qsizetype i = 0; i < names.size(); ++i) {
        FRemoteName = names.at(i);
        FRowPending = int(names.size() - 1 - i);
        if (placeFree(FRemoteName))
            download(FRemoteName, job->LocalDir.Text() + FRemoteName);
        if (!self || cancelled())
            return;
        if (FModalResult == 0 && FRowFailed && serverUnreachable()) {
            // the rest of the row would wait as long again
            FNotReceived << names.mid(i + 1);
            return;
        }
    }
}

bool TLinkFTP::placeFree(const QString& name)
{
    const TOutcome place = PlaceFree(FLocalDir, name);
    if (place.Ok())
        return true;
    // The file stays on the server, untouched, and the row does not end
    // well: it counts as a download that failed.
    setStatusText(place.Text());
    FRowFailed = true;
    if (FRemaining == 0 && FRowPending == 0 && FModalResult == 0)
        endFailedRun();
    return false;
}

void TLinkFTP::download(const QString& remoteName, const QString& localFile)
{
    LocalTxt->setText(localFile);
    FLocalFile = NativePath(localFile);
    if (!FUseWinInet) {
        NMFTP1->Download(remoteName, FLocalFile);
        return;
    }
    if (FMyFTP->GetFile(remoteName, FLocalFile)) {
        NMFTP1Success(FtpClient::cmdDownload);
    } else {
        bool handled = false;
        NMFTP1Failure(handled, FtpClient::cmdDownload);
    }
}

int TLinkFTP::rowStatus() const
{
    return FLastOk && !FRowFailed ? 1 : 2;
}

void TLinkFTP::markRunRow()
{
    if (TLoadFiles* job = JobAt(FRunRow)) {
        job->Status = rowStatus();
        redrawStatusCell(FRunRow);
    }
}

void TLinkFTP::noteNotReceived()
{
    if (!FIsReceive || FRemoteName.isEmpty())
        return;
    FNotReceived << FRemoteName;
    // the direct road logs its own line for the file
    if (!FUseWinInet)
        Memo()->appendPlainText(FRemoteName + QStringLiteral(" - файл не получен"));
}

void TLinkFTP::setModalResult(int result)
{
    FModalResult = result;
    done(result == 1 ? QDialog::Accepted : QDialog::Rejected);
}

void TLinkFTP::NMFTP1Success(int command)
{
    const QString name = FtpClient::CommandName(command);
    if (!name.isEmpty())
        setStatusText(name + QStringLiteral(" -- успешно"));
    const bool transfer = command == FtpClient::cmdDownload || command == FtpClient::cmdUpload;
    if (transfer) {
        ++FDoneCount;
        FLastOk = true;
    }
    QPointer<TLinkFTP> self(this);
    // The component of old reported downloads as uploads; a receive row
    // takes either code as a download.
    if (command == FtpClient::cmdDownload || (command == FtpClient::cmdUpload && FIsReceive)) {
        PlaceTaken(FLocalDir, ExtractFileName(FLocalFile));
        const TUnpacking unpacking = UnpackReceived(LocalPath(FLocalFile), LocalPath(FLocalDir));
        const TUnpacked unpacked = unpacking.How;
        if (!self)
            return;
        // An archive that could not be unpacked is not received: it stays
        // on the server for a later receive. One of whose members some were
        // left out was received, but the row does not end well.
        if (unpacked != TUnpacked::Whole)
            FRowFailed = true;
        if (unpacked == TUnpacked::Not) {
            FNotReceived << QStringLiteral("%1 (%2)").arg(FRemoteName, unpacking.Why);
        } else if (FRemoteAction == 1) {
            if (FUseWinInet)
                FMyFTP->DeleteFile(FRemoteName);
            else
                NMFTP1->Delete(FRemoteName);
        } else if (FRemoteAction == 2) {
            const QString target = MakeRemotePath(FRemoteArcDir) + QLatin1Char('/') + FRemoteName;
            if (FUseWinInet)
                FMyFTP->RenameFile(FRemoteName, target);
            else
                NMFTP1->Rename(FRemoteName, target);
        }
        if (!self)
            return;
    } else if (command == FtpClient::cmdUpload) {
        // A file counts as sent only once it passed the check and left the
        // local folder as its job says; otherwise the upload failed.
        const bool finished = finishSendRow();
        if (!self)
            return;
        if (!finished) {
            --FDoneCount;
            FLastOk = false;
            bool handled = false;
            NMFTP1Failure(handled, FtpClient::cmdUpload);
            return;
        }
    } else if (command == FtpClient::cmdList && FSizeListing && FCheckRemote) {
        FOrderRemoteSize = 0;
        for (const FtpListEntry& entry : NMFTP1->DirectoryList())
            if (entry.name == FOrderName) {
                FOrderRemoteSize = entry.size;
                break;
            }
        showOrderSize();
        if (FOrderRemoteSize != FOrderLocalSize)
            warnOrderNotSent(false);
        return;
    }

    // The completion test waits for the end of the last row; a row with a
    // failed transfer ends the run as a failed last row does.
    if (FRemaining != 0 || !transfer || FRowPending != 0)
        return;
    if (FRowFailed) {
        if (FModalResult == 0)
            endFailedRun();
        return;
    }
    markRunRow();
    if (FModalResult != 0)
        return;
    const int planned = FExpected + FListTotal + FListCount;
    if (planned > FDoneCount)
        return;
    ShowRunEnded();
    closeConnection();
    if (!self)
        return;
    HangUp();
    if (planned != FDoneCount)
        return;
    const QString count = FDoneCount > 1 ? QString::number(FDoneCount) + QLatin1Char(' ') : QString();
    QString text;
    if (FDirection == 1)
        text = QStringLiteral("Приём ") + count + QStringLiteral("файлов успешно завершён.");
    else if (FDirection == 0)
        text = QStringLiteral("Передача ") + count + QStringLiteral("файлов успешно завершена.");
    else
        text = QStringLiteral("Обмен ") + count + QStringLiteral("файлами успешно завершён.");
    if (FDialType != 1 && FDialType != 3)
        text += kDisconnectReminder;
    ShowInformation(text);
    if (self)
        setModalResult(1);
}

bool TLinkFTP::finishSendRow()
{
    QPointer<TLinkFTP> self(this);
    if (FIsOrder && FCheckRemote) {
        checkOrderSize();
        if (!self)
            return false;
        // A size the server does not tell is no mismatch: the upload itself
        // ended complete (every byte written, the server's 226). A check
        // that could not be made leaves the order for a later send.
        if (FOrderCheckFailed) {
            // Not even a new connection could ask: the order may be there.
            FSendUnsure = true;
            FtpUploadReport unknown;
            unknown.outcome = FtpUploadReport::Unknown;
            msgbox::Application(ftpservers::UploadReportText(unknown, FOrderName, true, lastReason()),
                                ftpservers::UploadReportCaption(true), msgbox::MB_OK | msgbox::MB_ICONWARNING);
            return false;
        }
        if (FOrderRemoteSize >= 0 && FOrderRemoteSize != FOrderLocalSize) {
            // A copy of another size does not keep the order's name.
            const bool removed = removeSentFile();
            if (!self)
                return false;
            warnOrderNotSent(!removed);
            return false;
        }
    }
    const TLoadFiles* job = JobAt(FRunRow);
    if (!job)
        return true;
    const TSentFileEnd end = FinishSentFile(*job, FSendLocalFile);
    if (end.Outcome.Ok())
        return true;
    // The file stays here, so the supplier does not keep it either. A copy
    // that cannot be taken back has reached the supplier: the file counts
    // as sent, and the user learns that it must not go again; an order that
    // changed meanwhile goes again all the same.
    const bool takenBack = removeSentFile();
    if (!self)
        return false;
    msgbox::Application(SentFileStaysText(end.Outcome.Text(), takenBack, end.Changed),
                        QStringLiteral("Ошибка при отправке файла"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    return SentFileCounts(takenBack, end.Changed);
}

bool TLinkFTP::removeSentFile()
{
    return FUseWinInet ? FMyFTP->DeleteFile(FSendName) : NMFTP1->Delete(FSendName);
}

void TLinkFTP::checkOrderSize()
{
    FOrderCheckFailed = false;
    FOrderLocalSize = GetFileSizeOf(LocalPath(FOrderLocalFile));
    if (FOrderLocalSize == -1)
        return;
    // The server's SIZE of exactly the order's name, else the listing line
    // of exactly that name; -1 when neither tells.
    bool answered = false;
    if (FUseWinInet) {
        FOrderRemoteSize = FMyFTP->FileSize(FOrderName, answered);
    } else {
        QPointer<TLinkFTP> self(this);
        FOrderRemoteSize = NMFTP1->FileSize(FOrderName);
        if (!self)
            return;
        answered = NMFTP1->LastCode() == 0;
    }
    if (!answered) {
        FOrderCheckFailed = true;
        FOrderRemoteSize = -1;
        setStatusText(QStringLiteral("Файл заказа не найден"));
        return;
    }
    showOrderSize();
}

void TLinkFTP::showOrderSize()
{
    if (FOrderRemoteSize < 0) {
        setStatusText(QStringLiteral("%1 : размер на сервере неизвестен -- %2").arg(FOrderName).arg(FOrderLocalSize));
        return;
    }
    setStatusText(QStringLiteral("%1 : %2 -- %3").arg(FOrderName).arg(FOrderRemoteSize).arg(FOrderLocalSize));
}

void TLinkFTP::warnOrderNotSent(bool copyLeft)
{
    QString text = QStringLiteral("Ваш заказ ") + FOrderName + QStringLiteral(" не отправлен. Повторите попытку.");
    if (copyLeft)
        text += QLatin1Char(' ') + ftpservers::LeftCopyText(FOrderName, false);
    msgbox::Application(text, ftpservers::UploadReportCaption(true), msgbox::MB_OK | msgbox::MB_ICONWARNING);
}

void TLinkFTP::NMFTP1Failure(bool& Handled, int command)
{
    const QString name = FtpClient::CommandName(command);
    setStatusText(name.isEmpty() ? QStringLiteral("Неизвестная команда -- неудача")
                                 : name + QStringLiteral(" -- неудача"));
    if (command == FtpClient::cmdDownload || command == FtpClient::cmdUpload) {
        // The status line is cleared when the run ends: the reason stays in
        // the log (the direct road logs its own).
        if (!FUseWinInet && !NMFTP1->LastError().isEmpty())
            Memo()->appendPlainText(FailureReasonLine(NMFTP1->LastError(), NMFTP1->LastReply()));
        if (command == FtpClient::cmdUpload && !FIsReceive && FUploading) {
            QPointer<TLinkFTP> self(this);
            tellUploadOutcome();
            if (!self)
                return;
        }
        FRowFailed = true;
        noteNotReceived();
        if (FRemaining == 0 && FRowPending == 0 && FModalResult == 0)
            endFailedRun();
        Handled = true;
    } else if (command == FtpClient::cmdChangeDir) {
        // One try of the shared folder. When that fails too the row fails:
        // a file sent into whatever folder is current would be lost to the
        // supplier, and one fetched from there would be the wrong one.
        if (!FInFallback && !cancelled() && !serverUnreachable()) {
            FInFallback = true;
            QPointer<TLinkFTP> self(this);
            ChangeRemoteDir(FFallbackDir);
            if (self)
                FInFallback = false;
        } else {
            FDirOk = false;
        }
        Handled = true;
    }
}

void TLinkFTP::endFailedRun()
{
    HangUp();
    markRunRow();
    QString text = QStringLiteral("Обмен файлами завершён.");
    if (FDialType != 1 && FDialType != 3) {
        text += kDisconnectReminder;
        StatusBar()->clearMessage();
    }
    if (FLineDown)
        text += QStringLiteral("\r\nСервер перестал отвечать, обмен остановлен.");
    if (!FNotSent.isEmpty())
        text += QStringLiteral("\r\nНе отправлены файлы : ") + FNotSent.join(QStringLiteral(", "));
    QPointer<TLinkFTP> self(this);
    ShowRunEnd(text);
    if (self)
        setModalResult(1);
}

void TLinkFTP::btnCancelClick()
{
    // Cancel is decided first, so the transfer it stops does not end the run
    // as a failed one; an unpack under way stops too.
    FModalResult = 2;
    StopLongWork();
    QPointer<TLinkFTP> self(this);
    if (FUseWinInet) {
        if (FMyFTP && FMyFTP->HasConnection()) {
            FMyFTP->CloseConnection();
            FMyFTP->CloseSession();
        }
    } else if (NMFTP1->Connected() || NMFTP1->Busy()) {
        NMFTP1->Abort();
        if (!self)
            return;
        NMFTP1->Disconnect();
        if (!self)
            return;
    }
    HangUp();
    StartButton()->setEnabled(true);
    CancelButton()->setEnabled(false);
    FAttempt = 1;
    setModalResult(2);
}

void TLinkFTP::reject()
{
    // Closing the window while rows run, or with the connection up, is Cancel.
    if (FRunning || connectedToServer() || NMFTP1->Busy()) {
        btnCancelClick();
        return;
    }
    FModalResult = 2;
    QDialog::reject();
}
