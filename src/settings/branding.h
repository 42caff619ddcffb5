#pragma once
// Fixed texts of the build: the supplier's firm title and the support line;
// the pictures the INI file may put in place of the design's.

#include <QString>

class QIcon;
class QImage;
class QLabel;

// The supplier's firm title, also the default of [List] FirmTitle.
inline QString FirmTitle() { return QStringLiteral("ООО \"Зеренгал\""); }
// The support telephone number shown by the main window and the About box.
inline QString SupportPhone() { return QStringLiteral("(812) 555-01-47"); }
// The supplier's FTP server, the default of [FTPInet] and [FTPModem] Host.
inline QString DefaultFtpHost() { return QStringLiteral("ftp.zerengal.ru"); }
// The name of the entry of the dial-up phonebook that the modem uses.
extern const QString DialupEntryName;

// Loads the icon named by [List] Icon when that file exists; false leaves the
// icon unchanged.
bool LoadIconFromIni(QIcon& icon, const QString& iniPath);
// Loads the picture named by [List] Image into an image control, stretched by
// [List] Stretch, when that file exists; otherwise the control keeps its own.
bool LoadImageFromIni(QLabel* image, const QString& iniPath);
// The same for a picture of a report: the picture and whether it stretches
// to its frame, both left unchanged when no picture is loaded.
bool LoadImageFromIni(QImage& picture, bool& stretch, const QString& iniPath);
