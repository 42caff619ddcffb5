/*
 * Collects the buyer's and the order sender's firm details and, on "Ввод", runs enrolment inside
 * RunCommand. The chosen road is written as both connection directions in the INI file. An
 * enrolment file of two EnrolmentLine records is then saved and sent through the FTP dialog as a
 * letter. ClientRun is set, and the user is told to ask the supplier for a code, only once every
 * transfer job reports Status 1. Any earlier stop leaves the dialog open.
 */
#include "registrationdlg.h"

#include "app/enrolment.h"
#include "app/mainform.h"
#include "app/setlinkdlg.h"
#include "exchange/exchangedialogs.h"
#include "exchange/joblist.h"
#include "exchange/loadfiles.h"
#include "platform/cp1251validator.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/radiogroup.h"
#include "platform/textfile.h"
#include "settings/inikeys.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"

#include "ui_registrationdlg.h"

#include <QLabel>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>

TRegistrationDlg* RegistrationDlg = nullptr;

TRegistrationDlg::TRegistrationDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TRegistrationDlg)
{
    ui->setupUi(this);
    // The dialog loses its context help button and keeps the size that setupUi gave it.
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    editBuyerFirm = ui->editBuyerFirm;
    editBuyerAddress = ui->editBuyerAddress;
    editBuyerPhone = ui->editBuyerPhone;
    editBuyerINN = ui->editBuyerINN;
    editBuyerPsevd = ui->editBuyerPsevd;
    editCustomerFirm = ui->editCustomerFirm;
    editCustomerAddress = ui->editCustomerAddress;
    editCustomerPhone = ui->editCustomerPhone;
    editCustomerINN = ui->editCustomerINN;
    editCustomerPsevd = ui->editCustomerPsevd;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;

    // The sender's INN field is hidden and checked by nothing, but its text still goes into the
    // second enrolment line.
    ui->LabelCustomerINN->hide();
    editCustomerINN->hide();
    // The details go into a Windows-1251 file, as fields of ";"-separated
    // lines.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        e->setValidator(new Cp1251Validator(e, true));
    // OK starts disabled, and editBuyerFirmChange is the only thing that enables it.
    OKBtn->setEnabled(false);

    // Only these four buyer fields re-check OK; the Psevd field and the sender's fields never
    // affect it.
    for (QLineEdit* e : {editBuyerFirm, editBuyerAddress, editBuyerPhone, editBuyerINN})
        connect(e, &QLineEdit::textChanged, this, &TRegistrationDlg::editBuyerFirmChange);
    connect(OKBtn, &QPushButton::clicked, this, &TRegistrationDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TRegistrationDlg::~TRegistrationDlg()
{
    delete ui;
}

void TRegistrationDlg::editBuyerFirmChange()
{
    OKBtn->setEnabled(!editBuyerFirm->text().isEmpty() && !editBuyerAddress->text().isEmpty()
                      && !editBuyerPhone->text().isEmpty() && !editBuyerINN->text().isEmpty());
}

void TRegistrationDlg::OKBtnClick()
{
    // 1. The road to the supplier.
    int channel;
    {
        TSetLinkDlg link(this);
        // Cancelling the road choice writes nothing and leaves this dialog open.
        if (dialogs::ExecModal(&link) != QDialog::Accepted)
            return;
        // Radio item 0 maps to chFtpInet; every other index maps to chFtpModem.
        channel = link.rgInet->ItemIndex() == 0 ? chFtpInet : chFtpModem;
    }

    bool sent = false;
    // sent turns true only as the last step, so anything that ends the lambda early skips the
    // message and keeps the dialog open.
    RunCommand([&] {
        // 2. Both directions go that way.
        {
            // This INI object's scope ends before the enrolment file is built.
            TIniFile ini(IniPath);
            inikeys::Write(ini, inikeys::ConnectIn, channel);
            inikeys::Write(ini, inikeys::ConnectOut, channel);
        }
        // 3. to 5. The enrolment file.
        SetEnrolmentFormats();
        const QString file = EnrolmentFileName(QDateTime::currentDateTime());
        const QString text =
            EnrolmentLine({editBuyerFirm->text(), editBuyerAddress->text(), editBuyerPhone->text(),
                           editBuyerINN->text(), editBuyerPsevd->text()})
            + EnrolmentLine({editCustomerFirm->text(), editCustomerAddress->text(), editCustomerPhone->text(),
                             editCustomerINN->text(), editCustomerPsevd->text()});
        // A file that cannot be saved is named in a box, and nothing is sent.
        if (!TrySaveTextFile(file, text).Ok()) {
            msgbox::Simple(QStringLiteral("Невозможно создать файл ") + file);
            return;
        }
        // 6. The file goes to the supplier as a letter. A run that ended
        // with the upload failed has not delivered it: the dialog stays.
        QList<TLoadFiles*> jobs;
        // The guard deletes every job that BuildTransferJobs added on each way out, early returns
        // included.
        const auto cleanup = qScopeGuard([&jobs] { qDeleteAll(jobs); });
        const QStringList files{file};
        // The bool that BuildTransferJobs returns is passed to RunFtpDialog as its modem flag.
        const bool modem = BuildTransferJobs(jobs, tkLetter, channel, &files, QDate::currentDate());
        if (RunFtpDialog(jobs, modem).modalResult != mrOk)
            return;
        // One job with any Status other than 1 is enough to count the letter as not delivered.
        for (const TLoadFiles* job : std::as_const(jobs))
            if (job->Status != 1)
                return;
        // 7. The codes are awaited.
        TIniFile ini(IniPath);
        // ClientRun is written only after every job reported Status 1.
        inikeys::Write(ini, inikeys::ClientRun, 1);
        sent = true;
    });
    if (!sent)
        return;
    msgbox::Application(QStringLiteral("Необходимо связаться с поставщиком,\r\nчтобы узнать назначенный Вам код."),
                        QStringLiteral("Свяжитесь с поставщиком"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    accept();
}
