#include "linkdisk.h"

#include "exchange/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "platform/filechange.h"
#include "platform/msgbox.h"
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
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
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
    const QList<TLoadFiles*> jobs = FJobs ? *FJobs : QList<TLoadFiles*>();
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
    btnStart->setEnabled(false);
    if (FJobCount == 0) {
        ShowInformation(QStringLiteral("Нет файлов для копирования."));
        done(QDialog::Accepted);
        return;
    }
    FRunning = true;
    for (int row = 0; row < FJobCount; ++row) {
        ShowJobRow(row);
        StringGrid1->viewport()->update();
        TLoadFiles* job = JobAt(row);
        if (job->Direction == 0)
            runSend(job);
        else
            runReceive(job);
        redrawStatusCell(row);
    }
    FRunning = false;
    ShowRunEnd(QString::asprintf("Успешно скопировано файлов : %d из %d.", FCopied, FExpected));
    done(QDialog::Accepted);
}

void TLinkDisk::copyFailed(TLoadFiles* job, int errorCode)
{
    job->Status = 2;
    setStatusText(QString::asprintf("Невозможно скопировать файл. Ошибка #%d.", errorCode));
}

void TLinkDisk::runSend(TLoadFiles* job)
{
    // A job without a remote folder has nowhere to go: copying it into the
    // current folder would report an order as sent that never left.
    if (job->RemoteDir.isEmpty()) {
        copyFailed(job, kPathNotFound);
        return;
    }
    const QString name = ExtractFileName(job->LocalFile);
    const QString source = job->LocalDir + name;
    const QString remoteDir = NativePath(AddSlash(job->RemoteDir));
    const QString target = remoteDir + name;
    // A copy of this file that a killed send left half-made goes first.
    RemoveTempsFor(remoteDir, name);
    int error = 0;
    if (!CopyOneFile(source, target, &error)) {
        copyFailed(job, error);
        return;
    }
    // The source goes only now that its copy is complete and checked; a
    // file that cannot go is not sent either, so its copy goes instead. A
    // copy that cannot be taken back has reached the supplier.
    QString why;
    if (!FinishSentFile(*job, source, &why)) {
        const bool takenBack = QFile::remove(target);
        const QString text = SentFileStaysText(why, takenBack);
        setStatusText(text);
        msgbox::Application(text, QStringLiteral("Ошибка при отправке файла"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
        if (takenBack) {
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
        copyFailed(job, kPathNotFound);
        return;
    }
    const QString sourceDir = NativePath(AddSlash(job->RemoteDir));
    ClearLocalFolder(job);

    // The files whose copy is complete; only they are archived or deleted on
    // the supplier's side.
    QStringList copied;
    const qsizetype notReceivedBefore = FNotReceived.size();
    int error = 0;
    if (job->RemoteFile.contains(QLatin1Char('*'))) {
        // The whole folder is taken: the mask's text is not applied.
        const QStringList found = OrdinaryFiles(sourceDir, QStringLiteral("*.*"));
        error = QFileInfo(sourceDir).isDir() ? kFileNotFound : kPathNotFound;
        for (const QString& name : found) {
            int e = 0;
            if (ReceiveOneFile(sourceDir + name, job->LocalDir + name, &e)) {
                copied << name;
            } else {
                error = e;
                FNotReceived << name;
            }
        }
        if (!copied.isEmpty()) {
            // every file found is expected, so that a failed one shows in the count
            FExpected += int(found.size());
            UnpackArchive(job->LocalDir + QStringLiteral("*.zip"), job->LocalDir);
            UnpackArchive(job->LocalDir + QStringLiteral("*.rar"), job->LocalDir);
        } else {
            FExpected += 1;
        }
    } else {
        const QString name = ExtractFileName(job->RemoteFile);
        if (ReceiveOneFile(sourceDir + name, job->LocalDir + name, &error)) {
            copied << name;
            UnpackArchive(job->LocalDir + name, job->LocalDir);
        } else {
            FNotReceived << name;
        }
    }
    for (const QString& name : copied) {
        if (job->RemoteAction == 2)
            CopyFileTo(sourceDir + name, job->RemoteArcDir, true);
        else if (job->RemoteAction == 1)
            DeleteOneFile(sourceDir + name);
    }

    FCopied += int(copied.size());
    // The row is done only when every file it lists came.
    if (copied.isEmpty() || FNotReceived.size() > notReceivedBefore) {
        copyFailed(job, error);
        return;
    }
    job->Status = 1;
    setStatusText(QString::asprintf("Скопировано файлов : %d", FCopied));
}

void TLinkDisk::StringGrid1DblClick()
{
    ShowCellFile();
}

void TLinkDisk::ShowCellFile()
{
    labelFile->clear();
    StatusBar1->clearMessage();
    Memo1->clear();
    const int col = StringGrid1->currentColumn();
    const QTableWidgetItem* it = StringGrid1->currentItem();
    const QString name = it ? it->text() : QString();
    if (!name.contains(QLatin1String(".txt")) || (col != 1 && col != 2))
        return;
    TextReader reader;
    if (!reader.Open(name)) {
        StatusBar1->showMessage(QStringLiteral("Невозможно открыть файл ") + name);
        return;
    }
    labelFile->setText(QStringLiteral("Содержание файла ") + name);
    QString piece;
    while (reader.ReadPiece(piece, 511)) {
        if (piece.endsWith(QLatin1Char('\n')))
            piece.chop(1);
        Memo1->appendPlainText(piece);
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
