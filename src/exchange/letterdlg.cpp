#include "letterdlg.h"

#include "settings/inikeys.h"
#include "platform/filehelpers.h"
#include "orders/client.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/tempnames.h"
#include "platform/writeerrors.h"
#include "platform/filelistpanel.h"
#include "platform/cp1251.h"
#include "platform/cp1251validator.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "settings/workspacefiles.h"
#include "ui_letterdlg.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cerrno>

namespace {

const QString kAttachmentIndent = QStringLiteral("       ");
// The letter's name in its archive, where the supplier looks for it.
const QString kLetterFileName = QStringLiteral("letter.txt");

QString letterFolder()
{
    TIniFile ini(IniPath);
    return inikeys::ReadLocalFolder(ini, inikeys::LetterLocalDir).Text();
}

// Whether a file of the folder (in this machine's form) has a name that
// begins with the prefix (letter case ignored).
bool folderHasPrefix(const QString& folder, const QString& prefix)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (name.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// The name every file of one letter begins with: the sender and the day of
// the year ("%05dl%03d"), as the day's letter archive is named. A later
// letter of the day, whose name a file of the letters folder or of their
// archive folder bears already, takes the first free "_2", "_3", ... after it.
QString letterStem(const QString& folder, const QString& archiveFolder, int customer, int day)
{
    const QString day0 = QString::asprintf("%05dl%03d", customer, day);
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? day0 : day0 + QLatin1Char('_') + QString::number(n);
        bool taken = false;
        for (const QString& follow : {QStringLiteral("."), QStringLiteral("_")})
            taken = taken || folderHasPrefix(folder, stem + follow) || folderHasPrefix(archiveFolder, stem + follow);
        if (!taken)
            return stem;
    }
}

// Names of their own for the attachments within one letter: the first file
// of a name keeps it, a later one, and one named as the letter file is,
// gets "_2", "_3", ... before its extension.
QStringList distinctNames(const QStringList& files)
{
    QStringList names{kLetterFileName};
    for (const QString& file : files) {
        const QString name = ExtractFileName(file);
        QString unique = name;
        const QString ext = ExtractFileExt(name);
        for (int n = 2; names.contains(unique, Qt::CaseInsensitive); ++n)
            unique = name.left(name.size() - ext.size()) + QLatin1Char('_') + QString::number(n) + ext;
        names << unique;
    }
    return names.mid(1);
}

// Copies of files made for one letter; they go again unless kept.
class LetterCopies {
public:
    LetterCopies() = default;
    LetterCopies(const LetterCopies&) = delete;
    LetterCopies& operator=(const LetterCopies&) = delete;
    ~LetterCopies()
    {
        for (const QString& f : std::as_const(m_files))
            QFile::remove(f);
    }
    // Copies a file; a failure is the class library's error.
    void copy(const QString& source, const QString& target)
    {
        int error = 0;
        if (!CopyOneFile(source, target, &error))
            throw EInOutError(QStringLiteral("Не удалось скопировать файл %1 в %2: %3")
                                  .arg(source, target, FileErrorText(error)));
        m_files << target;
    }
    void add(const QString& file) { m_files << file; }
    QStringList files() const { return m_files; }
    void keep() { m_files.clear(); }

private:
    QStringList m_files;
};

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
        if (RunCommand([this] { btnStartClick(); }) && m_sent)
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
    QString error;
    if (!m_attachments->ShowSelected(&error) && !error.isEmpty())
        StatusBar1->showMessage(error);
}

void TFormLetter::btnStartClick()
{
    m_sent = false;
    const int day = DayOfYear(QDate::currentDate());
    const QString folder = letterFolder();
    int customer;
    QString archiveFolder;
    {
        TIniFile ini(IniPath);
        customer = CustomerCode(ReadCustomer(ini));
        archiveFolder = inikeys::ReadLocalFolder(ini, inikeys::OrEmpty(inikeys::LetterLocalArcDir)).Text();
    }

    // An attachment that is no longer there is dropped before the letter
    // names it.
    QStringList gone;
    for (int i = ListBox1->count() - 1; i >= 0; --i)
        if (!QFileInfo(ListBox1->item(i)->text()).isFile()) {
            gone.prepend(ListBox1->item(i)->text());
            delete ListBox1->takeItem(i);
        }
    for (const QString& file : std::as_const(gone))
        msgbox::Application(QStringLiteral("Файл вложения ") + file + QStringLiteral(" не найден и не будет отправлен."),
                            windowTitle(), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    const QStringList attachments = Files();

    // The head of the letter, which the supplier reads, above the user's
    // text; one line for each attachment by the path given.
    const auto letterText = [this](const QStringList& attached) {
        QStringList lines{QStringLiteral("Кому : ") + cbAddress->currentText(),
                          QStringLiteral("Тема : ") + editTopic->text(), QStringLiteral("Вложенные файлы : ")};
        for (const QString& file : attached)
            lines << kAttachmentIndent + file;
        lines << QStringLiteral("Сообщение : ");
        lines << memoLines(memoText);
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    };

    // Every file this letter leaves behind or sends is the program's own and
    // bears the letter's name, so that no letter replaces another one here,
    // in the archive folder or at the supplier; the user's files are only
    // read. The letter appears in the letters folder whole, or not at all
    // when the program is stopped on the way.
    if (!QFileInfo(NativePath(folder)).isDir())
        throw EInOutError(QStringLiteral("Не найден каталог %1").arg(QDir::cleanPath(QDir(NativePath(folder)).absolutePath())));
    const QString stem = folder + letterStem(folder, archiveFolder, customer, day);
    const QStringList names = distinctNames(attachments);
    const QString letterFile = stem + QStringLiteral(".txt");

    // Packed, the letter is "letter.txt" beside the attachments, as the
    // supplier reads it, and the archive is its one file.
    const QString archive = stem + QStringLiteral(".rar");
    bool packed = false;
    // A machine without the packer sends the letter unpacked, with no error
    // to show; a packer that is there and fails says why.
    if (PackerInstalled(archive)) {
        QTemporaryDir work(TempTemplate(folder));
        if (!work.isValid())
            throw EInOutError(QStringLiteral("Не удалось создать папку в %1").arg(folder));
        // named below the letters folder as the user knows it
        const QString workDir = folder + QFileInfo(work.path()).fileName() + QLatin1Char('/');
        LetterCopies packedFiles;
        for (qsizetype i = 0; i < attachments.size(); ++i)
            packedFiles.copy(attachments[i], workDir + names[i]);
        SaveTextFile(workDir + kLetterFileName, letterText(attachments));
        packedFiles.add(workDir + kLetterFileName);
        // The packer is waited for: only an archive that is there now is sent.
        const TOutcome packing = PackFiles(LocalPath(archive), packedFiles.files());
        msgbox::Show(packing);
        packed = packing.Ok() && FileExists(archive);
    }

    QStringList files;
    if (packed) {
        files << archive;
    } else {
        // Unpacked, each attachment goes as a copy named after the letter,
        // and the letter's head names each as the supplier receives it; all
        // of them take their places in one change of the folder.
        TFolderChange change(NativePath(folder));
        int err = 0;
        if (!change.Open(&err) || !QDir().mkdir(change.StagingFolder()))
            throw EInOutError(WriteErrorText(letterFile, err ? err : errno));
        for (qsizetype i = 0; i < attachments.size(); ++i) {
            files << stem + QLatin1Char('_') + names[i];
            const QString staged = JoinPath(change.StagingFolder(), ExtractFileName(files.last()));
            int error = 0;
            if (!CopyOneFile(attachments[i], staged, &error))
                throw EInOutError(QStringLiteral("Не удалось скопировать файл %1 в %2: %3")
                                      .arg(attachments[i], files.last(), FileErrorText(error)));
            change.Place(staged, NativePath(files.last()));
        }
        QByteArray bytes;
        QString error;
        if (!EncodeText(letterText(files), bytes, &error) || !change.Write(NativePath(letterFile), bytes, &error))
            throw EInOutError(error);
        files << letterFile;
        if (!change.Commit(&error))
            throw EInOutError(error);
    }
    {
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(files);
    }
    m_sent = true;
}
