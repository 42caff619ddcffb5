#pragma once
// The About box: version, support telephone and e-mail.

#include <QDialog>

class QLabel;
class QPushButton;

namespace Ui {
class TAboutBox;
}

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* owner = nullptr);
    ~TAboutBox() override;

    QLabel* ProgramIcon = nullptr;
    QLabel* Version = nullptr;
    QLabel* Phone = nullptr;
    QLabel* Email = nullptr;
    QPushButton* OKButton = nullptr;

    // Fills the version, telephone and e-mail lines.
    void FormCreate();

private:
    Ui::TAboutBox* ui;
};

// The About box in use.
extern TAboutBox* AboutBox;
