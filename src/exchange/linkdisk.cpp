#include "linkdisk.h"

#include "platform/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "platform/filechange.h"
#include "platform/msgbox.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include "ui_linkdisk.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>

namespace {

constexpr int kStatusColumn = 3;
constexpr int kPathNotFound = 3;
constexpr int kFileNotFound = 2;

} // namespace

TLinkDisk::TLinkDisk(QWidget* owner) : TLinkDialog(owner, 0, kStatusColumn), ui(new Ui::TLinkDisk)
{
    ui->setupUi(this);
    labelFile = ui->labelFile;
    SetUpJobDialog(ui);
    connect(JobGrid(), &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    FormCreate();
}

TLinkDisk::~TLinkDisk()
{
    FormDestroy();
    delete ui;
}

void TLinkDisk::FormCreate()
{
    FCopied = 0;
    FExpected = 0;
    FFirstActivate = true;
    TakeStatusMarks();
    labelFile->clear();
}

void TLinkDisk::FormDestroy()
{
    ReleaseStatusMarks();
}

void TLinkDisk::FormActivate()
{
    ActivateJobGrid();
}

int TLinkDisk::FillJobGrid()
{
    const QList<TLoadFiles*> jobs = Jobs() ? *Jobs() : QList<TLoadFiles*>();
    for (TLoadFiles* job : jobs)
        if (!job->RemoteDir.isEmpty())
            job->RemoteDir = AddSlash(job->RemoteDir);
    // "Прим." needs the remark column a few pixels wider than the layout's 34
    // in this desktop's fonts
    const int masked = FillJobRows(JobGridHeaders(), {140, 170, 140, 36}, [](TLoadFiles* job) {
        return QStringList{job->Title} + JobSourceAndTarget(job) + QStringList{QString()};
    });

    const QString captions[] = {QStringLiteral("Отправка файлов на дискету / диск"),
                                QStringLiteral("Получение файлов с дискеты / диска"),
                                QStringLiteral("Обмен файлами с дискетой / диском")};
    setWindowTitle(captions[JobListDirection(jobs)]);
    FExpected = FJobCount - masked;
    if (FJobCount == 0)
        ShowInformation(QStringLiteral("Нет файлов для обмена"));
    return FJobCount;
}

void TLinkDisk::btnStartClick()
{
    setStatusText(QStringLiteral("Копирование ..."));
    StartButton()->setEnabled(false);
    if (FJobCount == 0) {
        ShowInformation(QStringLiteral("Нет файлов для копирования."));
        done(QDialog::Accepted);
        return;
    }
    // Each job's folder at the supplier is foreign ground, as the folders the
    // job list was built with are.
    QStringList supplierFolders = nofollow::GuardedRoots();
    for (int row = 0; row < FJobCount; ++row)
        if (!JobAt(row)->RemoteDir.isEmpty())
            supplierFolders << NativePath(JobAt(row)->RemoteDir);
    nofollow::SetGuardedRoots(supplierFolders);
    FRunning = true;
    for (int row = 0; row < FJobCount; ++row) {
        ShowJobRow(row);
        JobGrid()->viewport()->update();
        TLoadFiles* job = JobAt(row);
        if (job->Direction == 0)
            runSend(job);
        else
            runReceive(job);
        redrawStatusCell(row);
    }
    FRunning = false;
    QString text = QString::asprintf("Успешно скопировано файлов : %d из %d.", FCopied, FExpected);
    for (const QString& notSent : std::as_const(FNotSent))
        text += QStringLiteral("\r\n") + notSent;
    FSkippedLinks.removeDuplicates();
    if (!FSkippedLinks.isEmpty())
        text += QStringLiteral("\r\nПропущены ссылки в папке поставщика : ") + FSkippedLinks.join(QStringLiteral(", "));
    ShowRunEnd(text);
    done(QDialog::Accepted);
}

void TLinkDisk::copyFailed(TLoadFiles* job, int errorCode, const QString& file, const QString& folder)
{
    job->Status = 2;
    const QString text =
        QStringLiteral("Невозможно скопировать файл %1 в папку %2: %3.").arg(file, folder, FileErrorText(errorCode));
    setStatusText(text);
    // a file that did not go is named again when the run ends
    if (job->Direction == 0)
        FNotSent << text;
}

QString TLinkDisk::linkOnTheWay(const QString& source, const QString& target)
{
    for (const QString& path : {source, target}) {
        const nofollow::Folder folder(ExtractFilePath(path));
        if (!folder.isOpen() && folder.error() == ELOOP)
            return folder.linkStep();
        const QString name = ExtractFileName(path);
        if (folder.isForeignLink(name) || (path == target && folder.guarded() && folder.isLink(name)))
            return path;
    }
    return QString();
}

void TLinkDisk::folderFailed(TLoadFiles* job, const nofollow::Folder& folder)
{
    int code = folder.error() == ENOTDIR || folder.error() == ENOENT ? kPathNotFound : 5;
    if (folder.error() == ELOOP) {
        code = kForeignLinkCode;
        FSkippedLinks << (folder.linkStep().isEmpty() ? folder.shown() : folder.linkStep());
    }
    job->Status = 2;
    setStatusText(
        QStringLiteral("Невозможно скопировать файлы папки %1: %2.").arg(folder.shown(), FileErrorText(code)));
}

void TLinkDisk::runSend(TLoadFiles* job)
{
    // A job without a remote folder has nowhere to go: copying it into the
    // current folder would report an order as sent that never left.
    const QString name = ExtractFileName(job->LocalFile);
    if (job->RemoteDir.isEmpty()) {
        copyFailed(job, kPathNotFound, job->LocalDir.Text() + name, job->RemoteDir);
        return;
    }
    const QString source = job->LocalDir.Text() + name;
    const QString remoteDir = NativePath(AddSlash(job->RemoteDir));
    const QString target = remoteDir + name;
    {
        // A copy of this file that a killed send left half-made goes first.
        const nofollow::Folder remote(remoteDir);
        if (!remote.isOpen() && remote.error() == ELOOP) {
            folderFailed(job, remote);
            return;
        }
        if (remote.isOpen())
            RemoveTempsFor(remote.path(), name);
    }
    int error = 0;
    if (!CopyOneFile(source, target, &error)) {
        if (error == kForeignLinkCode)
            FSkippedLinks << linkOnTheWay(source, target);
        copyFailed(job, error, source, remoteDir);
        return;
    }
    // The source goes only now that its copy is complete and checked; a
    // file that cannot go is not sent either, so its copy goes instead. A
    // copy that cannot be taken back has reached the supplier.
    if (const TSentFileEnd end = FinishSentFile(*job, source); !end.Outcome.Ok()) {
        const bool takenBack = DeleteOneFile(target);
        const QString text = SentFileStaysText(end.Outcome.Text(), takenBack, end.Changed);
        setStatusText(text);
        msgbox::Application(text, QStringLiteral("Ошибка при отправке файла"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
        if (!SentFileCounts(takenBack, end.Changed)) {
            job->Status = 2;
            return;
        }
    }
    job->Status = 1;
    ++FCopied;
    setStatusText(QString::asprintf("Скопировано файлов : %d", FCopied));
}

void TLinkDisk::runReceive(TLoadFiles* job)
{
    if (job->RemoteDir.isEmpty()) {
        copyFailed(job, kPathNotFound, ExtractFileName(job->RemoteFile), job->LocalDir.Text());
        return;
    }
    const QString sourceDir = NativePath(AddSlash(job->RemoteDir));
    {
        // A supplier's folder that turned into a link is not read.
        const nofollow::Folder source(sourceDir);
        if (!source.isOpen() && source.error() == ELOOP) {
            folderFailed(job, source);
            FExpected += 1;
            return;
        }
    }
    // The supplier's archive folder lies in its own folder.
    const QString arcDir = job->RemoteAction == 2 ? NativePath(AddSlash(job->RemoteArcDir)) : QString();
    const bool arcInside =
        job->RemoteAction != 2 || nofollow::RootOf(arcDir) == nofollow::RootOf(sourceDir);
    ClearLocalFolder(job);

    // The files whose copy is complete (and unpacked, when archives); only
    // they are archived or deleted on the supplier's side.
    QStringList copied;
    const qsizetype notReceivedBefore = FNotReceived.size();
    const QString localDir = job->LocalDir.Text();
    int error = 0;
    // what the row's status line ends with when a file did not come
    QString problem;
    auto notReceived = [&](const QString& name, int code) {
        error = code;
        FNotReceived << QStringLiteral("%1 (%2)").arg(name, FileErrorText(code));
        problem = QStringLiteral("Невозможно скопировать файл %1 в папку %2: %3.")
                      .arg(sourceDir + name, localDir, FileErrorText(code));
    };
    // A file whose place in the local folder a file of this run took stays
    // where it is.
    auto receive = [&](const QString& name) {
        if (const TOutcome place = PlaceFree(localDir, name); !place.Ok()) {
            problem = place.Text();
            return;
        }
        int e = 0;
        if (ReceiveOneFile(sourceDir + name, localDir + name, &e)) {
            PlaceTaken(localDir, name);
            copied << name;
            return;
        }
        if (e == kForeignLinkCode)
            FSkippedLinks << linkOnTheWay(sourceDir + name, localDir + name);
        notReceived(name, e);
    };
    // An archive that could not be unpacked counts as not received: it
    // stays at the supplier for a later receive.
    auto unpack = [&](const QString& name) {
        const TUnpacking unpacking = UnpackReceived(job->LocalDir.Append(name), job->LocalDir);
        if (unpacking.How != TUnpacked::Not)
            return;
        copied.removeOne(name);
        FNotReceived << QStringLiteral("%1 (%2)").arg(name, unpacking.Why);
        problem = QStringLiteral("Невозможно распаковать файл %1: %2.").arg(localDir + name, unpacking.Why);
    };
    if (job->RemoteFile.contains(QLatin1Char('*'))) {
        // The whole folder is taken: the mask's text is not applied.
        QStringList links;
        const QStringList found = OrdinaryFiles(LocalPath(sourceDir), QStringLiteral("*.*"), &links);
        for (const QString& link : links)
            FSkippedLinks << sourceDir + link;
        error = QFileInfo(sourceDir).isDir() ? kFileNotFound : kPathNotFound;
        for (const QString& name : found)
            receive(name);
        if (!copied.isEmpty()) {
            // every file found is expected, so that a failed one shows in the count
            FExpected += int(found.size());
            // the archives this row brought, ".zip" ones first
            for (const char* ext : {".zip", ".rar"})
                for (const QString& name : QStringList(copied))
                    if (name.endsWith(QLatin1String(ext), Qt::CaseInsensitive))
                        unpack(name);
        } else {
            FExpected += 1;
        }
    } else {
        const QString name = ExtractFileName(job->RemoteFile);
        receive(name);
        if (!copied.isEmpty())
            unpack(name);
    }
    bool arcFailed = false;
    for (const QString& name : copied) {
        if (job->RemoteAction == 2) {
            // A file that cannot go into the archive stays where it was.
            if (!arcInside || !CopyFileTo(sourceDir + name, arcDir, true))
                arcFailed = true;
        } else if (job->RemoteAction == 1) {
            DeleteOneFile(sourceDir + name);
        }
    }

    FCopied += int(copied.size());
    // The row is done only when every file it lists came.
    if (copied.isEmpty() || FNotReceived.size() > notReceivedBefore) {
        if (problem.isEmpty())
            problem =
                QStringLiteral("Невозможно скопировать файлы папки %1: %2.").arg(sourceDir, FileErrorText(error));
        setStatusText(problem);
        job->Status = 2;
        return;
    }
    job->Status = 1;
    if (!arcInside)
        setStatusText(QStringLiteral("Файлы не перенесены в папку %1: она вне папки поставщика.").arg(arcDir));
    else if (arcFailed)
        setStatusText(QStringLiteral("Не все файлы перенесены в папку %1.").arg(arcDir));
    else
        setStatusText(QString::asprintf("Скопировано файлов : %d", FCopied));
}

void TLinkDisk::StringGrid1DblClick()
{
    ShowCellFile();
}

void TLinkDisk::ShowCellFile()
{
    labelFile->clear();
    StatusBar()->clearMessage();
    Memo()->clear();
    const int col = JobGrid()->currentColumn();
    const QTableWidgetItem* it = JobGrid()->currentItem();
    const QString name = it ? it->text() : QString();
    if (!name.contains(QLatin1String(".txt")) || (col != 1 && col != 2))
        return;
    TextReader reader;
    if (!reader.Open(name)) {
        StatusBar()->showMessage(QStringLiteral("Невозможно открыть файл ") + name);
        return;
    }
    labelFile->setText(QStringLiteral("Содержание файла ") + name);
    QString piece;
    while (reader.ReadPiece(piece, 511)) {
        if (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        Memo()->appendPlainText(piece);
    }
}

void TLinkDisk::btnCancelClick()
{
    reject();
}

void TLinkDisk::reject()
{
    // a copy run ends only by itself
    if (FRunning)
        return;
    QDialog::reject();
}

void TLinkDisk::closeEvent(QCloseEvent* e)
{
    if (FRunning) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
