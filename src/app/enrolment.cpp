// Enrolment with the supplier: step 1 sends the firm details (the
// registration dialog), step 2 takes the codes that the supplier assigned,
// sets up the account and fetches the order sender's settings file.

#include "app/enrolment.h"

#include "app/mainform.h"
#include "app/registrationdlg.h"
#include "app/registrcoddlg.h"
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
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"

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
    const QString folder = inikeys::ReadLocalFolder(ini, inikeys::LetterLocalDir).Text();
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

// Step 2 after the codes dialog closed with OK; the count of the settings
// merged is told to the teller. True when the settings file came and
// brought settings: the user is then to start the program anew.
bool setUpAccount(const QString& buyerText, const QString& senderText, const QString& password, TTeller& teller)
{
    // 1. The codes.
    if (buyerText.isEmpty() || senderText.isEmpty())
        return false;
    const int buyer = ScanInt(buyerText);
    const int sender = ScanInt(senderText);
    if (buyer == 0)
        return false;

    int in;
    {
        TIniFile ini(IniPath);
        // 2. The buyer's own documents folder on the server.
        const bool anonymous = inikeys::Read(ini, inikeys::FTPInetAnonymous);
        if (!anonymous)
            inikeys::Write(ini, inikeys::DocsFTPDir, QString::asprintf("d%05d", buyer));
        // 3. The FTP account.
        if (!password.isEmpty()) {
            const QString scrambled = ScramblePassword(password);
            inikeys::Write(ini, inikeys::FTPInet.Password, scrambled);
            inikeys::Write(ini, inikeys::FTPModem.Password, scrambled);
            const QString userName = inikeys::Read(ini, inikeys::FTPInetUserPrefix) + QString::asprintf("%05d", buyer);
            if (!anonymous) {
                inikeys::Write(ini, inikeys::FTPInet.User, userName);
                inikeys::Write(ini, inikeys::FTPModem.User, userName);
            }
            if (inikeys::Read(ini, inikeys::DialupUserAsFTP)) {
                inikeys::Write(ini, inikeys::DialupPassword, scrambled);
                inikeys::Write(ini, inikeys::DialupUser, userName);
            }
        }
        // 4. The codes; from now on the program starts enrolled.
        inikeys::Write(ini, inikeys::ClientCustomer, QString::number(sender) + QLatin1Char(';'));
        inikeys::Write(ini, inikeys::ClientBuyer, QString::number(buyer) + QLatin1Char(';'));
        in = inikeys::Read(ini, inikeys::ConnectIn);
    }

    // 5. and 6. The order sender's files of the buyer's folder, its settings
    // file among them.
    const QString settingsFile =
        inikeys::ReadLocalFolder(TIniFile(IniPath), inikeys::DocsLocalDocDir).Text()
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
        return false;
    {
        TIniFile ini(IniPath);
        inikeys::Remove(ini, inikeys::ClientRun);
    }
    return ApplySettingsFile(settingsFile, &teller) >= 1;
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
    RunCommand([&] {
        if (setUpAccount(dlg.Edit1->text(), dlg.Edit2->text(), dlg.Edit3->text(), msgbox::Teller()))
            msgbox::Application(QStringLiteral("Регистрация успешно завершена.\r\n"
                                               "Для начала работы перезапустите программу."),
                                QStringLiteral("Необходимо перезапустить программу"),
                                msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    });
}
