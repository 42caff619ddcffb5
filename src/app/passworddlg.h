#pragma once
// The password dialog of the login, with the way to the unblock procedure.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TPasswordDlg;
}

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* owner = nullptr);
    ~TPasswordDlg() override;

    QLabel* Image1 = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* btnPass = nullptr;

    // The unblock procedure (the picture and "Забыли пароль ?").
    void Image1Click();

    // The challenge that the unblock dialog showed and the key typed there;
    // both empty until that dialog closes with OK.
    const QString& UnblockCode() const { return FUnblockCode; }
    const QString& UnblockKey() const { return FUnblockKey; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Ui::TPasswordDlg* ui;
    QString FUnblockCode;
    QString FUnblockKey;
};

// The password dialog in use.
extern TPasswordDlg* PasswordDlg;
