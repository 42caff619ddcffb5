#include "rasentrydlg.h"

#include "platform/cp1251validator.h"
#include "platform/msgbox.h"
#include "platform/rasclient.h"

#include "ui_rasentrydlg.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The serial devices of this machine, modems on USB first.
QStringList serialDevices()
{
    QStringList out;
    const QDir dev(QStringLiteral("/dev"));
    for (const char* mask : {"ttyUSB*", "ttyACM*", "ttyS*"}) {
        QStringList names = dev.entryList({QLatin1String(mask)}, QDir::System | QDir::Files);
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            return a.size() != b.size() ? a.size() < b.size() : a < b;
        });
        for (const QString& name : std::as_const(names))
            out << dev.filePath(name);
    }
    return out;
}

} // namespace

TRasEntryDlg::TRasEntryDlg(bool newEntry, QWidget* owner)
    : QDialog(owner), ui(new Ui::TRasEntryDlg), FNewEntry(newEntry)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    editName = ui->editName;
    cbDevice = ui->cbDevice;
    editPhone = ui->editPhone;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;

    editName->setValidator(new Cp1251Validator(editName));
    editPhone->setValidator(new Cp1251Validator(editPhone));
    cbDevice->lineEdit()->setValidator(new Cp1251Validator(cbDevice));
    cbDevice->addItems(serialDevices());
    cbDevice->setCurrentIndex(-1);
    editName->setReadOnly(!newEntry);

    connect(OKBtn, &QPushButton::clicked, this, &TRasEntryDlg::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TRasEntryDlg::~TRasEntryDlg()
{
    delete ui;
}

QString TRasEntryDlg::EntryName() const
{
    return editName->text();
}

QString TRasEntryDlg::DeviceName() const
{
    return cbDevice->currentText().trimmed();
}

QString TRasEntryDlg::PhoneNumber() const
{
    return editPhone->text().trimmed();
}

void TRasEntryDlg::OKBtnClick()
{
    if (FNewEntry) {
        const CRasClient ras;
        switch (ras.ValidateEntryName(EntryName())) {
        case 0: break;
        case CRasClient::kErrorAlreadyExists:
            msgbox::Simple(QStringLiteral("Соединение ") + EntryName() + QStringLiteral(" уже существует"));
            editName->setFocus();
            return;
        default:
            msgbox::Simple(QStringLiteral("Недопустимое название соединения"));
            editName->setFocus();
            return;
        }
    }
    accept();
}
