#pragma once
// The job-list builder: the transfer jobs of a set of transfer kinds on one
// channel, with their folders, names and actions read from the INI file.

#include <QDate>
#include <QList>
#include <QStringList>

class TLoadFiles;
class TIniFile;

// Exchange channels: the values of [Connect] In and Out.
enum TransferChannel : int {
    chWeb = 0,   // Web server (receiving), e-mail (sending)
    chFtpInet = 1,
    chFtpModem = 2,
    chDisk = 3,  // diskette or folder
    chConfigured = -1,
};

inline constexpr unsigned kSendingKinds = 0x91;
inline constexpr unsigned kReceivingKinds = 0x6E;

// Appends the jobs of the kinds (bits of TransferKind) on a channel, or on the
// configured channels for chConfigured, to the caller's list; files holds the
// local paths for the sending kinds. Returns whether a modem connection is
// needed. The price-list job is unticked when the price list in the current
// folder is dated today. A customer code that is not a number stops the
// settings-file and news kinds with EConvertError.
bool BuildTransferJobs(QList<TLoadFiles*>& jobs, unsigned kinds, int channel, const QStringList* files,
                       const QDate& today);

// Makes the supplier's folders of the folder road (every section's DiskDir)
// foreign ground (see nofollow.h): below each of them no link is followed.
void GuardSupplierFolders(const TIniFile& ini);
