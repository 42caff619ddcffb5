/*
 * Sets up the designer form and exposes its widgets through public members. It keeps the dialog
 * above other windows and fills the challenge field with a fresh code on construction. OK and
 * Cancel close it as accepted or rejected.
 */
#include "unblockdlg.h"

#include "app/unblockcode.h"
#include "ui_unblockdlg.h"

TUnBlockDlg::TUnBlockDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TUnBlockDlg)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    editCod = ui->editCod;
    editKey = ui->editKey;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
    editKey->setFocus();
}

TUnBlockDlg::~TUnBlockDlg()
{
    delete ui;
}

void TUnBlockDlg::FormCreate()
{
    editCod->setText(MakeUnblockCode());
}

QString TUnBlockDlg::KeyText() const
{
    QString text = editKey->displayText();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    return text;
}
