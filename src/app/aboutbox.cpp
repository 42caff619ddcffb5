/*
 * Builds the About box from its designed form and shows the program picture. It fills the version,
 * support telephone and e-mail lines, then fixes its size to fit them. OK closes it as accepted.
 */
#include "aboutbox.h"

#include "app/mainform.h"
#include "platform/inifile.h"
#include "platform/version.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/workspacefiles.h"
#include "ui_aboutbox.h"

#include <QApplication>
#include <QIcon>

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* owner) : QDialog(owner), ui(new Ui::TAboutBox)
{
    ui->setupUi(this);
    ProgramIcon = ui->ProgramIcon;
    Version = ui->Version;
    Phone = ui->Phone;
    Email = ui->Email;
    OKButton = ui->OKButton;
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    const QIcon icon = QApplication::windowIcon();
    if (!icon.isNull())
        ProgramIcon->setPixmap(icon.pixmap(48, 48));
    // This runs after the application icon is set, so any picture it sets replaces the icon.
    LoadImageFromIni(ProgramIcon, IniPath);
    FormCreate();
    setFixedSize(sizeHint());
}

TAboutBox::~TAboutBox()
{
    delete ui;
}

void TAboutBox::FormCreate()
{
    Version->setText(QStringLiteral("Версия ") + ProgramVersionText());
    // The number is appended to the label's designed text, as is the e-mail below.
    Phone->setText(Phone->text() + SupportPhone());
    TIniFile ini(IniPath);
    Email->setText(Email->text() + inikeys::Read(ini, inikeys::LetterEmail3));
}
