#pragma once
// The e-mail dialog: sends one message through the SMTP server of [Mail].
// In order mode it offers the order files of the current order-number range
// as attachments to the supplier's order address, and after a successful
// send moves them into the sent-orders folder; a failed or cancelled send
// leaves them where they are. In letter mode it sends a free letter with any
// attachments to one of up to three supplier addresses and moves nothing.
//
// OK only after the message was sent; Cancel when the user cancels or closes
// the window (a send in flight is aborted).

#include "platform/dialogs.h"

#include <QDialog>
#include <QString>

#include <memory>

class FileListPanel;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class SmtpClient;

namespace Ui {
class TFormSendMail;
}

class TFormSendMail : public QDialog {
    Q_OBJECT
public:
    explicit TFormSendMail(QWidget* owner = nullptr);
    ~TFormSendMail() override;

    // The first activation fills the form.
    bool FFirstActivate = true;
    // Set by the caller before showing: orders (true) or a free letter.
    bool FOrderMode = true;

    QComboBox* cbAddress = nullptr;
    QLineEdit* Edit7 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    // Full paths of the attachments.
    QListWidget* ListBox1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnAddAll = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    dialogs::TOpenDialog OpenDialog1;
    SmtpClient* NMSMTP1 = nullptr;

    void FormActivate();
    void btnAddClick();
    void btnAddAllClick();
    void btnDelClick();
    void ListBox1Click();
    void btnStartClick();
    void btnCancelClick();

    void NMSMTP1Connect();
    void NMSMTP1ConnectionFailed();
    void NMSMTP1ConnectionRequired(bool* handled);
    void NMSMTP1Disconnect();
    void NMSMTP1EncodeStart(const QString& fileName);
    void NMSMTP1EncodeEnd(const QString& fileName);
    void NMSMTP1Failure();
    void NMSMTP1HostResolved();
    void NMSMTP1InvalidHost(bool* handled);
    void NMSMTP1PacketSent(qint64 bytes, qint64 total);
    void NMSMTP1RecipientNotFound(const QString& address);
    void NMSMTP1SendStart();
    void NMSMTP1Status(const QString& text);
    void NMSMTP1Success();
    void NMSMTP1AttachmentNotFound(const QString& fileName);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void ShowSelectedFile();
    void updateStartButton();
    void connectToServer();
    void setStatusText(const QString& text);

    Ui::TFormSendMail* ui;
    std::unique_ptr<FileListPanel> m_attachments;
    bool FCancelled = false;
};

// The e-mail dialog, created with the main form as owner and shown modally:
// order mode for the order commands, letter mode for the letter command.
// 1 when the message was sent, else 2.
int RunSendMail(bool orderMode);
