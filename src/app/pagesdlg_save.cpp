// The settings dialog's OK: every tab back into the INI file, the buyer's
// document folders, and the control file of changed settings.

#include "pagesdlg.h"

#include "app/inikeys.h"
#include "app/mainform.h"
#include "app/scrambler.h"
#include "exchange/joblist.h"
#include "exchange/winehttp.h"
#include "orders/client.h"
#include "platform/colorbox.h"
#include "platform/exceptions.h"
#include "platform/filechange.h"
#include "platform/inifile.h"
#include "platform/killpoint.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/stringgrid.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "ui_pagesdlg.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <cerrno>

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

QString RecordChangedSettings(const QString& iniPath, const QString& backupPath, const QDateTime& moment)
{
    TIniFile backup(backupPath);
    TIniBatch backupRead(backup);
    TIniFile ini(iniPath);
    TIniBatch iniRead(ini);
    const QString folder = inikeys::Read(ini, inikeys::IniLocalDir);
    const QString name = ChangedSettingsFileName(folder, moment);
    // Only the last level is made; a folder that exists or cannot be made
    // shows when the file is written.
    if (!folder.isEmpty())
        QDir().mkdir(NativePath(folder));
    {
        // A record kept in a supplier's folder is never read, written or
        // given permissions through a link there.
        GuardSupplierFolders(ini);
        const QString native = NativePath(name);
        const nofollow::Folder place(ExtractFilePath(native));
        if (place.guarded()
            && (place.isOpen() ? place.isLink(ExtractFileName(native)) : place.error() == ELOOP))
            throw EInOutError(QStringLiteral("Невозможно записать файл %1: ссылка в папке поставщика пропущена")
                                  .arg(name));
    }

    // Keys of a file of the same minute stay; the file is written once.
    TIniFile control(name);
    TIniBatch record(control);
    bool recorded = false;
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
            recorded = true;
        }
    }
    // The changes hold scrambled passwords too: the file is readable by
    // whom the INI file is.
    bool made = false;
    if (recorded)
        TakePermissionsOf(name, iniPath, &made);
    try {
        record.Commit();
    } catch (...) {
        if (made)
            QFile::remove(NativePath(name));
        throw;
    }
    QFile::remove(NativePath(backupPath));
    return recorded ? name : QString();
}

const QString IniRecordPendingPath = QStringLiteral(".\\pelmar.~ok");

QString LocalIniRecordPendingPath()
{
    return NativePath(IniRecordPendingPath);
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
        QString error;
        if (!SafeWriteFile(IniRecordPendingPath, QByteArray(), &error))
            throw EInOutError(error);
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
