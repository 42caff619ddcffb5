// The settings dialog's OK: every tab back into the INI file, the buyer's
// document folders, and the control file of changed settings.

#include "pagesdlg.h"

#include "app/mainform.h"
#include "app/scrambler.h"
#include "exchange/winehttp.h"
#include "orders/client.h"
#include "platform/colorbox.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/killpoint.h"
#include "platform/paths.h"
#include "platform/radiogroup.h"
#include "platform/stringgrid.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "ui_pagesdlg.h"

#include <QDir>
#include <QFile>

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
    const QString folder = ini.ReadString(QStringLiteral("Ini"), QStringLiteral("LocalDir"), QStringLiteral(".\\Ini\\"));
    const QString name = ChangedSettingsFileName(folder, moment);
    // Only the last level is made; a folder that exists or cannot be made
    // shows when the file is written.
    if (!folder.isEmpty())
        QDir().mkdir(NativePath(folder));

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

void RecordPendingSettingsChanges()
{
    if (!QFile::exists(NativePath(IniRecordPendingPath)))
        return;
    if (QFile::exists(NativePath(IniBackupPath)))
        RecordChangedSettings(IniPath, IniBackupPath, QDateTime::currentDateTime());
    QFile::remove(NativePath(IniRecordPendingPath));
}

void TPagesDlg::OKBtnClick()
{
    // Every tab reaches the INI file in one write, or nothing does.
    TIniFile ini(IniPath);
    TIniBatch batch(ini);
    auto text = [&ini](const char* section, const char* key, const QString& value) {
        ini.WriteString(QString::fromLatin1(section), QString::fromLatin1(key), value);
    };
    auto flag = [&ini](const char* section, const char* key, const QAbstractButton* box) {
        ini.WriteInteger(QString::fromLatin1(section), QString::fromLatin1(key), box->isChecked() ? 1 : 0);
    };
    auto choice = [&ini](const char* section, const char* key, const TRadioGroup* group) {
        ini.WriteInteger(QString::fromLatin1(section), QString::fromLatin1(key), group->ItemIndex());
    };

    // 2. The administrator tab, written also when it is hidden.
    choice("Setting", "ChangeOtsr", ui->rgChangeOtsr);
    text("Setting", "DollarMult", ui->editDollarMult->text());
    flag("Setting", "DollarToRubl", ui->cbDollarToRubl);
    QString markup = ui->editPercRozn->text();
    for (qsizetype i = 0; i < markup.size(); ++i)
        if (markup.at(i) == QLatin1Char('.') || markup.at(i) == QLatin1Char(',')) {
            markup.truncate(i);
            ui->editPercRozn->setText(markup);
            break;
        }
    text("Setting", "PercRozn", markup);

    // 3., 4.
    choice("Connect", "In", ui->rgInetIn);
    choice("Connect", "Out", ui->rgInetOut);
    flag("Connect", "ShowLinkMenu", ui->cbShowLinkMenu);
    flag("Connect", "AutoStart", ui->cbAutoStart);
    flag("Proxy", "ProxyUse", ui->cbLANProxyUse);
    text("Proxy", "Host", ui->editProxyHost->text());
    text("Proxy", "Port", ui->editProxyPort->text());
    text("Proxy", "User", ui->editProxyUser->text());
    text("Proxy", "Password", ScramblePassword(ui->editProxyPass->text()));

    // 5., 6. One site for both: the modem section gets the very texts of
    // the Internet one, scrambled values included.
    const QString inetPassword = ScramblePassword(ui->editPassFTPInet->text());
    const QString inetRoot = ScramblePassword(ui->editDirRootFTPInet->text());
    text("FTPInet", "Host", ui->editHostFTPInet->text());
    text("FTPInet", "Port", ui->editPortFTPInet->text());
    text("FTPInet", "User", ui->editUserFTPInet->text());
    text("FTPInet", "Password", inetPassword);
    flag("FTPInet", "Passive", ui->cbPassiveFTPInet);
    text("FTPInet", "DirRoot", inetRoot);
    flag("FTPInet", "Common", ui->cbCommonFTP);
    const bool common = ui->cbCommonFTP->isChecked();
    text("FTPModem", "Host", (common ? ui->editHostFTPInet : ui->editHostFTPModem)->text());
    text("FTPModem", "Port", (common ? ui->editPortFTPInet : ui->editPortFTPModem)->text());
    text("FTPModem", "User", (common ? ui->editUserFTPInet : ui->editUserFTPModem)->text());
    text("FTPModem", "Password", common ? inetPassword : ScramblePassword(ui->editPassFTPModem->text()));
    flag("FTPModem", "Passive", common ? ui->cbPassiveFTPInet : ui->cbPassiveFTPModem);
    text("FTPModem", "DirRoot", common ? inetRoot : ScramblePassword(ui->editDirRootFTPModem->text()));

    // 7.
    text("Dialup", "User", ui->editUserDialup->text());
    text("Dialup", "Password", ScramblePassword(ui->editPassDialup->text()));
    text("Dialup", "Domain", ui->editDomain->text());
    text("Dialup", "Phone", ui->EditPhone1->text());
    text("Dialup", "Phone2", ui->EditPhone2->text());
    text("Dialup", "Phone3", ui->EditPhone3->text());
    flag("Dialup", "Use1", ui->RadioPhone1);
    flag("Dialup", "Use2", ui->RadioPhone2);
    flag("Dialup", "Use3", ui->RadioPhone3);
    choice("Dialup", "Pulse", ui->rgTonePulse);
    choice("Dialup", "TypeDialer", ui->rgTypeDialer);
    text("Dialup", "Tonwell", ui->EditTonwell->text());

    // 8. The body as lines ended by CR LF; the file keeps the first line.
    text("Mail", "Host", ui->Edit8->text());
    text("Mail", "Port", ui->Edit9->text());
    text("Mail", "User", ui->Edit10->text());
    text("Mail", "FromName", ui->Edit11->text());
    text("Mail", "FromAddress", ui->Edit12->text());
    text("Mail", "ToAddress", ui->Edit13->text());
    text("Mail", "Subject", ui->Edit14->text());
    QString body;
    const QString memo = ui->Memo1->toPlainText();
    if (!memo.isEmpty())
        for (const QString& line : memo.split(QLatin1Char('\n')))
            body += line + QStringLiteral("\r\n");
    text("Mail", "Body", body);

    // 9. to 14.
    text("PriceList", "FileName", ui->editFileNamePrc->text());
    text("PriceList", "Web", ui->Edit6->text());
    text("PriceList", "FTPDir", ui->RemoteDirTxt->text());
    text("PriceList", "DiskDir", ui->Edit15->text());
    text("PriceList", "LocalDir", ui->Edit7->text());
    text("PriceList", "PriceXLT", ui->editPriceXLT->text());
    flag("PriceList", "ShowFilterWarGroup", ui->cbShowFilterWarGroup);

    text("Order", "FTPDir", ui->LocalDirTxt->text());
    text("Order", "DiskDir", ui->Edit16->text());
    text("Order", "LocalOrdDir", ui->EditCurCustom->text());
    text("Order", "LocalOrdArcDir", ui->EditSendCustom->text());
    text("Order", "OrderXLT", ui->editOrderXLT->text());
    flag("Order", "CustomIncrement", ui->CheckBoxIncrement);
    flag("Order", "ShowLast", ui->cbShowLast);
    choice("Order", "CheckQnt", ui->rgCheckQnt);

    text("Update", "Web", ui->editUpdateWeb->text());
    text("Update", "FTPDir", ui->editUpdateFTP->text());
    text("Update", "DiskDir", ui->editUpdateDisk->text());
    text("Update", "LocalDir", ui->editUpdateLocal->text());
    text("Update", "MainDir", ui->editUpdateMain->text());

    text("Ini", "FTPDir", ui->editFTPDirIni->text());
    text("Ini", "DiskDir", ui->editDiskDirIni->text());
    text("Ini", "LocalDir", ui->editLocalDirIni->text());

    text("Help", "HelpFile", ui->EditHelp->text());

    ini.WriteInteger(QStringLiteral("Color"), QStringLiteral("Background"), ui->ColorBoxBackground->Selected());
    ini.WriteInteger(QStringLiteral("Color"), QStringLiteral("Font"), ui->ColorBoxFont->Selected());

    // 15. A row without a code is removed, whatever the rows below hold.
    const QString client = QStringLiteral("Client");
    for (int r = 1; r < ui->StringGrid1->RowCount(); ++r) {
        if (ui->StringGrid1->Cells(0, r).isEmpty())
            ini.DeleteKey(client, QString::number(r));
        else
            ini.WriteString(client, QString::number(r), clientValue(ui->StringGrid1, r));
    }
    // 16.
    ini.WriteString(client, QStringLiteral("Buyer"), clientValue(ui->StringGridBuyer, 1));
    ini.WriteString(client, QStringLiteral("Customer"), clientValue(ui->StringGridCustomer, 1));
    text("Client", "Contract", ui->editContract->text());

    // 17., 18. The buyer's own document folders.
    const int buyerCode = StrToIntDef(
        ini.ReadString(client, QStringLiteral("Buyer"), QStringLiteral("0;")).section(QLatin1Char(';'), 0, 0), 0);
    const QString docFolder = QString::asprintf("d%05d", buyerCode);
    if (ini.ReadInteger(QStringLiteral("FTPInet"), QStringLiteral("Anonymous"), 0) == 0)
        ui->EditDocsRemote->setText(docFolder);
    if (!ui->EditDocsInet->text().isEmpty()) {
        QString scheme, host, folder, file;
        SplitUrl(ui->EditDocsInet->text(), scheme, host, folder, file);
        ui->EditDocsInet->setText(scheme + QStringLiteral("//") + host + QLatin1Char('/') + docFolder + QLatin1Char('/'));
    }

    // 19.
    text("Docs", "WebDir", ui->EditDocsInet->text());
    text("Docs", "FTPDir", ui->EditDocsRemote->text());
    text("Docs", "DiskDir", ui->EditDocsDisk->text());
    text("Docs", "LocalDocDir", ui->EditDocsToday->text());
    text("Docs", "LocalDocArcDir", ui->EditDocsArc->text());
    text("Otkaz", "LocalDir", ui->editDirOtkaz->text());
    text("Izves", "LocalDir", ui->editDirIzves->text());
    text("Izves", "LocalArcDir", ui->editDirIzvArc->text());
    text("Docs", "WidthF", ui->EditWidthF->text());
    text("Docs", "WidthN", ui->EditWidthN->text());
    text("Docs", "WidthP", ui->EditWidthP->text());
    text("Docs", "Height", ui->EditHeight->text());
    text("Docs", "Editor", ui->EditWinWord->text());
    flag("Docs", "LoadDocOnStart", ui->cbLoadDocOnStart);
    flag("Docs", "DeleteFromFTP", ui->cbDeleteFromFTP);
    flag("Docs", "ShowZIPWindow", ui->cbShowZIPWindow);

    // 20.
    choice("Letter", "TypeLink", ui->rgLetter);
    text("Letter", "Email1", ui->editEmail1->text());
    text("Letter", "Email2", ui->editEmail2->text());
    text("Letter", "Email3", ui->editEmail3->text());
    text("Letter", "FTPDir", ui->editLetterFTPDir->text());
    text("Letter", "LocalDir", ui->editLetterLocalDir->text());
    text("Letter", "LocalArcDir", ui->editLetterLocalArcDir->text());

    // 21. Fixed widths replace what the order form stored.
    flag("ColWidths", "Change", ui->cbColWidthsChange);
    ini.WriteInteger(QStringLiteral("ColWidths"), QStringLiteral("1"), ui->cbShowColumnWarCod->isChecked() ? 50 : 0);
    ini.WriteInteger(QStringLiteral("ColWidths"), QStringLiteral("14"), ui->cbShowColumnPrcNoNDS->isChecked() ? 56 : 0);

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
        QFile::remove(NativePath(IniRecordPendingPath));
}
