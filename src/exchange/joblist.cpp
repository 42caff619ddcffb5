/*
 * Turns a bit set of transfer kinds into TLoadFiles jobs, allocated with new and appended to the
 * caller's list. BuildTransferJobs reads one INI file, guards the supplier folders and resolves
 * the in and out channels. Then, for each requested kind, it reads that kind's remote folder
 * through remoteFolder, which picks the key for the channel, along with its local folders. Sending
 * kinds become one job per file through addSendJobs on the out channel. Receiving kinds become at
 * most one job each on the in channel. The kinds are handled in a fixed order, whatever order
 * their bits have.
 */
#include "joblist.h"

#include "platform/filehelpers.h"
#include "exchange/loadfiles.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/inifile.h"
#include "platform/nofollow.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"
#include "settings/supplierfolders.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"

namespace {

// Where the remote folder of a kind comes from on each channel; an empty key
// means that the channel has none.
struct RemoteKeys {
    const inikeys::TextKey* web;
    const inikeys::TextKey* ftp;
    const inikeys::TextKey* disk;
};

QString remoteFolder(const TIniFile& ini, int channel, const RemoteKeys& keys)
{
    // chFtpInet and chFtpModem share the FTP key. The disk key is read as a local path and
    // returned as text. A null key, or any other channel value such as chConfigured, gives an
    // empty folder.
    switch (channel) {
    case chWeb:
        return keys.web ? inikeys::Read(ini, *keys.web) : QString();
    case chFtpInet:
    case chFtpModem:
        return keys.ftp ? inikeys::Read(ini, *keys.ftp) : QString();
    case chDisk:
        return keys.disk ? inikeys::ReadLocalPath(ini, *keys.disk).Text() : QString();
    default: return QString();
    }
}

// Whether the price list in the current folder carries today's date in its
// header ("!dd.mm.yy;rate"); a four-digit year never matches.
bool priceListIsToday(const QDate& today)
{
    QString date;
    TextReader reader;
    // Only the first line of WaresCus.txt is read, up to 510 characters. The leading '!' is
    // blanked before the first field is taken as the date.
    if (reader.Open(QStringLiteral("WaresCus.txt"))) {
        QString line;
        if (reader.ReadLine(line, 510)) {
            if (line.startsWith(QLatin1Char('!')))
                line[0] = QLatin1Char(' ');
            NextField(date, line);
        }
    }
    int dmy[3] = {0, 0, 0};
    // A missing file, or a date with fewer than three dotted numbers, leaves all zeros, which no
    // valid day matches.
    if (ScanDottedNumbers(date, dmy, 3) < 3)
        dmy[0] = dmy[1] = dmy[2] = 0;
    int year = today.year();
    // The year is cut to two digits from 2000 on. 2024 becomes 24, so a header '05.03.24' matches
    // 5 March 2024 and '05.03.2024' never does.
    if (year >= 2000)
        year -= 2000;
    return dmy[0] == today.day() && dmy[1] == today.month() && dmy[2] == year;
}

void addSendJobs(QList<TLoadFiles*>& jobs, const QStringList* files, const QString& title, const QString& remoteDir,
                 const LocalPath& localDir, const LocalPath& localArcDir, int localAction, bool locked)
{
    // A null list or an empty entry adds no job. Every other file becomes one send job (direction
    // 0) sharing the title, remote folder and local folders.
    if (!files)
        return;
    for (const QString& file : *files) {
        if (file.isEmpty())
            continue;
        auto* job = new TLoadFiles(0, remoteDir, QString(), localDir, file, QString(), localArcDir, 0, localAction,
                                   locked);
        job->Title = title;
        jobs.append(job);
    }
}

} // namespace

void GuardSupplierFolders(const TIniFile& ini)
{
    nofollow::SetGuardedRoots(SupplierFolders(ini));
}

bool BuildTransferJobs(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files,
                       const QDate& today)
{
    TIniFile ini(IniPath);
    GuardSupplierFolders(ini);
    int in = channel;
    int out = channel;
    // Only chConfigured reads separate in and out channels from the INI. Any other channel serves
    // both directions.
    if (channel == chConfigured) {
        in = inikeys::Read(ini, inikeys::ConnectIn);
        out = inikeys::Read(ini, inikeys::ConnectOut);
    }
    const bool sending = kinds & kSendingKinds;
    const bool receiving = kinds & kReceivingKinds;
    // The modem is needed when a direction in use runs over chFtpModem. Only sending kinds check
    // out, and only receiving kinds check in. A mix of both, or neither, checks both channels.
    bool modem;
    if (sending && !receiving)
        modem = out == chFtpModem;
    else if (receiving && !sending)
        modem = in == chFtpModem;
    else
        modem = in == chFtpModem || out == chFtpModem;

    auto local = [&](const inikeys::TextKey& key) { return inikeys::ReadLocalPath(ini, key); };
    const RemoteKeys docKeys{&inikeys::DocsWebDir, &inikeys::DocsFTPDir, &inikeys::DocsDiskDir};

    // Orders have no Web key, so on chWeb their remote folder is empty.
    if (kinds & tkSendOrders)
        addSendJobs(jobs, files, QStringLiteral("отправка заказа"),
                    remoteFolder(ini, out, {nullptr, &inikeys::OrderFTPDir, &inikeys::OrderDiskDir}),
                    local(inikeys::OrEmpty(inikeys::OrderLocalOrdDir)),
                    local(inikeys::OrEmpty(inikeys::OrderLocalOrdArcDir)), 2, false);

    if (kinds & tkPriceList) {
        const RemoteKeys priceKeys{&inikeys::PriceListWeb, &inikeys::PriceListFTPDir, &inikeys::PriceListDiskDir};
        auto* job = new TLoadFiles(1, remoteFolder(ini, in, priceKeys),
                                   inikeys::Read(ini, inikeys::PriceListFileNameOrCapitals),
                                   local(inikeys::OrEmpty(inikeys::PriceListLocalDir)), QString(), QString(),
                                   LocalPath(), 0, 0, false);
        job->Title = QStringLiteral("получение прайс-листа");
        // A price list already dated today keeps its job in the list, but with Enabled false.
        if (priceListIsToday(today))
            job->Enabled = false;
        jobs.append(job);
    }

    if (kinds & tkDocuments) {
        int remoteAction = inikeys::Read(ini, inikeys::DocsDeleteFromFTPAction);
        // on the folder road a folder here, in the one local form
        const QString remoteArc = in == chDisk ? inikeys::ReadLocalPath(ini, inikeys::DocsRemoteDocArcDir).Text()
                                               : inikeys::Read(ini, inikeys::DocsRemoteDocArcDir);
        // Action 0 is raised to 2 only when a remote archive folder is set. A non-zero action read
        // from the INI is kept as it is.
        if (remoteAction == 0 && !remoteArc.isEmpty())
            remoteAction = 2;
        const int customer = LenientCustomerCode(ReadCustomer(ini));
        // Customer 42 gives the mask '00042*.*'. A code that LenientCustomerCode returns as 0
        // falls back to '*.*'.
        const QString mask = customer ? QString::asprintf("%05d*.*", customer) : QStringLiteral("*.*");
        auto* job = new TLoadFiles(1, remoteFolder(ini, in, docKeys), mask,
                                   local(inikeys::OrEmpty(inikeys::DocsLocalDocDir)), QString(), remoteArc,
                                   local(inikeys::OrEmpty(inikeys::DocsLocalDocArcDir)), remoteAction, 2, true);
        job->Title = QStringLiteral("получение документов");
        jobs.append(job);
    }

    if (kinds & tkUpdate) {
        const int last = inikeys::Read(ini, inikeys::UpdateLastVersion);
        const int version = inikeys::Read(ini, inikeys::UpdateVersion);
        // A job is added only when UpdateLastVersion exceeds UpdateVersion. With 215 and 214, the
        // file asked for is 'upd0215.rar'.
        if (last > version) {
            const RemoteKeys updateKeys{&inikeys::UpdateWeb, &inikeys::UpdateFTPDir, &inikeys::UpdateDiskDir};
            auto* job = new TLoadFiles(1, remoteFolder(ini, in, updateKeys),
                                       QString::asprintf("upd%04d.rar", last),
                                       local(inikeys::UpdateLocalDir),
                                       QString(), QString(), LocalPath(), 0, 0, false);
            job->Title = QStringLiteral("получение обновления");
            jobs.append(job);
        }
    }

    // Letters have no Web or disk key, so on those channels their remote folder is empty.
    if (kinds & tkLetter)
        addSendJobs(jobs, files, QStringLiteral("отправка письма"),
                    remoteFolder(ini, out, {nullptr, &inikeys::LetterFTPDir, nullptr}),
                    local(inikeys::OrEmpty(inikeys::LetterLocalDir)),
                    local(inikeys::OrEmpty(inikeys::LetterLocalArcDir)), 2, false);

    if (kinds & tkSenderSettings) {
        // Here ExchangeCustomerCode is used, not the lenient form. Customer 42 asks for
        // '00042c.ini' in the documents' remote folder.
        const int customer = ExchangeCustomerCode(ReadCustomer(ini));
        auto* job = new TLoadFiles(1, remoteFolder(ini, in, docKeys), QString::asprintf("%05dc.ini", customer),
                                   local(inikeys::OrEmpty(inikeys::DocsLocalDocDir)), QString(), QString(),
                                   LocalPath(), 1, 0, true);
        job->Title = QStringLiteral("получение настроек");
        jobs.append(job);
    }

    if (kinds & tkNews) {
        const int customer = ExchangeCustomerCode(ReadCustomer(ini));
        // Customer 42 asks for '00042n.*' in the same documents folder, with the same action
        // values as the settings job.
        auto* job = new TLoadFiles(1, remoteFolder(ini, in, docKeys), QString::asprintf("%05dn.*", customer),
                                   local(inikeys::OrEmpty(inikeys::DocsLocalDocDir)), QString(), QString(),
                                   LocalPath(), 1, 0, true);
        job->Title = QStringLiteral("получение новостей");
        jobs.append(job);
    }

    // Changed settings go with an empty local archive folder and local action 1. Orders and
    // letters instead use an archive folder and action 2.
    if (kinds & tkChangedSettings)
        addSendJobs(jobs, files, QStringLiteral("отправка настроек"),
                    remoteFolder(ini, out, {nullptr, &inikeys::IniFTPDir, &inikeys::IniDiskDir}),
                    local(inikeys::OrEmpty(inikeys::IniLocalDir)), LocalPath(), 1, true);

    // Only the modem flag is returned. The jobs reach the caller through the list it passed in.
    return modem;
}
