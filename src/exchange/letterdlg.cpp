#include "letterdlg.h"

#include "app/mainform.h"
#include "exchange/filehelpers.h"
#include "platform/exceptions.h"
#include "platform/filelistpanel.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "ui_letterdlg.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

namespace {

const QString kDefaultLetterDir = QStringLiteral(".\\Let\\");
const QString kAttachmentIndent = QStringLiteral("       ");

QString letterFolder()
{
    TIniFile ini(IniPath);
    return AddSlash(
        NativePath(ini.ReadString(QStringLiteral("Letter"), QStringLiteral("LocalDir"), kDefaultLetterDir)));
}

// The lines of a memo as the memo counts them: a final line break opens no
// further line, and an empty text has none.
QStringList memoLines(const QPlainTextEdit* memo)
{
    QStringList lines = memo->toPlainText().split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

TFormLetter::TFormLetter(QWidget* owner) : QDialog(owner), ui(new Ui::TFormLetter)
{
    ui->setupUi(this);
    cbAddress = ui->cbAddress;
    editTopic = ui->editTopic;
    memoText = ui->memoText;
    ListBox1 = ui->ListBox1;
    Memo1 = ui->Memo1;
    btnAdd = ui->btnAdd;
    btnDel = ui->btnDel;
    btnStart = ui->btnStart;
    btnCancel = ui->btnCancel;
    StatusBar1 = ui->StatusBar1;
    m_attachments = std::make_unique<FileListPanel>(ListBox1, Memo1);

    FileListPanel::SetUpOpenDialog(OpenDialog1, QStringLiteral("Выбор файла"));

    // A fixed dialog border, centred on the desktop.
    dialogs::FixBorder(this);
    dialogs::CentreOnDesktop(this);

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDelClick(); }); });
    // OK is the button's result whatever happens while the letter is sent.
    connect(btnStart, &QPushButton::clicked, this, [this] {
        setResult(QDialog::Accepted);
        RunCommand([this] { btnStartClick(); });
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(memoText, &QPlainTextEdit::textChanged, this, [this] { memoTextChange(); });
    // The user's choice of a line; the handlers' own selections block the signal.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });

    FormCreate();
}

TFormLetter::~TFormLetter()
{
    delete ui;
}

QStringList TFormLetter::Files() const
{
    return m_attachments->Files();
}

void TFormLetter::updateStartButton()
{
    btnStart->setEnabled(ListBox1->count() > 0 || !memoLines(memoText).isEmpty());
}

void TFormLetter::FormCreate()
{
    updateStartButton();
}

void TFormLetter::memoTextChange()
{
    updateStartButton();
}

void TFormLetter::btnAddClick()
{
    OpenDialog1.InitialDir = letterFolder();
    if (OpenDialog1.Execute(this)) {
        m_attachments->Append(QFileInfo(NativePath(OpenDialog1.FileName)).absoluteFilePath());
        ShowSelectedFile();
    }
    updateStartButton();
}

void TFormLetter::btnDelClick()
{
    if (!m_attachments->RemoveSelected())
        return;
    if (ListBox1->count() > 0)
        ShowSelectedFile();
    updateStartButton();
}

void TFormLetter::ListBox1Click()
{
    ShowSelectedFile();
}

void TFormLetter::ShowSelectedFile()
{
    StatusBar1->clearMessage();
    QString error;
    if (!m_attachments->ShowSelected(&error) && !error.isEmpty())
        StatusBar1->showMessage(error);
}

void TFormLetter::btnStartClick()
{
    const int day = DayOfYear(QDate::currentDate());
    const QString folder = letterFolder();
    QString customer;
    {
        TIniFile ini(IniPath);
        customer = ini.ReadString(QStringLiteral("Client"), QStringLiteral("Customer"), QStringLiteral("0;"))
                       .section(QLatin1Char(';'), 0, 0);
    }

    // The head of the letter, which the supplier reads, above the user's text.
    QStringList lines{QStringLiteral("Кому : ") + cbAddress->currentText(),
                      QStringLiteral("Тема : ") + editTopic->text(), QStringLiteral("Вложенные файлы : ")};
    for (const QString& file : Files())
        lines << kAttachmentIndent + file;
    lines << QStringLiteral("Сообщение : ");
    lines << memoLines(memoText);
    memoText->setPlainText(lines.join(QLatin1Char('\n')));

    const QString letterFile = folder + QStringLiteral("letter.txt");
    SaveTextFile(letterFile, lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    ListBox1->addItem(letterFile);

    const QString archive = QString::asprintf("%s%05dl%03d.rar", qUtf8Printable(folder), StrToInt(customer), day);
    // The packer is waited for: only an archive that is there now is sent;
    // otherwise the loose files are.
    if (PackFiles(archive, Files()) && FileExists(archive)) {
        ListBox1->clear();
        ListBox1->addItem(archive);
    }
}
