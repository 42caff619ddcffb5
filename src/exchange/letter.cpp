#include "letter.h"

#include "orders/client.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/filehelpers.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/tempnames.h"
#include "platform/textfile.h"
#include "platform/writeerrors.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

namespace {

const QString kAttachmentIndent = QStringLiteral("       ");
// The letter's name in its archive, where the supplier looks for it.
const QString kLetterFileName = QStringLiteral("letter.txt");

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

// An attachment that could not be copied for the letter, as `target`.
TOutcome notCopied(const QString& source, const QString& target, int code)
{
    return ErrorNotice(
        source, QStringLiteral("Не удалось скопировать файл %1 в %2: %3").arg(source, target, FileErrorText(code)));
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
    TOutcome copy(const QString& source, const QString& target)
    {
        int error = 0;
        if (!CopyOneFile(source, target, &error))
            return notCopied(source, target, error);
        m_files << target;
        return {};
    }
    void add(const QString& file) { m_files << file; }
    QStringList files() const { return m_files; }

private:
    QStringList m_files;
};

// The letter's text: its head, which the supplier reads, above the user's
// text; one line for each attachment by the path given.
QString letterText(const TLetter& letter, const QStringList& attached)
{
    QStringList lines{QStringLiteral("Кому : ") + letter.Recipient, QStringLiteral("Тема : ") + letter.Topic,
                      QStringLiteral("Вложенные файлы : ")};
    for (const QString& file : attached)
        lines << kAttachmentIndent + file;
    lines << QStringLiteral("Сообщение : ");
    lines << letter.Lines;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace

QString LetterFolder()
{
    TIniFile ini(IniPath);
    return inikeys::ReadLocalFolder(ini, inikeys::LetterLocalDir).Text();
}

TLetterMade MakeLetter(const TLetter& letter, const QDate& day, const QString& caption)
{
    TLetterMade made;
    const auto failed = [&made](const TOutcome& why) {
        made.Told.Add(why);
        return made;
    };
    // The settings' errors (an INI file that cannot be read, a customer
    // code that is not a number) end the letter as the errors of a command
    // do.
    try {
        const QString folder = LetterFolder();
        int customer;
        QString archiveFolder;
        {
            TIniFile ini(IniPath);
            customer = CustomerCode(ReadCustomer(ini));
            archiveFolder = inikeys::ReadLocalFolder(ini, inikeys::OrEmpty(inikeys::LetterLocalArcDir)).Text();
        }

        // An attachment that is no longer there is left out before the
        // letter names it.
        QStringList attachments;
        for (const QString& file : letter.Attachments) {
            if (QFileInfo(file).isFile())
                attachments << file;
            else
                made.Gone << file;
        }
        for (const QString& file : std::as_const(made.Gone))
            made.Told.Add(TNotice::Application(
                file, QStringLiteral("Файл вложения ") + file + QStringLiteral(" не найден и не будет отправлен."),
                caption, msgbox::MB_OK | msgbox::MB_ICONWARNING));

        // Every file this letter leaves behind or sends is the program's own
        // and bears the letter's name, so that no letter replaces another one
        // here, in the archive folder or at the supplier; the user's files
        // are only read. The letter appears in the letters folder whole, or
        // not at all when the program is stopped on the way.
        if (!QFileInfo(NativePath(folder)).isDir())
            return failed(ErrorNotice(folder, QStringLiteral("Не найден каталог %1")
                                                  .arg(QDir::cleanPath(QDir(NativePath(folder)).absolutePath()))));
        const QString stem = folder + letterStem(folder, archiveFolder, customer, DayOfYear(day));
        const QStringList names = distinctNames(attachments);
        const QString letterFile = stem + QStringLiteral(".txt");

        // Packed, the letter is "letter.txt" beside the attachments, as the
        // supplier reads it, and the archive is its one file.
        const QString archive = stem + QStringLiteral(".rar");
        bool packed = false;
        // A machine without the packer sends the letter unpacked, with no
        // error to show; a packer that is there and fails says why.
        if (PackerInstalled(archive)) {
            QTemporaryDir work(TempTemplate(folder));
            if (!work.isValid())
                return failed(ErrorNotice(folder, QStringLiteral("Не удалось создать папку в %1").arg(folder)));
            // named below the letters folder as the user knows it
            const QString workDir = folder + QFileInfo(work.path()).fileName() + QLatin1Char('/');
            LetterCopies packedFiles;
            for (qsizetype i = 0; i < attachments.size(); ++i)
                if (const TOutcome copied = packedFiles.copy(attachments[i], workDir + names[i]); !copied.Ok())
                    return failed(copied);
            const QString text = workDir + kLetterFileName;
            if (const TOutcome saved = TrySaveTextFile(text, letterText(letter, attachments)); !saved.Ok())
                return failed(ErrorNotice(text, saved.Text()));
            packedFiles.add(text);
            // The packer is waited for: only an archive that is there now is
            // sent.
            const TOutcome packing = PackFiles(LocalPath(archive), packedFiles.files());
            made.Told.Add(packing);
            packed = packing.Ok() && FileExists(archive);
        }

        QStringList files;
        if (packed) {
            files << archive;
        } else {
            // Unpacked, each attachment goes as a copy named after the
            // letter, and the letter's head names each as the supplier
            // receives it; all of them take their places in one change of
            // the folder.
            TFolderChange change(NativePath(folder));
            int err = 0;
            if (!change.Open(&err) || !QDir().mkdir(change.StagingFolder()))
                return failed(ErrorNotice(letterFile, WriteErrorText(letterFile, err ? err : errno)));
            for (qsizetype i = 0; i < attachments.size(); ++i) {
                files << stem + QLatin1Char('_') + names[i];
                const QString staged = JoinPath(change.StagingFolder(), ExtractFileName(files.last()));
                int error = 0;
                if (!CopyOneFile(attachments[i], staged, &error))
                    return failed(notCopied(attachments[i], files.last(), error));
                change.Place(staged, NativePath(files.last()));
            }
            QByteArray bytes;
            TOutcome written = EncodeText(letterText(letter, files), bytes);
            if (written.Ok())
                written = change.Write(NativePath(letterFile), bytes);
            if (written.Ok())
                written = change.Commit();
            if (!written.Ok())
                return failed(ErrorNotice(letterFile, written.Text()));
            files << letterFile;
        }
        made.Files = files;
        return made;
    } catch (const std::exception& e) {
        return failed(ExceptionNotice(e));
    }
}
