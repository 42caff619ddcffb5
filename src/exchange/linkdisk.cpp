#include "linkdisk.h"

#include "exchange/filehelpers.h"
#include "exchange/jobgrid.h"
#include "exchange/loadfiles.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/textfile.h"

#include "ui_linkdisk.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

namespace {

constexpr int kStatusColumn = 3;
constexpr int kPathNotFound = 3;
constexpr int kFileNotFound = 2;

QTableWidgetItem* cell(const QString& text)
{
    return new QTableWidgetItem(text);
}

} // namespace

TLinkDisk::TLinkDisk(QWidget* owner) : QDialog(owner), ui(new Ui::TLinkDisk)
{
    ui->setupUi(this);
    Label3 = ui->Label3;
    StringGrid1 = ui->StringGrid1;
    labelFile = ui->labelFile;
    Memo1 = ui->Memo1;
    btnStart = ui->btnStart;
    btnCancel = ui->btnCancel;
    StatusBar1 = ui->StatusBar1;
    ImageList1 = {JobStatusMark(true), JobStatusMark(false)};
    StringGrid1->setItemDelegate(new DrawCellDelegate(
        this, [this](QPainter* p, int col, int row, const QRect& rect) { StringGrid1DrawCell(p, col, row, rect); }));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());

    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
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
    FDoneMark = ImageList1.value(0);
    FFailedMark = ImageList1.value(1);
    labelFile->clear();
}

void TLinkDisk::FormDestroy()
{
    FDoneMark = QPixmap();
    FFailedMark = QPixmap();
}

void TLinkDisk::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TLinkDisk::FormActivate()
{
    if (!FFirstActivate)
        return;
    FFirstActivate = false;
    if (FillJobGrid() == 0)
        btnStart->setEnabled(false);
}

TLoadFiles* TLinkDisk::JobAt(int row) const
{
    if (row < 0 || row >= FRowCount)
        return nullptr;
    const QTableWidgetItem* it = StringGrid1->item(row, 0);
    return it ? reinterpret_cast<TLoadFiles*>(it->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

int TLinkDisk::FillJobGrid()
{
    StringGrid1->setColumnCount(4);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("Операция"), QStringLiteral("Источник"),
                                            QStringLiteral("Приёмник"), QStringLiteral("Прим.")});
    const int widths[4] = {140, 170, 140, 34};
    for (int c = 0; c < 4; ++c)
        StringGrid1->setColumnWidth(c, widths[c]);
    StringGrid1->verticalHeader()->setDefaultSectionSize(18);

    const int count = FJobs ? int(FJobs->size()) : 0;
    StringGrid1->setRowCount(count);
    bool sends = false;
    bool receives = false;
    int masked = 0;
    for (int row = 0; row < count; ++row) {
        TLoadFiles* job = FJobs->at(row);
        if (!job->RemoteDir.isEmpty())
            job->RemoteDir = AddSlash(job->RemoteDir);
        auto* first = cell(job->Title);
        first->setData(Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(job)));
        StringGrid1->setItem(row, 0, first);
        if (job->Direction == 0) {
            sends = true;
            if (job->LocalFile.contains(QLatin1Char('*')))
                ++masked;
            StringGrid1->setItem(row, 1, cell(job->LocalFile));
            StringGrid1->setItem(row, 2, cell(job->RemoteDir));
        } else {
            receives = true;
            if (job->RemoteFile.contains(QLatin1Char('*')))
                ++masked;
            StringGrid1->setItem(row, 1, cell(job->RemoteDir + job->RemoteFile));
            StringGrid1->setItem(row, 2, cell(job->LocalDir));
        }
        StringGrid1->setItem(row, kStatusColumn, cell(QString()));
    }
    FRowCount = count;

    if (sends && !receives)
        setWindowTitle(QStringLiteral("Отправка файлов на дискету / диск"));
    else if (receives && !sends)
        setWindowTitle(QStringLiteral("Получение файлов с дискеты / диска"));
    else
        setWindowTitle(QStringLiteral("Обмен файлами с дискетой / диском"));
    FExpected = FRowCount - masked;
    if (FRowCount == 0)
        msgbox::Application(QStringLiteral("Нет файлов для обмена"), QStringLiteral("Информация"),
                            msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    return FRowCount;
}

void TLinkDisk::setStatusText(const QString& text)
{
    StatusBar1->showMessage(text);
    // the run keeps the event loop busy: paint the progress now
    StatusBar1->repaint();
}

void TLinkDisk::redrawStatusCell(int row)
{
    if (QTableWidgetItem* it = StringGrid1->item(row, kStatusColumn))
        StringGrid1->viewport()->repaint(StringGrid1->visualItemRect(it));
}

void TLinkDisk::ShowJobRow(int row)
{
    StringGrid1->setCurrentCell(row, 0);
    if (QTableWidgetItem* it = StringGrid1->item(row, 0))
        StringGrid1->scrollToItem(it);
    redrawStatusCell(row);
}

void TLinkDisk::btnStartClick()
{
    setStatusText(QStringLiteral("Копирование ..."));
    btnStart->setEnabled(false);
    if (FRowCount == 0) {
        msgbox::Application(QStringLiteral("Нет файлов для копирования."), QStringLiteral("Информация"),
                            msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
        done(QDialog::Accepted);
        return;
    }
    FRunning = true;
    for (int row = 0; row < FRowCount; ++row) {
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
    msgbox::Application(QString::asprintf("Успешно скопировано файлов : %d из %d.", FCopied, FExpected),
                        QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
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
    int error = 0;
    if (!CopyOneFile(source, AddSlash(job->RemoteDir) + name, &error)) {
        copyFailed(job, error);
        return;
    }
    job->Status = 1;
    ++FCopied;
    setStatusText(QString::asprintf("Скопировано файлов : %d", FCopied));
    // the source goes only now that its copy is complete and checked
    if (job->LocalAction == 2)
        CopyFileTo(source, job->LocalArcDir, true);
    else if (job->LocalAction == 1)
        DeleteOneFile(source);
}

void TLinkDisk::runReceive(TLoadFiles* job)
{
    if (job->RemoteDir.isEmpty()) {
        copyFailed(job, kPathNotFound);
        return;
    }
    const QString sourceDir = AddSlash(job->RemoteDir);
    if (job->LocalAction == 2)
        CopyFilesByMask(job->LocalDir, job->LocalArcDir, QStringLiteral("*"), true);
    else if (job->LocalAction == 1)
        DeleteFilesByMask(job->LocalDir, QStringLiteral("*"));

    // The files whose copy is complete; only they are archived or deleted on
    // the supplier's side.
    QStringList copied;
    int error = 0;
    if (job->RemoteFile.contains(QLatin1Char('*'))) {
        // The whole folder is taken: the mask's text is not applied.
        const QStringList found = OrdinaryFiles(sourceDir, QStringLiteral("*.*"));
        error = QFileInfo(NativePath(sourceDir)).isDir() ? kFileNotFound : kPathNotFound;
        for (const QString& name : found) {
            int e = 0;
            if (CopyOneFile(sourceDir + name, job->LocalDir + name, &e))
                copied << name;
            else
                error = e;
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
        if (CopyOneFile(sourceDir + name, job->LocalDir + name, &error)) {
            copied << name;
            UnpackArchive(job->LocalDir + name, job->LocalDir);
        }
    }
    for (const QString& name : copied) {
        if (job->RemoteAction == 2)
            CopyFileTo(sourceDir + name, job->RemoteArcDir, true);
        else if (job->RemoteAction == 1)
            DeleteOneFile(sourceDir + name);
    }

    if (copied.isEmpty()) {
        copyFailed(job, error);
        return;
    }
    job->Status = 1;
    FCopied += int(copied.size());
    setStatusText(QString::asprintf("Скопировано файлов : %d", FCopied));
}

void TLinkDisk::StringGrid1DrawCell(QPainter* painter, int col, int row, const QRect& rect)
{
    if (FRowCount == 0 || col != kStatusColumn)
        return;
    const TLoadFiles* job = JobAt(row);
    if (!job)
        return;
    if (job->Status == 1)
        painter->drawPixmap(rect.left() + 8, rect.top() + 1, FDoneMark);
    else if (job->Status == 2)
        painter->drawPixmap(rect.left() + 8, rect.top() + 1, FFailedMark);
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
