// The settings dialog's handlers that act while it is open: passwords,
// client rows, the consignee choice, the single FTP site, the hidden fields,
// the grid font, the dial-up entry and the markup key filter.

#include "pagesdlg.h"

#include "app/mainform.h"
#include "app/newpassworddlg.h"
#include "app/sel6custdlg.h"
#include "orders/client.h"
#include "platform/dialogs.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/rasclient.h"
#include "platform/stringgrid.h"
#include "platform/uilanguage.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/scrambler.h"
#include "settings/workspacefiles.h"
#include "ui_pagesdlg.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>

#include <climits>

namespace {

QString errorSuffix(int code)
{
    return QStringLiteral(" (ошибка : ") + QString::number(code) + QLatin1Char(')');
}

} // namespace

void TPagesDlg::changePassword(bool admin)
{
    TNewPasswordDlg dlg(this);
    NewPasswordDlg = &dlg;
    dlg.setWindowTitle(dlg.windowTitle() + (admin ? QStringLiteral(" администратора") : QStringLiteral(" оператора")));
    const bool ok = dialogs::ExecModal(&dlg) == QDialog::Accepted;
    NewPasswordDlg = nullptr;
    if (!ok)
        return;
    TIniFile ini(IniPath);
    inikeys::Write(ini, admin ? inikeys::PassAdmin : inikeys::PassUser, ScramblePassword(dlg.Password->text()));
}

void TPagesDlg::btnChangePassAClick()
{
    changePassword(true);
}

void TPagesDlg::btnChangePassUClick()
{
    changePassword(false);
}

void TPagesDlg::StringGrid1DblClick()
{
    TStringGrid* grid = ui->StringGrid1;
    const int row = grid->Row();
    if (row < 1)
        return;
    const int answer = msgbox::Application(QStringLiteral("Удалить запись ?"), grid->Cells(1, row),
                                           msgbox::MB_YESNO | msgbox::MB_DEFBUTTON2);
    if (answer != msgbox::IDYES)
        return;
    // What an open editor holds belongs to its own row before the rows move.
    grid->CloseEditor();
    const int last = grid->RowCount() - 1;
    for (int c = 0; c < kClientFields; ++c)
        grid->SetCells(c, row, QString());
    for (int r = row; r < last; ++r)
        for (int c = 0; c < kClientFields; ++c)
            grid->SetCells(c, r, grid->Cells(c, r + 1));
    for (int c = 0; c < kClientFields; ++c)
        grid->SetCells(c, last, QString());
}

void TPagesDlg::StringGrid1SelectCell(int col, int row)
{
    Q_UNUSED(row);
    if (FGridsUnlocked)
        return;
    // Locked, only the alias column can be typed.
    ui->StringGrid1->SetEditing(col == 1);
}

void TPagesDlg::StringGridBuyerKeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key != Qt::Key_F4 || !(shift & Qt::ShiftModifier))
        return;
    FGridsUnlocked = true;
    ui->StringGridBuyer->SetEditing(true);
    ui->StringGridCustomer->SetEditing(true);
    ui->StringGrid1->SetEditing(true);
}

void TPagesDlg::btnSel6CustClick()
{
    TSel6CustDlg dlg(this);
    Sel6CustDlg = &dlg;
    dialogs::ExecModal(&dlg);
    Sel6CustDlg = nullptr;
}

void TPagesDlg::cbCommonFTPClick()
{
    const bool common = ui->cbCommonFTP->isChecked();
    if (common) {
        ui->editHostFTPModem->setText(ui->editHostFTPInet->text());
        ui->editPortFTPModem->setText(ui->editPortFTPInet->text());
        ui->editUserFTPModem->setText(ui->editUserFTPInet->text());
        ui->editPassFTPModem->setText(ui->editPassFTPInet->text());
        ui->cbPassiveFTPModem->setChecked(ui->cbPassiveFTPInet->isChecked());
        ui->editDirRootFTPModem->setText(ui->editDirRootFTPInet->text());
    } else {
        const TIniFile ini(IniPath);
        loadModemColumn(ini);
    }
    for (QWidget* w : {static_cast<QWidget*>(ui->editHostFTPModem), static_cast<QWidget*>(ui->editPortFTPModem),
                       static_cast<QWidget*>(ui->editUserFTPModem), static_cast<QWidget*>(ui->editPassFTPModem),
                       static_cast<QWidget*>(ui->cbPassiveFTPModem), static_cast<QWidget*>(ui->editDirRootFTPModem)})
        w->setEnabled(!common);
}

void TPagesDlg::editProxyPassKeyDown(int key)
{
    if (key != Qt::Key_F3 && key != Qt::Key_F4)
        return;
    const QLineEdit::EchoMode mode = key == Qt::Key_F3 ? QLineEdit::Normal : QLineEdit::Password;
    for (QLineEdit* edit : maskedEdits())
        edit->setEchoMode(mode);
}

void TPagesDlg::btnFontClick()
{
    // The other style flags stay as the dialog last had them: none at first
    // (the dialog itself starts on a font of its list, in any style).
    const bool first = !FontDialog1;
    if (first) {
        FontDialog1 = new QFontDialog(this);
        uilanguage::ShowFontStylesInRussian(*FontDialog1);
    }
    TIniFile ini(IniPath);
    // The style name would override the weight.
    QFont font = first ? QFont() : FontDialog1->currentFont();
    font.setStyleName(QString());
    font.setFamily(inikeys::Read(ini, inikeys::GridFontName));
    font.setPointSize(qMax(1, inikeys::Read(ini, inikeys::GridFontSize)));
    font.setBold(inikeys::Read(ini, inikeys::GridFontBold));
    // The dialog lists the installed families only: a Windows family is
    // shown as the one the grid is drawn with, and in the plainest style of
    // that family with the weight and slant asked for, so that the dialog
    // does not fall back on the first style it lists.
    const QString family = QFontInfo(font).family();
    font.setFamily(family);
    const int weight = font.bold() ? QFont::Bold : QFont::Normal;
    QString plainest;
    int distance = INT_MAX;
    for (const QString& style : QFontDatabase::styles(family)) {
        const QFont face = QFontDatabase::font(family, style, font.pointSize());
        if ((face.weight() >= QFont::DemiBold) != font.bold() || (face.style() != QFont::StyleNormal) != font.italic())
            continue;
        // the weight asked for first, then the shortest name ("Bold" before "Condensed Bold")
        const int d = qAbs(face.weight() - weight) * 100 + int(style.size());
        if (d < distance) {
            distance = d;
            plainest = style;
        }
    }
    if (!plainest.isEmpty())
        font.setStyleName(plainest);
    FontDialog1->setCurrentFont(font);
    if (dialogs::ExecModal(FontDialog1) != QDialog::Accepted)
        return;
    const QFont chosen = FontDialog1->currentFont();
    const bool onlyBold = chosen.bold() && !chosen.underline() && !chosen.strikeOut();
    inikeys::Write(ini, inikeys::GridFontName, chosen.family());
    inikeys::Write(ini, inikeys::GridFontSize, qRound(chosen.pointSizeF()));
    inikeys::Write(ini, inikeys::GridFontBold, onlyBold);
}

void TPagesDlg::btnCreateEntryClick()
{
    CRasClient ras;
    // the new entry is offered under the name the modem exchange dials
    const int code = ras.CreateEntry(ui->EditEntry->text());
    if (code == 0)
        return;
    QString text;
    ras.GetErrorString(code, 0, text);
    msgbox::Simple(text + errorSuffix(code));
}

void TPagesDlg::btnEditEntryClick()
{
    CRasClient ras;
    const QString entry = ui->EditEntry->text();
    const int code = ras.EditEntry(entry);
    if (code == 0)
        return;
    if (code == CRasClient::kErrorNoMoreItems) {
        msgbox::Simple(QStringLiteral("Соединение ") + entry + QStringLiteral(" отсутствует") + errorSuffix(code));
        return;
    }
    QString text;
    ras.GetErrorString(code, 0, text);
    msgbox::Simple(text + errorSuffix(code));
}

bool TPagesDlg::editPercRoznKeyPress(QChar key)
{
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('\b'))
        return true;
    QApplication::beep();
    return false;
}
