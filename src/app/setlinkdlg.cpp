/*
 * Sets up the link dialog from the INI file. The radio group picks the Internet or the modem, and
 * the modem choice enables the dial-up widgets. The number to dial is rebuilt from three prefix
 * fields, each of which can be followed by a "W" wait, and ends with the number that was stored
 * when the dialog was created. On OK with the modem chosen, the dial-up entry is created if it is
 * missing and the number is stored; the dialog stays open if the number cannot be written.
 */
#include "setlinkdlg.h"

#include "app/mainform.h"
#include "app/pagesdlg.h"
#include "platform/cp1251validator.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/radiogroup.h"
#include "platform/rasclient.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"

#include "ui_setlinkdlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// This is the modem's index in rgInet; index 0 is the Internet.
constexpr int kModem = 1;

} // namespace

TSetLinkDlg::TSetLinkDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TSetLinkDlg)
{
    ui->setupUi(this);
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size());
    rgInet = ui->rgInet;
    groupBoxModem = ui->groupBoxModem;
    groupBoxPhone = ui->groupBoxPhone;
    groupBoxEntry = ui->groupBoxEntry;
    rgTonePulse = ui->rgTonePulse;
    editATS = ui->editATS;
    editMejGor = ui->editMejGor;
    editCity = ui->editCity;
    cbBeep1 = ui->cbBeep1;
    cbBeep2 = ui->cbBeep2;
    cbBeep3 = ui->cbBeep3;
    EditEntry = ui->EditEntry;
    editUserDialup = ui->editUserDialup;
    editPassDialup = ui->editPassDialup;
    EditPhone1 = ui->EditPhone1;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;

    // The number and the user go into Windows-1251 files and command lines.
    for (QLineEdit* e : {editATS, editMejGor, editCity, editUserDialup, editPassDialup, EditPhone1})
        e->setValidator(new Cp1251Validator(e));
    // This runs before the signal is connected, so it does not call rgInetClick, and the widgets
    // keep the enabled state they have in the form.
    rgInet->SetItemIndex(kModem);

    connect(rgInet, &TRadioGroup::itemIndexChanged, this, &TSetLinkDlg::rgInetClick);
    // Any change to a prefix or to a wait box rebuilds EditPhone1 at once.
    for (QLineEdit* e : {editATS, editCity, editMejGor})
        connect(e, &QLineEdit::textChanged, this, &TSetLinkDlg::editATSChange);
    for (QCheckBox* b : {cbBeep1, cbBeep2, cbBeep3})
        connect(b, &QCheckBox::toggled, this, &TSetLinkDlg::editATSChange);
    connect(OKBtn, &QPushButton::clicked, this, &TSetLinkDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    FormCreate();
}

TSetLinkDlg::~TSetLinkDlg()
{
    delete ui;
}

void TSetLinkDlg::FormCreate()
{
    const TIniFile ini(IniPath);
    EditEntry->setText(DialupEntryName);
    editUserDialup->setText(inikeys::Read(ini, inikeys::DialupUser));
    // The password is stored scrambled in the INI file and is shown unscrambled.
    editPassDialup->setText(UnscramblePassword(inikeys::Read(ini, inikeys::DialupPassword)));
    EditPhone1->setText(inikeys::Read(ini, inikeys::DialupPhone));
    rgTonePulse->SetItemIndex(inikeys::Read(ini, inikeys::DialupPulse));
    // The base is captured only here, so every rebuild appends the stored number, not the current
    // text of EditPhone1; a hand edit of EditPhone1 is lost at the next prefix change.
    FBasePhone = EditPhone1->text().left(kBasePhoneLength);
}

void TSetLinkDlg::rgInetClick()
{
    const bool modem = rgInet->ItemIndex() == kModem;
    for (QWidget* w : std::initializer_list<QWidget*>{groupBoxModem, EditEntry, editUserDialup, editPassDialup,
                                                      EditPhone1, rgTonePulse, editATS, editCity, editMejGor})
        w->setEnabled(modem);
}

// For example, with ATS "9" and its box checked, the other prefixes empty and the boxes unchecked,
// and base "4951234567", the result is "9W4951234567".
void TSetLinkDlg::editATSChange()
{
    const QString wait = QStringLiteral("W");
    QString number = editATS->text();
    if (cbBeep1->isChecked())
        number += wait;
    number += editMejGor->text();
    if (cbBeep2->isChecked())
        number += wait;
    number += editCity->text();
    if (cbBeep3->isChecked())
        number += wait;
    number += FBasePhone;
    EditPhone1->setText(number);
}

void TSetLinkDlg::OKBtnClick()
{
    if (rgInet->ItemIndex() == kModem) {
        // The program makes the entry itself: an entry tool would take the
        // password on its command line, where every user of the machine can
        // read it.
        createEntry();
        const bool stored = RunCommand([this] {
            TIniFile ini(IniPath);
            inikeys::Write(ini, inikeys::DialupPhone, EditPhone1->text());
        });
        // the number must reach the settings: the dialog stays open otherwise
        if (!stored)
            return;
    }
    accept();
}

void TSetLinkDlg::createEntry()
{
    CRasClient ras;
    // An entry that already exists is kept as it is; only the INI file receives the new number.
    if (ras.ValidateEntryName(DialupEntryName) == CRasClient::kErrorAlreadyExists)
        return;
    const int code = ras.CreateEntry(DialupEntryName, EditPhone1->text());
    // On a nonzero code, the error text and code are shown, but OKBtnClick still stores the number
    // and closes the dialog.
    if (code == 0)
        return;
    QString text;
    ras.GetErrorString(code, 0, text);
    msgbox::Simple(text + QStringLiteral(" (ошибка : ") + QString::number(code) + QLatin1Char(')'));
}
