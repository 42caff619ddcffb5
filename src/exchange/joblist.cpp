#include "joblist.h"

#include "app/mainform.h"
#include "exchange/filehelpers.h"
#include "exchange/loadfiles.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

namespace {

// Where the remote folder of a kind comes from on each channel; an empty key
// means that the channel has none.
struct RemoteKeys {
    const char* web;
    const char* ftp;
    const char* ftpDefault;
    const char* disk;
};

QString remoteFolder(const TIniFile& ini, const QString& section, int channel, const RemoteKeys& keys)
{
    switch (channel) {
    case chWeb:
        return keys.web ? ini.ReadString(section, QLatin1String(keys.web), QString()) : QString();
    case chFtpInet:
    case chFtpModem:
        return keys.ftp ? ini.ReadString(section, QLatin1String(keys.ftp), QLatin1String(keys.ftpDefault))
                        : QString();
    case chDisk:
        return keys.disk ? NativePath(ini.ReadString(section, QLatin1String(keys.disk), QStringLiteral("a:\\")))
                         : QString();
    default: return QString();
    }
}

// Whether the price list in the current folder carries today's date in its
// header ("!dd.mm.yy;rate"); a four-digit year never matches.
bool priceListIsToday(const QDate& today)
{
    QString date;
    TextReader reader;
    if (reader.Open(QStringLiteral("WaresCus.txt"))) {
        QString line;
        if (reader.ReadLine(line, 510)) {
            if (line.startsWith(QLatin1Char('!')))
                line[0] = QLatin1Char(' ');
            NextField(date, line);
        }
    }
    int dmy[3] = {0, 0, 0};
    if (ScanDottedNumbers(date, dmy, 3) < 3)
        dmy[0] = dmy[1] = dmy[2] = 0;
    int year = today.year();
    if (year >= 2000)
        year -= 2000;
    return dmy[0] == today.day() && dmy[1] == today.month() && dmy[2] == year;
}

void addSendJobs(QList<TLoadFiles*>& jobs, const QStringList* files, const QString& title, const QString& remoteDir,
                 const QString& localDir, const QString& localArcDir, int localAction, bool locked)
{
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

bool BuildTransferJobs(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files,
                       const QDate& today)
{
    TIniFile ini(IniPath);
    int in = channel;
    int out = channel;
    if (channel == chConfigured) {
        in = ini.ReadInteger(QStringLiteral("Connect"), QStringLiteral("In"), 2);
        out = ini.ReadInteger(QStringLiteral("Connect"), QStringLiteral("Out"), 2);
    }
    const bool sending = kinds & kSendingKinds;
    const bool receiving = kinds & kReceivingKinds;
    bool modem;
    if (sending && !receiving)
        modem = out == chFtpModem;
    else if (receiving && !sending)
        modem = in == chFtpModem;
    else
        modem = in == chFtpModem || out == chFtpModem;

    auto local = [&](const QString& section, const QString& key, const QString& def = QString()) {
        return NativePath(ini.ReadString(section, key, def));
    };
    const QString order = QStringLiteral("Order");
    const QString price = QStringLiteral("PriceList");
    const QString docs = QStringLiteral("Docs");
    const QString update = QStringLiteral("Update");
    const QString letter = QStringLiteral("Letter");
    const QString iniSection = QStringLiteral("Ini");
    const RemoteKeys docKeys{"WebDir", "FTPDir", "docs", "DiskDir"};

    if (kinds & tkSendOrders)
        addSendJobs(jobs, files, QStringLiteral("отправка заказа"),
                    remoteFolder(ini, order, out, {nullptr, "FTPDir", "", "DiskDir"}),
                    local(order, QStringLiteral("LocalOrdDir")), local(order, QStringLiteral("LocalOrdArcDir")), 2,
                    false);

    if (kinds & tkPriceList) {
        auto* job = new TLoadFiles(1, remoteFolder(ini, price, in, {"Web", "FTPDir", "private", "DiskDir"}),
                                   ini.ReadString(price, QStringLiteral("FileName"), QStringLiteral("WARES.RAR")),
                                   local(price, QStringLiteral("LocalDir")), QString(), QString(), QString(), 0, 0,
                                   false);
        job->Title = QStringLiteral("получение прайс-листа");
        if (priceListIsToday(today))
            job->Enabled = false;
        jobs.append(job);
    }

    if (kinds & tkDocuments) {
        int remoteAction = ini.ReadInteger(docs, QStringLiteral("DeleteFromFTP"), 0);
        QString remoteArc = ini.ReadString(docs, QStringLiteral("RemoteDocArcDir"), QString());
        if (in == chDisk)
            remoteArc = NativePath(remoteArc);
        if (remoteAction == 0 && !remoteArc.isEmpty())
            remoteAction = 2;
        const int customer = LenientCustomerCode(ReadCustomer(ini));
        const QString mask = customer ? QString::asprintf("%05d*.*", customer) : QStringLiteral("*.*");
        auto* job = new TLoadFiles(1, remoteFolder(ini, docs, in, docKeys), mask,
                                   local(docs, QStringLiteral("LocalDocDir")), QString(), remoteArc,
                                   local(docs, QStringLiteral("LocalDocArcDir")), remoteAction, 2, true);
        job->Title = QStringLiteral("получение документов");
        jobs.append(job);
    }

    if (kinds & tkUpdate) {
        const int last = ini.ReadInteger(update, QStringLiteral("LastVersion"), 0);
        const int version = ini.ReadInteger(update, QStringLiteral("Version"), 0);
        if (last > version) {
            auto* job = new TLoadFiles(1, remoteFolder(ini, update, in, {"Web", "FTPDir", "update", "DiskDir"}),
                                       QString::asprintf("upd%04d.rar", last),
                                       local(update, QStringLiteral("LocalDir"), QStringLiteral(".\\update\\")),
                                       QString(), QString(), QString(), 0, 0, false);
            job->Title = QStringLiteral("получение обновления");
            jobs.append(job);
        }
    }

    if (kinds & tkLetter)
        addSendJobs(jobs, files, QStringLiteral("отправка письма"),
                    remoteFolder(ini, letter, out, {nullptr, "FTPDir", "", nullptr}),
                    local(letter, QStringLiteral("LocalDir")), local(letter, QStringLiteral("LocalArcDir")), 2,
                    false);

    if (kinds & tkSenderSettings) {
        const int customer = ExchangeCustomerCode(ReadCustomer(ini));
        auto* job = new TLoadFiles(1, remoteFolder(ini, docs, in, docKeys), QString::asprintf("%05dc.ini", customer),
                                   local(docs, QStringLiteral("LocalDocDir")), QString(), QString(), QString(), 1, 0,
                                   true);
        job->Title = QStringLiteral("получение настроек");
        jobs.append(job);
    }

    if (kinds & tkNews) {
        const int customer = ExchangeCustomerCode(ReadCustomer(ini));
        auto* job = new TLoadFiles(1, remoteFolder(ini, docs, in, docKeys), QString::asprintf("%05dn.*", customer),
                                   local(docs, QStringLiteral("LocalDocDir")), QString(), QString(), QString(), 1, 0,
                                   true);
        job->Title = QStringLiteral("получение новостей");
        jobs.append(job);
    }

    if (kinds & tkChangedSettings)
        addSendJobs(jobs, files, QStringLiteral("отправка настроек"),
                    remoteFolder(ini, iniSection, out, {nullptr, "FTPDir", "", "DiskDir"}),
                    local(iniSection, QStringLiteral("LocalDir")), QString(), 1, true);

    return modem;
}

bool TMainForm::BuildJobList(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files)
{
    return BuildTransferJobs(jobs, kinds, channel, files, QDate::currentDate());
}
