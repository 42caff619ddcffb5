#pragma once
// Enrolment step 1: the firm details of the buyer and of the order sender at
// this workplace. "Ввод" asks for the road to the supplier, writes the
// enrolment file into the letters folder and sends it over FTP.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Ui {
class TRegistrationDlg;
}

class TRegistrationDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRegistrationDlg(QWidget* owner = nullptr);
    ~TRegistrationDlg() override;

    QLineEdit* editBuyerFirm = nullptr;
    QLineEdit* editBuyerAddress = nullptr;
    QLineEdit* editBuyerPhone = nullptr;
    QLineEdit* editBuyerINN = nullptr;
    QLineEdit* editBuyerPsevd = nullptr;
    QLineEdit* editCustomerFirm = nullptr;
    QLineEdit* editCustomerAddress = nullptr;
    QLineEdit* editCustomerPhone = nullptr;
    QLineEdit* editCustomerINN = nullptr; // hidden
    QLineEdit* editCustomerPsevd = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // "Ввод" is offered once the buyer's name, address, telephone and INN
    // are filled.
    void editBuyerFirmChange();
    // Step 1: the road, the enrolment file and its sending; closes with OK
    // once the file was sent.
    void OKBtnClick();

private:
    Ui::TRegistrationDlg* ui;
};

// The registration dialog in use.
extern TRegistrationDlg* RegistrationDlg;
