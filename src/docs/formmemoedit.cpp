/*
 * Shows one text file chosen by the user in a fixed-pitch box and prints it. The constructor wires
 * the buttons, styles the box, points the global FormMemoEdit at itself and runs FormCreate, which
 * asks for the file at once. Cancelling the dialog marks the window closed at creation and
 * schedules its deletion. Loading and printing both run inside RunCommand. Printing takes the
 * document's font setting from ReadDocFont and prints the box's text line by line.
 */
#include "formmemoedit.h"

#include "docs/docfile.h"
#include "docs/docprint.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/printing.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"
#include "ui_formmemoedit.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPageSize>
#include <QPrinter>

TFormMemoEdit* FormMemoEdit = nullptr;

namespace {

// Room for one line: documents are read whole, line by line.
constexpr int kLineRoom = 1 << 28;

} // namespace

TFormMemoEdit::TFormMemoEdit(QWidget* parent) : QWidget(parent), ui(new Ui::TFormMemoEdit)
{
    ui->setupUi(this);
    // Closing frees the widget; the destructor clears FormMemoEdit only while it still points
    // here, so a newer viewer keeps its entry.
    setAttribute(Qt::WA_DeleteOnClose);
    Panel1 = ui->Panel1;
    btnPrint = ui->btnPrint;
    btnClose = ui->btnClose;
    Memo1 = ui->Memo1;
    btnPrint->setIcon(QIcon::fromTheme(QStringLiteral("document-print")));
    btnClose->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));

    QFont font(QStringLiteral("Courier New"));
    // The list of families gives fallbacks when Courier New is absent, and the TypeWriter hint is
    // a last resort, so columns stay aligned.
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setPixelSize(11);
    Memo1->setFont(font);
    QPalette pal = Memo1->palette();
    pal.setColor(QPalette::Base, Qt::white);
    Memo1->setPalette(pal);

    OpenDialog1.Title = QStringLiteral("Открыть файл");
    OpenDialog1.Filter = QStringLiteral("Текстовые файлы|*.txt|Все файлы|*.*");

    connect(btnPrint, &QPushButton::clicked, this, [this] { RunCommand([this] { btnPrintClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &TFormMemoEdit::closeWindow);

    // The global points at this window before the file dialog runs, even if that dialog is then
    // cancelled.
    FormMemoEdit = this;
    FormCreate();
}

TFormMemoEdit::~TFormMemoEdit()
{
    if (FormMemoEdit == this)
        FormMemoEdit = nullptr;
    delete ui;
}

void TFormMemoEdit::FormCreate()
{
    Memo1->clear();
    {
        TIniFile ini(IniPath);
        OpenDialog1.InitialDir = inikeys::ReadLocalPath(ini, inikeys::DocsLocalDocDir).Text();
    }
    if (!OpenDialog1.Execute(ShellWindow())) {
        FClosedAtCreation = true;
        // deleteLater rather than delete, because the constructor is still on the stack; callers
        // check ClosedAtCreation before showing the window.
        deleteLater();
        return;
    }
    // One absolute native path feeds the title, the print job name and ReadDocFont.
    FFileName = QDir::toNativeSeparators(QFileInfo(NativePath(OpenDialog1.FileName)).absoluteFilePath());
    RunCommand([this] {
        const QByteArray data = ReadViewerFile(LocalPath(FFileName));
        TextReader reader;
        reader.SetBytes(data);
        QStringList lines;
        QString line;
        while (reader.ReadLine(line, kLineRoom))
            lines << line;
        // Lines are joined with '\n' whatever the file's own line ends were, so the box holds one
        // paragraph per line.
        Memo1->setPlainText(lines.join(QLatin1Char('\n')));
        setWindowTitle(QStringLiteral("Документ ") + FFileName);
    });
}

void TFormMemoEdit::btnPrintClick()
{
    const TDocFont box = ReadDocFont(FFileName);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(printing::JobTitle(QStringLiteral("документ ") + FFileName));
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    // The page is A4 landscape with 5 mm margins and is set up before DefaultPrinter; when that
    // returns false nothing is printed.
    printer.setPageMargins(QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    if (!printing::DefaultPrinter(printer, this, FFileName))
        return;
    // Splitting on '\n' undoes the join made when loading, giving one entry per line of the box.
    PrintDocLines(printer, Memo1->toPlainText().split(QLatin1Char('\n')), box);
}

void TFormMemoEdit::closeWindow()
{
    // Inside an MDI area the frame must close too, so the sub-window is closed; otherwise the
    // widget closes itself.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}
