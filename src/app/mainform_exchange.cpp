// The main form's exchange commands: the receive through the configured
// channel with what follows it, the price-list, documents, order and letter
// commands of the menu, and the distribution of received refusal and notice
// files.

#include "app/mainform.h"
#include "app/settingsfiles.h"
#include "exchange/exchangedialogs.h"
#include "platform/filehelpers.h"
#include "exchange/joblist.h"
#include "exchange/loadfiles.h"
#include "exchange/ordersend.h"
#include "exchange/sendrecord.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "orders/formselectorders.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sysutils.h"
#include "settings/inikeys.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QListWidget>

namespace {

// The jobs of one command, deleted with the list however the command ends.
class JobList {
public:
    JobList() = default;
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;
    ~JobList() { clear(); }
    void clear()
    {
        qDeleteAll(jobs);
        jobs.clear();
    }
    QList<TLoadFiles*> jobs;
};

// Tells the user which of the chosen orders did not reach the supplier.
void reportUnsentOrders(const QStringList& orders)
{
    QStringList names;
    for (const QString& path : orders)
        names << ExtractFileName(path);
    const QString text = names.size() == 1
        ? QStringLiteral("Заказ %1 не отправлен и остался в папке заказов.").arg(names.first())
        : QStringLiteral("Заказы не отправлены и остались в папке заказов :\n") + names.join(QLatin1Char('\n'));
    msgbox::Application(text, QStringLiteral("Ошибка при отправке заказа"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
}

} // namespace

// ---- the receive -------------------------------------------------------------

void TMainForm::ReceiveFiles(unsigned kinds)
{
    int in;
    QString updateDir;
    QString mainDir;
    QString docDir;
    int customer;
    {
        TIniFile ini(IniPath);
        in = inikeys::Read(ini, inikeys::ConnectIn);
        updateDir = inikeys::ReadLocalFolder(ini, inikeys::OrEmpty(inikeys::UpdateLocalDir)).Text();
        mainDir = inikeys::ReadLocalFolder(ini, inikeys::UpdateMainDir).Text();
        customer = ExchangeCustomerCode(ReadCustomer(ini));
        // The jobs put the received files inside this folder, so the names
        // are looked for there even when the setting lacks its final "\".
        docDir = inikeys::ReadLocalFolder(ini, inikeys::OrEmpty(inikeys::DocsLocalDocDir)).Text();
    }

    // The news files as they were before the receive.
    const QString newsRtf = QStringLiteral("news.rtf");
    const QString newsTxt = QStringLiteral("news.txt");
    const QString senderRtf = docDir + QString::asprintf("%05dn.rtf", customer);
    const QString senderTxt = docDir + QString::asprintf("%05dn.txt", customer);
    const qint64 newsRtfAge = FileAge(newsRtf);
    const qint64 newsTxtAge = FileAge(newsTxt);
    const qint64 senderRtfAge = FileAge(senderRtf);
    const qint64 senderTxtAge = FileAge(senderTxt);

    // Refusals and notices still in the documents folder reach their
    // folders before the receive sweeps it into the documents archive.
    if (kinds & tkDocuments)
        DistributeDocs();

    int result = mrCancel;
    {
        JobList list;
        switch (in) {
        case chWeb:
            BuildJobList(list.jobs, kinds, chConfigured, nullptr);
            result = RunHttpDialog(list.jobs);
            break;
        case chFtpInet:
        case chFtpModem: {
            const bool modem = BuildJobList(list.jobs, kinds, chConfigured, nullptr);
            result = RunFtpDialog(list.jobs, modem).modalResult;
            break;
        }
        case chDisk:
            BuildJobList(list.jobs, kinds, chConfigured, nullptr);
            result = RunDiskDialog(list.jobs);
            break;
        default: return;
        }
    }
    if (result != mrOk)
        return;

    // The received files are here whatever becomes of the settings: an INI
    // file that cannot be written is reported, and the news, the refusals
    // and the update are still seen to.
    RunCommand([] { AfterReceive(&msgbox::Teller()); });

    // The dialogs unpack every received archive and wait for the unpacker
    // before they close, so the news files and the updater are in place now.
    if (IsFileFresh(newsRtf, newsRtfAge) || IsFileFresh(newsTxt, newsTxtAge)) {
        FNewsFile = newsRtf;
        ShowNewsViewer(FNewsFile);
    }
    if (IsFileFresh(senderRtf, senderRtfAge) || IsFileFresh(senderTxt, senderTxtAge)) {
        FNewsFile = senderRtf;
        ShowNewsViewer(FNewsFile);
    }

    DistributeDocs();

    if (kinds & tkUpdate)
        HandOverUpdater(updateDir, mainDir);
}

void TMainForm::HandOverUpdater(const QString& updateDir, const QString& mainDir)
{
    // The updater goes into the program folder, where it is started at exit;
    // a missing file is simply not moved. Only an updater placed there now
    // asks for the restart; one that this system cannot start is named now,
    // once: the exit does not try it. A copy that failed is named with its
    // reason, and the updater stays where it came.
    const QString received =
        updateDir.isEmpty() ? QString() : FindFileNoCase(updateDir + QStringLiteral("PUpdate.exe"));
    if (received.isEmpty() || mainDir.isEmpty())
        return;
    const QString caption = QStringLiteral("Обновление");
    const QString name = ExtractFileName(received);
    int code = 0;
    if (!ReceiveOneFile(received, mainDir + name, &code)) {
        msgbox::Application(QStringLiteral("Невозможно скопировать файл %1 в папку %2: %3.")
                                .arg(received, mainDir, FileErrorText(code)),
                            caption, msgbox::MB_OK | msgbox::MB_ICONERROR);
        return;
    }
    if (!DeleteOneFile(received, &code))
        msgbox::Application(QStringLiteral("Невозможно удалить файл %1: %2.").arg(received, FileErrorText(code)),
                            caption, msgbox::MB_OK | msgbox::MB_ICONWARNING);
    const QString updater = FindFileNoCase(mainDir + QStringLiteral("PUpdate.exe"));
    if (!updater.isEmpty() && !RunsOnThisSystem(updater))
        msgbox::System(UpdaterCannotRunText(), caption, msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    else
        msgbox::System(QStringLiteral("Перезапустите программу для завершения обновления"), caption,
                       msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
}

bool TMainForm::IsFileFresh(const QString& fileName, qint64 oldAge)
{
    const qint64 age = FileAge(fileName);
    if (age <= 0)
        return false;
    const QDate day = QDateTime::fromSecsSinceEpoch(age).date();
    if (day == QDate::currentDate() || oldAge <= 0)
        return true;
    return day > QDateTime::fromSecsSinceEpoch(oldAge).date();
}

// ---- sending -------------------------------------------------------------------

int TMainForm::SendOrders(int channel, QStringList* unsent)
{
    // Orders of a send that a killed run left half done are named first.
    sendrecord::ReportInterrupted(msgbox::Teller());
    int result = mrCancel;
    QStringList orders;
    QStringList settings;
    bool useSettings;
    {
        TIniFile ini(IniPath);
        useSettings = inikeys::Read(ini, inikeys::IniUse);
        if (useSettings) {
            // The control files of changed settings are named with the folder
            // text as their prefix ("%s*.ini"). Sent files are deleted, so an
            // empty folder text, which would take every ".ini" of the program
            // folder, gives none, and the program's own INI file is never one.
            const QString dir =
                inikeys::ReadLocalPath(ini, inikeys::OrEmpty(inikeys::IniLocalDir)).Text();
            if (!dir.isEmpty()) {
                const QString programIni = QFileInfo(LocalIniPath()).absoluteFilePath();
                const QString folder = ExtractFilePath(dir);
                const QString prefix = ExtractFileName(dir);
                for (const QString& name : OrdinaryFiles(LocalPath(folder), prefix + QStringLiteral("*.ini"))) {
                    const QString path = folder + name;
                    // an empty file (a record cut short by an earlier
                    // version) holds no change for the supplier
                    const QFileInfo fi(path);
                    if (fi.absoluteFilePath() != programIni && fi.size() > 0)
                        settings << path;
                }
            }
        }
    }

    {
        TFormSelectOrders choice(this);
        result = dialogs::ExecModal(&choice) == QDialog::Accepted ? mrOk : mrCancel;
        if (result == mrOk)
            for (int i = 0; i < choice.ListBox1->count(); ++i)
                orders << choice.ListBox1->item(i)->text();
    }
    if (orders.isEmpty()) {
        if (unsent)
            unsent->clear();
        return result;
    }

    // From here until the sent orders are in their folder the send holds the
    // order folder: another program's save, delete or send waits for it.
    // What it sent meanwhile is no longer among the orders.
    TOrderSend send(orders);
    if (!send.Started()) {
        msgbox::Show(send.Refusal());
        if (unsent)
            *unsent = orders;
        return mrCancel;
    }
    if (send.Orders().isEmpty()) {
        msgbox::Application(QStringLiteral("Выбранных заказов уже нет в папке заказов."), QStringLiteral("Информация"),
                            msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
        if (unsent)
            unsent->clear();
        return result;
    }
    orders = send.Orders();

    QStringList notSent = orders;
    {
        JobList list;
        // the order jobs come first in the list
        qsizetype orderJobs = 0;
        if (channel == chFtpInet || channel == chFtpModem) {
            bool modem = BuildJobList(list.jobs, tkSendOrders, channel, &orders);
            orderJobs = list.jobs.size();
            if (useSettings)
                modem = BuildJobList(list.jobs, tkChangedSettings, channel, &settings);
            sendrecord::Begin(orders);
            result = RunFtpDialog(list.jobs, modem).modalResult;
        } else if (channel == chDisk) {
            BuildJobList(list.jobs, tkSendOrders, channel, &orders);
            orderJobs = list.jobs.size();
            if (useSettings)
                BuildJobList(list.jobs, tkChangedSettings, channel, &settings);
            sendrecord::Begin(orders);
            result = RunDiskDialog(list.jobs);
        }
        // A dialog may end with OK after a failed or skipped upload: only a
        // job marked done took its file to the supplier.
        bool ran = false;
        for (qsizetype i = 0; i < list.jobs.size(); ++i) {
            ran = ran || list.jobs[i]->Status != 0;
            if (i < orderJobs && list.jobs[i]->Status == 1)
                notSent.removeOne(list.jobs[i]->LocalFile);
        }
        // The orders were noted as on their way from the start of the dialog
        // until now, when each is with the supplier and among the sent
        // orders, or known to be still unsent.
        sendrecord::End();
        // Once something was sent or tried, the user learns which orders
        // stay behind.
        if (ran && !notSent.isEmpty())
            reportUnsentOrders(notSent);
    }
    if (unsent)
        *unsent = notSent;
    return result;
}

bool TMainForm::BuildJobList(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files)
{
    return BuildTransferJobs(jobs, kinds, channel, files, QDate::currentDate());
}

// ---- distribution --------------------------------------------------------------

void TMainForm::RecoverInterruptedWork()
{
    RunCommand([] { sendrecord::ReportInterrupted(msgbox::Teller()); });
    RunCommand([this] { DistributeDocs(); });
}

void TMainForm::DistributeDocs()
{
    LocalPath docDir;
    LocalPath otkDir;
    LocalPath izvDir;
    {
        TIniFile ini(IniPath);
        // The archives look for these files inside their folders, so a folder
        // setting without its final "\" still names the folder itself.
        docDir = inikeys::ReadLocalFolder(ini, inikeys::DocsLocalDocDir);
        otkDir = inikeys::ReadLocalFolder(ini, inikeys::OtkazLocalDir);
        izvDir = inikeys::ReadLocalFolder(ini, inikeys::IzvesLocalDir);
    }
    // A file that cannot be filed stays in the documents folder, named with
    // its reason; the next distribution tries it again.
    for (const auto& [ext, folder] :
         {std::pair{QStringLiteral("otk"), otkDir}, std::pair{QStringLiteral("izv"), izvDir}}) {
        QStringList failed;
        CopyFilesByMask(docDir, folder, ext, true, &failed);
        if (!failed.isEmpty())
            msgbox::Application(QStringLiteral("Не перенесены из папки %1 в папку %2 :\r\n%3")
                                    .arg(docDir.Text(), folder.Text(), failed.join(QStringLiteral("\r\n"))),
                                QStringLiteral("Ошибка"), msgbox::MB_OK | msgbox::MB_ICONERROR);
    }
}

// ---- menu commands --------------------------------------------------------------

namespace {

// A price-list or documents command: the jobs of the kinds on the item's
// channel, shown in the channel's dialog.
int RunReceiveDialog(TMainForm* form, unsigned kinds, int channel, FtpDialogResult* ftp = nullptr)
{
    // Refusals and notices still in the documents folder (a run killed
    // before it moved them) reach their folders before the receive sweeps
    // that folder into the documents archive.
    if (kinds & tkDocuments)
        form->DistributeDocs();
    JobList list;
    const bool modem = form->BuildJobList(list.jobs, kinds, channel, nullptr);
    switch (channel) {
    case chWeb: return RunHttpDialog(list.jobs);
    case chFtpInet:
    case chFtpModem: {
        const FtpDialogResult r = RunFtpDialog(list.jobs, modem);
        if (ftp)
            *ftp = r;
        return r.modalResult;
    }
    case chDisk: return RunDiskDialog(list.jobs);
    default: return mrCancel;
    }
}

// The documents over FTP: a run that did not end, or whose only job failed,
// brought nothing new.
void FtpDocsCommand(TMainForm* form, int channel)
{
    FtpDialogResult r;
    RunReceiveDialog(form, tkDocuments, channel, &r);
    if (r.modalResult != mrOk || (r.jobCount == 1 && !r.lastOk))
        msgbox::Simple(QStringLiteral("Новых документов нет."));
    form->DistributeDocs();
}

} // namespace

void TMainForm::NewStockInternetItemClick()
{
    RunReceiveDialog(this, tkPriceList, chWeb);
}

void TMainForm::NewStockFTPInetItemClick()
{
    RunReceiveDialog(this, tkPriceList | tkSenderSettings | tkNews, chFtpInet);
}

void TMainForm::NewStockModemItemClick()
{
    RunReceiveDialog(this, tkPriceList | tkSenderSettings | tkNews, chFtpModem);
}

void TMainForm::NewStockDiskItemClick()
{
    RunReceiveDialog(this, tkPriceList, chDisk);
}

void TMainForm::SendMailItemClick()
{
    RunMailDialog(true);
}

void TMainForm::SendFTPInetItemClick()
{
    SendOrders(chFtpInet);
}

void TMainForm::SendModemItemClick()
{
    SendOrders(chFtpModem);
}

void TMainForm::SendDiskItemClick()
{
    SendOrders(chDisk);
}

void TMainForm::InetDocsGetItemClick()
{
    RunReceiveDialog(this, tkDocuments, chWeb);
    DistributeDocs();
}

void TMainForm::FTPInetDocsGetItemClick()
{
    FtpDocsCommand(this, chFtpInet);
}

void TMainForm::FTPModemDocsGetItemClick()
{
    FtpDocsCommand(this, chFtpModem);
}

void TMainForm::DiskDocsGetItemClick()
{
    RunReceiveDialog(this, tkDocuments, chDisk);
    DistributeDocs();
}

void TMainForm::SendLetterItemClick()
{
    int typeLink;
    {
        TIniFile ini(IniPath);
        typeLink = inikeys::Read(ini, inikeys::LetterTypeLink);
    }
    if (typeLink == chWeb) {
        RunMailDialog(false);
        return;
    }
    // A letter that a killed run left half sent is named before the next
    // one's record takes its place.
    sendrecord::ReportInterrupted(msgbox::Teller());
    QStringList files;
    if (!RunLetterDialog(files) || files.isEmpty())
        return;
    if (typeLink == chFtpInet || typeLink == chFtpModem) {
        JobList list;
        const bool modem = BuildJobList(list.jobs, tkLetter, typeLink, &files);
        // The letter's files are noted as on their way until each is with
        // the supplier and in the letters' archive folder, or known unsent.
        sendrecord::Begin(files, sendrecord::Kind::Letter);
        RunFtpDialog(list.jobs, modem);
        sendrecord::End(sendrecord::Kind::Letter);
    }
}

void TMainForm::UpdateItemClick()
{
    ReceiveFiles(tkUpdate);
}
