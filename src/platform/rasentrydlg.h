#pragma once
// The dialog of a dial-up phonebook entry: its name, the modem's device and
// speed, and the entry's telephone number. A new entry takes a name that the
// phonebook does not have yet; an existing one keeps its name.

#include <QDialog>
#include <QList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace Ui {
class TRasEntryDlg;
}

// A modem device of this machine: its path and what it is.
struct ModemDevice {
    QString path;        // "/dev/ttyUSB0"
    QString description; // "COM1", the USB modem's name, or empty
};
// The serial ports that have hardware behind them and the USB modems, USB
// first, as the system's device tables (sysRoot, devRoot) list them.
QList<ModemDevice> ListModemDevices(const QString& sysRoot = QStringLiteral("/sys"),
                                    const QString& devRoot = QStringLiteral("/dev"));

class TRasEntryDlg : public QDialog {
    Q_OBJECT
public:
    // newEntry: the name is typed; otherwise it is shown and kept.
    explicit TRasEntryDlg(bool newEntry, QWidget* owner = nullptr);
    ~TRasEntryDlg() override;

    QLineEdit* editName = nullptr;
    QComboBox* cbDevice = nullptr; // the machine's modems; another path may be typed
    QComboBox* cbSpeed = nullptr;
    QLineEdit* editPhone = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Checks the name of a new entry and closes with OK when it may be used.
    void OKBtnClick();

    // Shows a stored device: its line when the machine has it, else its path.
    void SetDevice(const QString& path);
    // Shows a stored speed; one not in the list is added to it.
    void SetSpeed(const QString& speed);

    QString EntryName() const;
    QString DeviceName() const;
    QString Speed() const;
    QString PhoneNumber() const;

private:
    Ui::TRasEntryDlg* ui;
    bool FNewEntry;
};
