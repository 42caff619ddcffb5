// The settings dialog's OK: every tab back into the INI file, the buyer's
// document folders, and the control file of changed settings.

#include "pagesdlg.h"

#include "app/mainform.h"
#include "exchange/joblist.h"
#include "exchange/winehttp.h"
#include "orders/client.h"
#include "platform/colorbox.h"
#include "platform/exceptions.h"
#include "platform/msgbox.h"
#include "platform/tempnames.h"
#include "platform/writeerrors.h"
#include "platform/inifile.h"
#include "platform/killpoint.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/stringgrid.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "platform/faults.h"
#include "platform/filechange.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"
#include "ui_pagesdlg.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The six cells of a row, each followed by ";".
QString clientValue(const TStringGrid* grid, int row)
{
    QStringList fields;
    for (int c = 0; c < kClientFields; ++c)
        fields << grid->Cells(c, row);
    return ClientValue(fields);
}

} // namespace

QString ChangedSettingsFileName(const QString& folderText, const QDateTime& moment)
{
    const QDate d = moment.date();
    const QTime t = moment.time();
    const long number = d.month() * 1000000L + d.day() * 10000L + t.hour() * 100L + t.minute();
    return folderText + QString::asprintf("%08ld", number) + QStringLiteral(".ini");
}

namespace {

[[noreturn]] void refuseRecord(const QString& name, int err)
{
    throw EInOutError(err == ELOOP ? QStringLiteral("Невозможно записать файл %1: ссылка в папке поставщика пропущена")
                                         .arg(name)
                                   : WriteErrorText(name, err));
}

// Makes the last level of the record's folder, through its parent's open
// folder: in the supplier's folder no link on the way is followed. One that
// exists, or cannot be made, shows when the record is written.
void makeRecordFolder(const QString& folderText)
{
    QString native = NativePath(folderText);
    while (native.size() > 1 && native.endsWith(QLatin1Char('/')))
        native.chop(1);
    const QString last = ExtractFileName(native);
    if (last.isEmpty() || last == QLatin1String(".") || last == QLatin1String(".."))
        return;
    const nofollow::Folder parent(ExtractFilePath(native));
    if (parent.isOpen())
        ::mkdirat(parent.fd(), QFile::encodeName(last).constData(), 0777);
}

// The record of the same minute that is already in the folder, to add the
// new keys to: only a plain file with no other name is read. One with more
// names (a hard link to a file elsewhere) is not read, and the new record
// takes its name. In the supplier's folder a link at the name is refused;
// in the user's own folder the user's link is read.
QByteArray existingRecord(const nofollow::Folder& place, const QString& base, const QString& name)
{
    const QByteArray n = QFile::encodeName(base);
    struct stat st;
    if (::fstatat(place.fd(), n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return QByteArray();
    const bool link = S_ISLNK(st.st_mode);
    if (link && place.guarded())
        refuseRecord(name, ELOOP);
    const int fd = ::openat(place.fd(), n.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (link ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        if (errno == ENOENT)
            return QByteArray();
        refuseRecord(name, errno);
    }
    QFile f;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuseRecord(name, EISDIR);
    }
    if (st.st_nlink != 1 || !f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QByteArray();
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        refuseRecord(name, EIO);
    return bytes;
}

// Writes the record as a new file of the folder: made under a temporary name
// that no other file has, given the permissions of the INI file (it holds
// scrambled passwords too), written whole and synced, then named, and the
// folder synced. Whatever stood at the name is replaced, never changed: a
// record cut short never bears the name the exchange sends.
void writeRecord(const nofollow::Folder& place, const QString& base, const QString& name, const QByteArray& bytes,
                 mode_t mode)
{
    QByteArray temp;
    int fd = -1;
    for (int n = 0; fd < 0 && n < 100; ++n) {
        temp = QFile::encodeName(ExtractFileName(TempTemplate(QString(), base))
                                     .replace(QStringLiteral("XXXXXX"),
                                              QString::number(QRandomGenerator::global()->generate() % 1000000)
                                                  .rightJustified(6, QLatin1Char('0'))));
        fd = ::openat(place.fd(), temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            refuseRecord(name, errno);
    }
    if (fd < 0)
        refuseRecord(name, EEXIST);
    const auto failed = [&](int err) {
        ::close(fd);
        ::unlinkat(place.fd(), temp.constData(), 0);
        refuseRecord(name, err ? err : EIO);
    };
    if (::fchmod(fd, mode) != 0)
        failed(errno);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const int refused = faults::Injected(faults::Call::Write, name);
        const ssize_t n = refused ? -1 : ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && !refused && errno == EINTR)
            continue;
        if (n <= 0)
            failed(refused ? refused : n == 0 ? ENOSPC : errno);
        done += n;
        killpoint::Reached("settings-record-writing");
    }
    if (!SyncFile(fd, name))
        failed(errno);
    ::close(fd);
    const int refused = faults::Injected(faults::Call::Rename, name);
    if (refused || ::renameat(place.fd(), temp.constData(), place.fd(), QFile::encodeName(base).constData()) != 0) {
        const int e = refused ? refused : errno;
        ::unlinkat(place.fd(), temp.constData(), 0);
        refuseRecord(name, e);
    }
    if (!place.sync())
        refuseRecord(name, errno ? errno : EIO);
}

} // namespace

QString RecordChangedSettings(const QString& iniPath, const QString& backupPath, const QDateTime& moment)
{
    TIniFile backup(backupPath);
    TIniBatch backupRead(backup);
    TIniFile ini(iniPath);
    TIniBatch iniRead(ini);
    const QString folder = inikeys::Read(ini, inikeys::IniLocalDir);
    const QString name = ChangedSettingsFileName(folder, moment);
    // A record kept in a supplier's folder is read, written and given its
    // permissions only through the folder opened once, never through a
    // link there or by its path.
    GuardSupplierFolders(ini);
    if (!folder.isEmpty())
        makeRecordFolder(folder);
    const QString native = NativePath(name);
    const nofollow::Folder place(ExtractFilePath(native));
    if (!place.isOpen())
        refuseRecord(name, place.guarded() && place.error() == ELOOP ? ELOOP : place.error());
    const QString base = ExtractFileName(native);

    // Keys of a file of the same minute stay; the file is written once.
    TIniFile control(name);
    control.BeginUpdateFrom(existingRecord(place, base, name));
    const QStringList sections = backup.ReadSections();
    for (const QString& section : sections) {
        const QStringList keys = backup.ReadSection(section);
        for (const QString& key : keys) {
            const QString current = ini.ReadString(section, key, QString());
            const QString old = backup.ReadString(section, key, QString());
            if (current == old)
                continue;
            // Scrambled values change at every save; what they hold counts.
            if ((key == QLatin1String("Password") || key == QLatin1String("DirRoot"))
                && UnscramblePassword(current) == UnscramblePassword(old))
                continue;
            control.WriteStoredString(section, key, ini.ReadStoredString(section, key, QString()));
        }
    }
    const bool recorded = control.UpdateChanged();
    if (recorded) {
        struct stat model;
        const mode_t mode =
            ::stat(QFile::encodeName(NativePath(iniPath)).constData(), &model) == 0 ? model.st_mode & 0777 : 0600;
        writeRecord(place, base, name, control.UpdateBytes(), mode);
    }
    control.CancelUpdate();
    QFile::remove(NativePath(backupPath));
    return recorded ? name : QString();
}

void RecordPendingSettingsChanges()
{
    if (!QFile::exists(LocalIniRecordPendingPath()))
        return;
    if (QFile::exists(LocalIniBackupPath()))
        RecordChangedSettings(IniPath, IniBackupPath, QDateTime::currentDateTime());
    QFile::remove(LocalIniRecordPendingPath());
}

QString TPagesDlg::wholePercRozn()
{
    QString markup = ui->editPercRozn->text();
    for (qsizetype i = 0; i < markup.size(); ++i)
        if (markup.at(i) == QLatin1Char('.') || markup.at(i) == QLatin1Char(',')) {
            markup.truncate(i);
            ui->editPercRozn->setText(markup);
            break;
        }
    return markup;
}

// The body as lines ended by CR LF; the file keeps the first line.
QString TPagesDlg::mailBody() const
{
    QString body;
    const QString memo = ui->Memo1->toPlainText();
    if (!memo.isEmpty())
        for (const QString& line : memo.split(QLatin1Char('\n')))
            body += line + QStringLiteral("\r\n");
    return body;
}

void TPagesDlg::saveClientGrids(TIniFile& ini)
{
    // A row without a code is removed, whatever the rows below hold.
    for (int r = 1; r < ui->StringGrid1->RowCount(); ++r) {
        if (ui->StringGrid1->Cells(0, r).isEmpty())
            inikeys::Remove(ini, inikeys::ClientNumbered, r);
        else
            inikeys::Write(ini, inikeys::ClientNumbered, r, clientValue(ui->StringGrid1, r));
    }
    inikeys::Write(ini, inikeys::ClientBuyer, clientValue(ui->StringGridBuyer, 1));
    inikeys::Write(ini, inikeys::ClientCustomer, clientValue(ui->StringGridCustomer, 1));
}

// The buyer's own document folders, from the buyer's code just written.
void TPagesDlg::setBuyerDocFolders(const TIniFile& ini)
{
    const int buyerCode =
        StrToIntDef(inikeys::Read(ini, inikeys::ClientBuyerOrCodeZero).section(QLatin1Char(';'), 0, 0), 0);
    const QString docFolder = QString::asprintf("d%05d", buyerCode);
    if (!inikeys::Read(ini, inikeys::FTPInetAnonymous))
        ui->EditDocsRemote->setText(docFolder);
    if (!ui->EditDocsInet->text().isEmpty()) {
        QString scheme, host, folder, file;
        SplitUrl(ui->EditDocsInet->text(), scheme, host, folder, file);
        ui->EditDocsInet->setText(scheme + QStringLiteral("//") + host + QLatin1Char('/') + docFolder + QLatin1Char('/'));
    }
}

void TPagesDlg::OKBtnClick()
{
    // Every tab reaches the INI file in one write, or nothing does.
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    for (const TSettingBinding& binding : bindings())
        if (binding.save)
            binding.save(ini);

    // A change written to the INI file either reaches the control file or is
    // found again by the next start: the mark goes to disk first.
    if (FBackupMade) {
        const TOutcome marked = SafeWriteFile(IniRecordPendingPath, QByteArray());
        if (!marked.Ok())
            throw EInOutError(marked.Text());
    }
    batch.Commit();
    killpoint::Reached("settings-written");

    // 22. The settings are saved by now: a control file that cannot be
    // written is reported, the backup copy and the mark stay and the dialog
    // closes.
    if (FBackupMade && RunCommand([] { RecordChangedSettings(IniPath, IniBackupPath, QDateTime::currentDateTime()); }))
        QFile::remove(LocalIniRecordPendingPath());
    // Without the backup copy the changes are taken against the INI file as
    // the dialog read it, from a private copy outside the workspace.
    if (!FBackupMade && FHaveIniAsRead)
        RunCommand([this] {
            QTemporaryFile asRead(TempTemplate(QDir::tempPath(), QStringLiteral("pelmar.~in")));
            if (!asRead.open() || asRead.write(FIniAsRead) != FIniAsRead.size() || !asRead.flush())
                throw EInOutError(WriteErrorText(asRead.fileName(), errno, asRead.errorString()));
            asRead.close();
            RecordChangedSettings(IniPath, asRead.fileName(), QDateTime::currentDateTime());
        });
}
