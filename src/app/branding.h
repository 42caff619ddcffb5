#pragma once
// Fixed texts of the build: the supplier's firm title and the support line.

#include <QString>

// The supplier's firm title, also the default of [List] FirmTitle.
inline QString FirmTitle() { return QStringLiteral("ООО \"Зеренгал\""); }
// The support telephone number shown by the main window and the About box.
inline QString SupportPhone() { return QStringLiteral("(812) 555-01-47"); }
// The supplier's FTP server, the default of [FTPInet] and [FTPModem] Host.
inline QString DefaultFtpHost() { return QStringLiteral("ftp.zerengal.ru"); }
