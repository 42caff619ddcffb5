// The main form's exchange commands.

#include "app/mainform.h"

// The exchange dialogs and the job-list builder come with their own changes;
// until then each command does nothing.
void TMainForm::ReceiveFiles(unsigned) {}
bool TMainForm::IsFileFresh(const QString&, qint64)
{
    return false;
}
int TMainForm::SendOrders(int)
{
    return 2;
}
void TMainForm::DistributeDocs() {}
void TMainForm::NewStockInternetItemClick() {}
void TMainForm::NewStockFTPInetItemClick() {}
void TMainForm::NewStockModemItemClick() {}
void TMainForm::NewStockDiskItemClick() {}
void TMainForm::SendMailItemClick() {}
void TMainForm::SendFTPInetItemClick() {}
void TMainForm::SendModemItemClick() {}
void TMainForm::SendDiskItemClick() {}
void TMainForm::InetDocsGetItemClick() {}
void TMainForm::FTPInetDocsGetItemClick() {}
void TMainForm::FTPModemDocsGetItemClick() {}
void TMainForm::DiskDocsGetItemClick() {}
void TMainForm::SendLetterItemClick() {}
void TMainForm::UpdateItemClick() {}
