#include "letterdlg.h"

#include "exchange/letter.h"
#include "platform/cp1251.h"
#include "platform/cp1251validator.h"
#include "platform/filelistpanel.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "ui_letterdlg.h"

#include <QComboBox>
#include <QDate>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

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
    // The status text stays when the last attachment goes.
    m_attachments = std::make_unique<FileListPanel>(
        ListBox1, Memo1, FileListPanel::Dialog{[this] { ShowSelectedFile(); }, [this] { updateStartButton(); }, {}});
    // The letter file is Windows-1251.
    editTopic->setValidator(new Cp1251Validator(editTopic));
    RestrictToCp1251(memoText);

    FileListPanel::SetUpOpenDialog(OpenDialog1, QStringLiteral("Выбор файла"));

    // A fixed dialog border, centred on the desktop.
    dialogs::FixBorder(this);
    dialogs::CentreOnDesktop(this);

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDelClick(); }); });
    // A letter that could not be made keeps the dialog open, so that
    // nothing typed is lost.
    connect(btnStart, &QPushButton::clicked, this, [this] {
        btnStartClick();
        if (m_sent)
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
    OpenDialog1.InitialDir = LetterFolder();
    if (OpenDialog1.Execute(this)) {
        const QString path = QFileInfo(NativePath(OpenDialog1.FileName)).absoluteFilePath();
        // The letter names each attachment in Windows-1251.
        if (!cp1251::canEncode(path)) {
            msgbox::Application(QStringLiteral("Файл ") + path
                                    + QStringLiteral(" нельзя вложить: в его имени есть символы, которых нет в "
                                                     "кодировке Windows-1251."),
                                windowTitle(), msgbox::MB_OK | msgbox::MB_ICONWARNING);
        } else {
            m_attachments->Append(path);
            ShowSelectedFile();
        }
    }
    updateStartButton();
}

void TFormLetter::btnDelClick()
{
    m_attachments->DelClick();
}

void TFormLetter::ListBox1Click()
{
    ShowSelectedFile();
}

void TFormLetter::ShowSelectedFile()
{
    StatusBar1->clearMessage();
    if (const QString why = m_attachments->ShowSelected().Text(); !why.isEmpty())
        StatusBar1->showMessage(why);
}

void TFormLetter::btnStartClick()
{
    m_sent = false;
    const TLetter letter{cbAddress->currentText(), editTopic->text(), memoLines(memoText), Files()};
    const TLetterMade made = MakeLetter(letter, QDate::currentDate(), windowTitle());
    for (int i = ListBox1->count() - 1; i >= 0; --i)
        if (made.Gone.contains(ListBox1->item(i)->text()))
            delete ListBox1->takeItem(i);
    msgbox::Show(made.Told);
    if (made.Files.isEmpty())
        return;
    {
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(made.Files);
    }
    m_sent = true;
}
