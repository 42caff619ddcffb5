#pragma once
// What the program has learned of the supplier's FTP servers, kept in the
// workspace for the next runs, and what the user is told of an upload that
// left something at the server.

#include <QString>

struct FtpUploadReport;

namespace ftpservers {

// The record in the working folder; the name matches no mask of the
// program or the supplier, and no received file may replace it.
extern const QString FileName;

// Whether the server at host and port refused the account user to rename
// files: uploads then go directly under their names.
bool RefusesRenaming(const QString& host, int port, const QString& user);
// Records that it does; false when the record could not be written.
bool NoteRefusesRenaming(const QString& host, int port, const QString& user);

// What the user is told of a file of that name (an order's, with order)
// that did not reach the server whole under its name and left a copy
// there, or whose fate could not be learned; reason is why the upload
// failed. Empty when there is nothing to tell beyond the failure itself.
QString UploadReportText(const FtpUploadReport& report, const QString& name, bool order, const QString& reason);
// The sentences that tell of an incomplete copy left under that name; with
// possible, the server could not be asked whether it is there.
QString LeftCopyText(const QString& name, bool possible);
// The caption of that message.
QString UploadReportCaption(bool order);

} // namespace ftpservers
