/*
 * Shows one news file in a modal dialog. FormCreate disables the shell's News command and looks up
 * the file, trying a ".txt" name when the first is missing. loadFile then reads it either as RTF
 * or as cp1251 text. FHoldsNewsItem pairs that disable with a single re-enable in FormClose, which
 * is reached from done, closeEvent and the destructor; resetting the flag makes the later calls do
 * nothing. When no file is found, showEvent queues a reject.
 */
#include "formnews.h"

#include "docs/docfile.h"
#include "docs/rtfreader.h"
#include "platform/cp1251.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/printing.h"
#include "settings/shell.h"
#include "ui_formnews.h"

#include <QCloseEvent>
#include <QIcon>
#include <QPrinter>
#include <QShowEvent>

TFormNews* FormNews = nullptr;

TFormNews::TFormNews(const QString& newsFile, QWidget* owner)
    : QDialog(owner), ui(new Ui::TFormNews), FNewsFile(newsFile)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = ui->Panel1;
    btnPrint = ui->btnPrint;
    btnClose = ui->btnClose;
    RichEdit1 = ui->RichEdit1;
    btnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btnClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));

    // 16 pixels on a 96 dpi screen; in points, so that printing keeps the size.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(12);
    RichEdit1->setFont(font);
    RichEdit1->setFocus();

    connect(btnPrint, &QPushButton::clicked, this, [this] { RunCommand([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    FormNews = this;
    FormCreate();
}

TFormNews::~TFormNews()
{
    FormClose();
    if (FormNews == this)
        FormNews = nullptr;
    delete ui;
}

void TFormNews::FormCreate()
{
    if (Shell) {
        // The flag is set only when a Shell exists, so FormClose re-enables only what this window
        // disabled.
        FHoldsNewsItem = true;
        Shell->EnableCommand(ShellCommand::News, false);
    }
    // The file is named in this machine's form.
    const QString name = FNewsFile;
    QString file = FindLocalFileNoCase(LocalPath(name));
    // An empty result means not found; the same name is then tried with its extension changed, so
    // "NEWS.RTF" falls back to "NEWS.txt".
    if (file.isEmpty())
        file = FindLocalFileNoCase(LocalPath(ChangeFileExt(name, QStringLiteral(".txt"))));
    FShownFile = file;
    if (!file.isEmpty())
        RunCommand([&] { loadFile(file); });
}

void TFormNews::loadFile(const QString& file)
{
    const QByteArray data = ReadViewerFile(LocalPath(file));
    // RTF is detected from the bytes, not from the file name.
    if (rtf::IsRtf(data)) {
        rtf::ReadRtf(data, RichEdit1->document());
        return;
    }
    QString text = cp1251::decode(data);
    // CRLF is handled before a lone CR, so "a\r\nb" becomes "a\nb" rather than "a\n\nb".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    RichEdit1->setPlainText(text);
}

void TFormNews::FormClose()
{
    if (FHoldsNewsItem && Shell)
        Shell->EnableCommand(ShellCommand::News, true);
    FHoldsNewsItem = false;
}

void TFormNews::btnPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Новости"));
    if (!printing::DefaultPrinter(printer, this, FShownFile))
        return;
    // The box's document is printed as shown, rich formatting included.
    RichEdit1->print(&printer);
}

void TFormNews::done(int result)
{
    // A reject or accept may end the dialog without a closeEvent, so the command is re-enabled
    // here as well.
    FormClose();
    QDialog::done(result);
}

void TFormNews::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Nothing to show: the window closes as soon as its modal loop runs.
    if (FShownFile.isEmpty())
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TFormNews::closeEvent(QCloseEvent* event)
{
    FormClose();
    QDialog::closeEvent(event);
}
