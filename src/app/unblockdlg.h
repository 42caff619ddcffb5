#pragma once
// The unblock dialog: shows a challenge and takes the supplier's key.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

namespace Ui {
class TUnBlockDlg;
}

class TUnBlockDlg : public QDialog {
    Q_OBJECT
public:
    explicit TUnBlockDlg(QWidget* owner = nullptr);
    ~TUnBlockDlg() override;

    QLineEdit* editCod = nullptr;
    // Masked "0000-0000": four digits, the hyphen, four digits.
    QLineEdit* editKey = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Shows a new challenge.
    void FormCreate();
    // The key as typed, hyphen kept and each untyped place a blank:
    // "    -    " until something is typed.
    QString KeyText() const;

private:
    Ui::TUnBlockDlg* ui;
};
