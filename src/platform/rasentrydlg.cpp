/*
 * Lists the machine's serial devices from the sysfs and device tables, and runs the dialog for one
 * phonebook entry. ListModemDevices walks ttyUSB, ttyACM and ttyS in that order and keeps the
 * ports with hardware. It sorts each kind by number and labels each port with a COM name or a USB
 * name from serial/by-id. The dialog shows those lines with each device path kept as item data,
 * and DeviceName maps a shown line back to its path. OKBtnClick checks a new entry's name through
 * CRasClient before accepting.
 */
#include "rasentrydlg.h"

#include "platform/cp1251validator.h"
#include "platform/msgbox.h"
#include "platform/rasclient.h"

#include "ui_rasentrydlg.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

const QStringList kSpeeds{QStringLiteral("9600"),   QStringLiteral("19200"),  QStringLiteral("38400"),
                          QStringLiteral("57600"),  QStringLiteral("115200"), QStringLiteral("230400"),
                          QStringLiteral("460800")};
const QString kDefaultSpeed = QStringLiteral("115200");

// The names under which the system lists its USB serial devices
// (serial/by-id), by device file name: "usb-Acme_56K_Modem-if00" for
// ttyACM0 gives "Acme 56K Modem".
QHash<QString, QString> usbNames(const QString& devRoot)
{
    QHash<QString, QString> names;
    const QDir byId(devRoot + QStringLiteral("/serial/by-id"));
    for (const QFileInfo& link : byId.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        // The link target's file name is the device, such as ttyACM0. An entry without a target
        // gives an empty name and is skipped.
        const QString device = QFileInfo(link.symLinkTarget()).fileName();
        if (device.isEmpty())
            continue;
        QString name = link.fileName();
        if (name.startsWith(QLatin1String("usb-")))
            name.remove(0, 4);
        // The later of the "-if" and "-port" endings is cut off. "usb-Acme_56K_Modem-if00" loses
        // "usb-" and "-if00", and its underscores then become blanks. A cut at position 0 is
        // ignored, so a name that is only an ending stays whole.
        const qsizetype cut = std::max(name.lastIndexOf(QLatin1String("-if")), name.lastIndexOf(QLatin1String("-port")));
        if (cut > 0)
            name.truncate(cut);
        names.insert(device, name.replace(QLatin1Char('_'), QLatin1Char(' ')));
    }
    return names;
}

// The number after a device name's letters ("ttyUSB12" gives 12), or -1.
int deviceNumber(const QString& name, const QString& kind)
{
    bool ok = false;
    // toInt rejects trailing letters, so "ttyUSB1a" gives -1. A bare "ttyS" fails too, because its
    // empty rest is not a number.
    const int n = name.mid(kind.size()).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

QString deviceLine(const ModemDevice& d)
{
    return d.description.isEmpty() ? d.path : d.path + QStringLiteral(" (") + d.description + QLatin1Char(')');
}

} // namespace

QList<ModemDevice> ListModemDevices(const QString& sysRoot, const QString& devRoot)
{
    const QDir ttys(sysRoot + QStringLiteral("/class/tty"));
    const QDir dev(devRoot);
    const QHash<QString, QString> names = usbNames(devRoot);
    QList<ModemDevice> out;
    for (const QString& kind : {QStringLiteral("ttyUSB"), QStringLiteral("ttyACM"), QStringLiteral("ttyS")}) {
        QList<std::pair<int, QString>> found;
        for (const QString& name :
             ttys.entryList({kind + QLatin1Char('*')}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const int n = deviceNumber(name, kind);
            // a port without hardware behind it has no device, or a UART of type 0
            if (n < 0 || !QFileInfo::exists(ttys.filePath(name + QStringLiteral("/device")))
                || !QFileInfo::exists(dev.filePath(name)))
                continue;
            if (kind == QLatin1String("ttyS")) {
                QFile type(ttys.filePath(name + QStringLiteral("/type")));
                if (!type.open(QIODevice::ReadOnly) || type.readAll().trimmed().toInt() == 0)
                    continue;
            }
            found.append({n, name});
        }
        // Pairs sort by number first, so ttyUSB2 comes before ttyUSB10, which name order would
        // reverse.
        std::sort(found.begin(), found.end());
        for (const auto& [n, name] : std::as_const(found))
            out.append({dev.filePath(name), kind == QLatin1String("ttyS") ? QStringLiteral("COM%1").arg(n + 1)
                                                                            : names.value(name)});
    }
    return out;
}

TRasEntryDlg::TRasEntryDlg(bool newEntry, QWidget* owner)
    : QDialog(owner), ui(new Ui::TRasEntryDlg), FNewEntry(newEntry)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    editName = ui->editName;
    cbDevice = ui->cbDevice;
    cbSpeed = ui->cbSpeed;
    editPhone = ui->editPhone;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;

    editName->setValidator(new Cp1251Validator(editName));
    editPhone->setValidator(new Cp1251Validator(editPhone));
    cbDevice->lineEdit()->setValidator(new Cp1251Validator(cbDevice->lineEdit()));
    for (const ModemDevice& d : ListModemDevices())
        cbDevice->addItem(deviceLine(d), d.path);
    // No device is preselected.
    cbDevice->setCurrentIndex(-1);
    cbSpeed->addItems(kSpeeds);
    cbSpeed->setCurrentText(kDefaultSpeed);
    // An existing entry's name is shown but cannot be changed, so EditEntry saves under the
    // original name.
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

void TRasEntryDlg::SetDevice(const QString& path)
{
    const int i = cbDevice->findData(path);
    cbDevice->setCurrentIndex(i);
    // A stored path that is not in the list is shown as typed text with no item selected.
    if (i < 0)
        cbDevice->setEditText(path);
}

void TRasEntryDlg::SetSpeed(const QString& speed)
{
    // A blank speed falls back to 115200. A speed not in the list, such as 250000, is appended so
    // it can become current.
    const QString s = speed.trimmed().isEmpty() ? kDefaultSpeed : speed.trimmed();
    if (cbSpeed->findText(s) < 0)
        cbSpeed->addItem(s);
    cbSpeed->setCurrentText(s);
}

QString TRasEntryDlg::DeviceName() const
{
    // a line of the list stands for its device; anything else is a typed path
    const int i = cbDevice->findText(cbDevice->currentText(), Qt::MatchExactly);
    return i >= 0 ? cbDevice->itemData(i).toString() : cbDevice->currentText().trimmed();
}

QString TRasEntryDlg::Speed() const
{
    return cbSpeed->currentText();
}

QString TRasEntryDlg::PhoneNumber() const
{
    return editPhone->text().trimmed();
}

void TRasEntryDlg::OKBtnClick()
{
    if (FNewEntry) {
        const CRasClient ras;
        // Every code other than 0 and 183 counts as an invalid name. The dialog stays open with
        // focus on the name field.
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
