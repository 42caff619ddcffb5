/*
 * Checks four typed fields: two of at least 5 characters, one of 19, and a check number. The check
 * number must equal the sum of the first three fields' Windows-1251 character codes. Each change
 * runs UpdateOkButton, which enables OK only when all four fields are filled and the sum matches,
 * and moves focus on once a field reaches its length. Leaving the check field with a wrong number
 * asks whether to retry; a yes clears all four fields.
 */
#include "registrcoddlg.h"

#include "orders/fields.h"
#include "platform/cp1251.h"
#include "platform/cp1251validator.h"
#include "platform/msgbox.h"

#include "ui_registrcoddlg.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>

TRegistrCodDlg* RegistrCodDlg = nullptr;

namespace {

// Focus moves on at these lengths or more; a longer entry still moves on.
constexpr int kCodeLength = 5;
constexpr int kPasswordLength = 19;

} // namespace

TRegistrCodDlg::TRegistrCodDlg(QWidget* owner) : QDialog(owner), ui(new Ui::TRegistrCodDlg)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    Edit1 = ui->Edit1;
    Edit2 = ui->Edit2;
    Edit3 = ui->Edit3;
    Edit4 = ui->Edit4;
    OKBtn = ui->OKBtn;
    CancelBtn = ui->CancelBtn;
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->setValidator(new Cp1251Validator(e));
    OKBtn->setEnabled(false);

    connect(Edit1, &QLineEdit::textChanged, this, &TRegistrCodDlg::Edit1Change);
    connect(Edit2, &QLineEdit::textChanged, this, &TRegistrCodDlg::Edit2Change);
    connect(Edit3, &QLineEdit::textChanged, this, &TRegistrCodDlg::Edit3Change);
    connect(Edit4, &QLineEdit::textChanged, this, &TRegistrCodDlg::Edit4Change);
    Edit4->installEventFilter(this);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TRegistrCodDlg::~TRegistrCodDlg()
{
    delete ui;
}

bool TRegistrCodDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field for another control of this dialog, not another
    // window taking the focus (the question itself, for one).
    if (watched == Edit4 && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            Edit4Exit();
    }
    return QDialog::eventFilter(watched, event);
}

// Each character counts as its Windows-1251 byte read as signed, so bytes from 0x80 up count
// negative, and a character with no code counts as '?'. Example: "A1" gives 65 + 49 = 114, and a
// Cyrillic 'А' (byte 0xC0) adds -64.
int TRegistrCodDlg::SumOfCharCodes(const QString& text)
{
    int sum = 0;
    for (const QChar ch : text) {
        int code = cp1251::codeOf(ch);
        if (code < 0)
            code = '?';
        sum += static_cast<signed char>(code);
    }
    return sum;
}

bool TRegistrCodDlg::CheckNumberMatches() const
{
    const int expected = SumOfCharCodes(Edit1->text()) + SumOfCharCodes(Edit2->text()) + SumOfCharCodes(Edit3->text());
    // The three sums are compared exactly with the number that ScanInt reads from Edit4.
    return ScanInt(Edit4->text()) == expected;
}

// Returns -1 while any field is empty, 1 when the check matches and 0 when it does not;
// Edit4Change and Edit4Exit branch on these values.
int TRegistrCodDlg::UpdateOkButton()
{
    for (const QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        if (e->text().isEmpty()) {
            OKBtn->setEnabled(false);
            return -1;
        }
    const bool ok = CheckNumberMatches();
    OKBtn->setEnabled(ok);
    return ok ? 1 : 0;
}

void TRegistrCodDlg::Edit1Change()
{
    UpdateOkButton();
    if (Edit1->text().size() >= kCodeLength)
        Edit2->setFocus();
}

void TRegistrCodDlg::Edit2Change()
{
    UpdateOkButton();
    if (Edit2->text().size() >= kCodeLength)
        Edit3->setFocus();
}

void TRegistrCodDlg::Edit3Change()
{
    UpdateOkButton();
    if (Edit3->text().size() >= kPasswordLength)
        Edit4->setFocus();
}

void TRegistrCodDlg::Edit4Change()
{
    // Moving focus to OK on a match also triggers Edit4's focus-out, which then finds the match
    // and asks nothing.
    if (UpdateOkButton() == 1)
        OKBtn->setFocus();
}

void TRegistrCodDlg::Edit4Exit()
{
    // An empty field (-1) or a match (1) ends here, so only a filled but wrong set asks.
    if (UpdateOkButton() != 0)
        return;
    if (msgbox::Application(QStringLiteral("Вы допустили ошибку при вводе кода. Повторить ?"),
                            QStringLiteral("Неверный код"), msgbox::MB_YESNO | msgbox::MB_ICONWARNING)
        != msgbox::IDYES)
        return;
    // Clearing fires each field's textChanged handler, which disables OK again.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4})
        e->clear();
    Edit1->setFocus();
}
