// Enrolment with the supplier: step 1 sends the firm details (the
// registration dialog), step 2 takes the codes that the supplier assigned,
// sets up the account and fetches the order sender's settings file.

#include "app/enrolment.h"

#include "app/mainform.h"
#include "app/registrationdlg.h"
#include "app/registrcoddlg.h"
#include "app/scrambler.h"
#include "app/settingsfiles.h"
#include "exchange/exchangedialogs.h"
#include "exchange/joblist.h"
#include "exchange/loadfiles.h"
#include "orders/fields.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/sysutils.h"

#include <QLineEdit>
#include <QScopeGuard>

void SetEnrolmentFormats()
{
    FormatSettings().ShortDateFormat = QStringLiteral("yymmdd");
    FormatSettings().LongTimeFormat = QStringLiteral("hhmm");
}

QString EnrolmentFileName(const QDateTime& moment)
{
    const TIniFile ini(IniPath);
    const QString folder = AddSlash(
        NativePath(ini.ReadString(QStringLiteral("Letter"), QStringLiteral("LocalDir"), QStringLiteral(".\\Let\\"))));
    return folder + QStringLiteral("reg") + DateToStr(moment.date()) + TimeToStr(moment.time())
           + QStringLiteral(".txt");
}

QString EnrolmentLine(const QStringList& fields)
{
    QString line;
    for (const QString& f : fields)
        line += f + QLatin1Char(';');
    return line + QLatin1Char('\n');
}

namespace {

// Step 2 after the codes dialog closed with OK.
void setUpAccount(const QString& buyerText, const QString& senderText, const QString& password)
{
    // 1. The codes.
    if (buyerText.isEmpty() || senderText.isEmpty())
        return;
    const int buyer = ScanInt(buyerText);
    const int sender = ScanInt(senderText);
    if (buyer == 0)
        return;

    const QString ftpInet = QStringLiteral("FTPInet");
    const QString ftpModem = QStringLiteral("FTPModem");
    const QString dialup = QStringLiteral("Dialup");
    const QString client = QStringLiteral("Client");
    const QString user = QStringLiteral("User");
    const QString pass = QStringLiteral("Password");
    int in;
    {
        TIniFile ini(IniPath);
        // 2. The buyer's own documents folder on the server.
        const bool anonymous = ini.ReadInteger(ftpInet, QStringLiteral("Anonymous"), 0) != 0;
        if (!anonymous)
            ini.WriteString(QStringLiteral("Docs"), QStringLiteral("FTPDir"), QString::asprintf("d%05d", buyer));
        // 3. The FTP account.
        if (!password.isEmpty()) {
            const QString scrambled = ScramblePassword(password);
            ini.WriteString(ftpInet, pass, scrambled);
            ini.WriteString(ftpModem, pass, scrambled);
            const QString userName =
                ini.ReadString(ftpInet, QStringLiteral("UserPrefix"), QString()) + QString::asprintf("%05d", buyer);
            if (!anonymous) {
                ini.WriteString(ftpInet, user, userName);
                ini.WriteString(ftpModem, user, userName);
            }
            if (ini.ReadInteger(dialup, QStringLiteral("UserAsFTP"), 0) != 0) {
                ini.WriteString(dialup, pass, scrambled);
                ini.WriteString(dialup, user, userName);
            }
        }
        // 4. The codes; from now on the program starts enrolled.
        ini.WriteString(client, QStringLiteral("Customer"), QString::number(sender) + QLatin1Char(';'));
        ini.WriteString(client, QStringLiteral("Buyer"), QString::number(buyer) + QLatin1Char(';'));
        in = ini.ReadInteger(QStringLiteral("Connect"), QStringLiteral("In"), 2);
    }

    // 5. and 6. The order sender's files of the buyer's folder, its settings
    // file among them.
    const QString settingsFile =
        AddSlash(NativePath(TIniFile(IniPath).ReadString(QStringLiteral("Docs"), QStringLiteral("LocalDocDir"),
                                                         QStringLiteral(".\\Doc\\"))))
        + QString::asprintf("%05dc.ini", sender);
    int result;
    {
        QList<TLoadFiles*> jobs;
        const auto cleanup = qScopeGuard([&jobs] { qDeleteAll(jobs); });
        const int channel = in == chFtpModem ? chFtpModem : chFtpInet;
        const bool modem = BuildTransferJobs(jobs, tkDocuments, channel, nullptr, QDate::currentDate());
        result = RunFtpDialog(jobs, modem).modalResult;
    }

    // 7. The settings file came: enrolment is complete.
    if (result != mrOk || !FileExists(settingsFile))
        return;
    TIniFile(IniPath).DeleteKey(client, QStringLiteral("Run"));
    if (ApplySettingsFile(settingsFile, true) >= 1)
        msgbox::Application(QStringLiteral("Регистрация успешно завершена.\r\n"
                                           "Для начала работы перезапустите программу."),
                            QStringLiteral("Необходимо перезапустить программу"),
                            msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
}

} // namespace

bool TMainForm::EnrolStep1()
{
    TRegistrationDlg dlg(this);
    RegistrationDlg = &dlg;
    const auto forget = qScopeGuard([] { RegistrationDlg = nullptr; });
    return dialogs::ExecModal(&dlg) == QDialog::Accepted;
}

void TMainForm::EnrolStep2()
{
    TRegistrCodDlg dlg(this);
    RegistrCodDlg = &dlg;
    const auto forget = qScopeGuard([] { RegistrCodDlg = nullptr; });
    if (dialogs::ExecModal(&dlg) != QDialog::Accepted)
        return;
    RunCommand([&] { setUpAccount(dlg.Edit1->text(), dlg.Edit2->text(), dlg.Edit3->text()); });
}
