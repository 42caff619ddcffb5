/*
 * Runs the e-mail dialog. The constructor wires the generated widgets, an attachment panel and an
 * SMTP client whose signals reach the NMSMTP1 handlers. The first show fills the address, subject
 * and attachments from the INI file, Start builds and sends the message, and the success handler
 * moves sent order files and closes with Accepted. In order mode a TOrderSend built in
 * btnStartClick holds the chosen orders, and sendrecord::Begin and End bracket the send so that
 * RunSendMail can report orders of an interrupted run. FCancelled, set by reject, lets
 * btnStartClick stop after connecting.
 */
#include "exchange/formsendmail.h"
#include "settings/inikeys.h"

#include "platform/filehelpers.h"
#include "exchange/loadfiles.h"
#include "exchange/ordersend.h"
#include "exchange/sendrecord.h"
#include "orders/orderbook.h"
#include "orders/orderfile.h"
#include "platform/cp1251validator.h"
#include "platform/exceptions.h"
#include "platform/filelistpanel.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/smtpclient.h"
#include "settings/shell.h"
#include "settings/workspacefiles.h"

#include "ui_formsendmail.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

namespace {

// Appended to both the plain and the warning success message.
const QString kReminder = QStringLiteral(" Не забудьте отключиться от Интернета.");

} // namespace

TFormSendMail::TFormSendMail(QWidget* owner) : QDialog(owner), ui(new Ui::TFormSendMail)
{
    ui->setupUi(this);
    // Aliases to the generated widgets, so the handlers use the field names the header declares.
    cbAddress = ui->cbAddress;
    Edit7 = ui->Edit7;
    Memo1 = ui->Memo1;
    ListBox1 = ui->ListBox1;
    Memo2 = ui->Memo2;
    btnAdd = ui->btnAdd;
    btnAddAll = ui->btnAddAll;
    btnDel = ui->btnDel;
    btnStart = ui->btnStart;
    btnCancel = ui->btnCancel;
    StatusBar1 = ui->StatusBar1;
    // Only a change of the list sets the start button, so that a send keeps
    // it disabled until then.
    FileListPanel::Dialog panel{[this] { ShowSelectedFile(); }, [this] { updateStartButton(); },
                                [this] { StatusBar1->clearMessage(); }};
    panel.startOnlyWhenChosen = true;
    // The panel owns the list and its preview: a selection shows the file, a change of the list
    // calls updateStartButton, and the third callback clears the status bar.
    m_attachments = std::make_unique<FileListPanel>(ListBox1, Memo2, std::move(panel));
    // The subject and the text go out in Windows-1251.
    Edit7->setValidator(new Cp1251Validator(Edit7));
    RestrictToCp1251(Memo1);

    FileListPanel::SetUpOpenDialog(OpenDialog1, QStringLiteral("Выбрать файл"));

    // Parented to the dialog, so it goes with it; port 25 holds only until connectToServer reads
    // the port from the INI file.
    NMSMTP1 = new SmtpClient(this);
    NMSMTP1->Port = 25;
    NMSMTP1->ClearParams = true;
    connect(NMSMTP1, &SmtpClient::connected, this, [this] { NMSMTP1Connect(); });
    connect(NMSMTP1, &SmtpClient::connectionFailed, this, [this] { NMSMTP1ConnectionFailed(); });
    // The two handlers taking a bool* set it to true only when they acted, by connecting or by
    // taking a new host; otherwise it is left as the client passed it.
    connect(NMSMTP1, &SmtpClient::connectionRequired, this, [this](bool* h) { NMSMTP1ConnectionRequired(h); });
    connect(NMSMTP1, &SmtpClient::disconnected, this, [this] { NMSMTP1Disconnect(); });
    connect(NMSMTP1, &SmtpClient::encodeStart, this, [this](const QString& f) { NMSMTP1EncodeStart(f); });
    connect(NMSMTP1, &SmtpClient::encodeEnd, this, [this](const QString& f) { NMSMTP1EncodeEnd(f); });
    connect(NMSMTP1, &SmtpClient::failure, this, [this] { NMSMTP1Failure(); });
    connect(NMSMTP1, &SmtpClient::hostResolved, this, [this] { NMSMTP1HostResolved(); });
    connect(NMSMTP1, &SmtpClient::invalidHost, this, [this](bool* h) { NMSMTP1InvalidHost(h); });
    connect(NMSMTP1, &SmtpClient::packetSent, this, [this](qint64 n, qint64 total) { NMSMTP1PacketSent(n, total); });
    connect(NMSMTP1, &SmtpClient::recipientNotFound, this, [this](const QString& a) { NMSMTP1RecipientNotFound(a); });
    connect(NMSMTP1, &SmtpClient::sendStart, this, [this] { NMSMTP1SendStart(); });
    connect(NMSMTP1, &SmtpClient::status, this, [this](const QString& t) { NMSMTP1Status(t); });
    connect(NMSMTP1, &SmtpClient::success, this, [this] { NMSMTP1Success(); });
    connect(NMSMTP1, &SmtpClient::attachmentNotFound, this, [this](const QString& f) { NMSMTP1AttachmentNotFound(f); });

    // A fixed dialog border, centred on the desktop.
    dialogs::FixBorder(this);
    dialogs::CentreOnDesktop(this);

    // The file and network commands go through RunCommand, while Cancel goes straight to reject
    // without it.
    connect(btnAdd, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddClick(); }); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddAllClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDelClick(); }); });
    connect(btnStart, &QPushButton::clicked, this, [this] { RunCommand([this] { btnStartClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    // The user's choice of a line; the handlers' own selections block the signal.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });
}

TFormSendMail::~TFormSendMail()
{
    delete ui;
}

void TFormSendMail::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // A zero timer runs FormActivate once the event loop resumes after the show, so the form is
    // already visible while it fills.
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { RunCommand([this] { FormActivate(); }); });
}

void TFormSendMail::setStatusText(const QString& text)
{
    StatusBar1->showMessage(text);
}

void TFormSendMail::updateStartButton()
{
    // Orders need a file to send; a letter may be text alone.
    btnStart->setEnabled(!FOrderMode || ListBox1->count() > 0);
}

void TFormSendMail::FormActivate()
{
    if (!FFirstActivate)
        return;
    // Cleared first, so a second queued call returns at the guard above.
    FFirstActivate = false;
    TIniFile ini(IniPath);
    if (FOrderMode) {
        Edit7->setText(inikeys::Read(ini, inikeys::MailSubject));
        cbAddress->addItem(inikeys::Read(ini, inikeys::MailToAddress));
        const QString body = inikeys::Read(ini, inikeys::MailBody);
        if (!body.isEmpty())
            Memo1->setPlainText(body);
        // Order mode adds exactly one address, so index 0 is the INI address even when it is
        // empty.
        cbAddress->setCurrentIndex(0);
        // Nothing goes out until the order files are listed.
        btnStart->setEnabled(false);
        // Start stays disabled unless this changes the list, whose callback then applies
        // updateStartButton.
        m_attachments->AddFiles(orderbook::OrderFilesOfCurrentRange());
    } else {
        setWindowTitle(QStringLiteral("Отправка письма по E-mail"));
        // Role suffixes parallel to the three address keys. An empty address is skipped, so an
        // empty LetterEmail2 leaves two items, the manager and technical support.
        static const char* const roles[] = {" -- менеджер", " -- руководитель", " -- тех.поддержка"};
        const inikeys::TextKey* const emails[] = {&inikeys::LetterEmail1, &inikeys::LetterEmail2, &inikeys::LetterEmail3};
        for (int i = 1; i <= 3; ++i) {
            const QString address = inikeys::Read(ini, *emails[i - 1]);
            if (!address.isEmpty())
                cbAddress->addItem(address + QString::fromUtf8(roles[i - 1]));
        }
        cbAddress->setCurrentIndex(0);
    }
}

void TFormSendMail::connectToServer()
{
    {
        // In a scope of its own, so the INI object is gone before Connect runs; the host, port and
        // user are read again on every connect.
        TIniFile ini(IniPath);
        NMSMTP1->Host = inikeys::Read(ini, inikeys::MailHost);
        NMSMTP1->Port = inikeys::Read(ini, inikeys::MailPort);
        NMSMTP1->UserID = inikeys::Read(ini, inikeys::MailUser);
    }
    NMSMTP1->Connect();
}

void TFormSendMail::btnStartClick()
{
    setStatusText(QStringLiteral("Инициализация ..."));
    // Stays disabled for the send; only the list callback or the refusal path below enables it
    // again.
    btnStart->setEnabled(false);
    // The address alone, without the role that follows it.
    const QString recipient = cbAddress->currentText().section(QLatin1Char(' '), 0, 0);

    // The orders hold the order folder from here until they are among the
    // sent orders; what another program sent meanwhile is left out.
    // However the message ends, the order folder is free again once this
    // returns.
    std::unique_ptr<TOrderSend> send;
    if (FOrderMode) {
        QStringList chosen;
        for (int i = 0; i < ListBox1->count(); ++i)
            chosen << ListBox1->item(i)->text();
        send = std::make_unique<TOrderSend>(chosen);
        // When the send cannot start, its reason is shown and Start is set again from the list,
        // with nothing sent.
        if (!send->Started()) {
            msgbox::Show(send->Refusal());
            updateStartButton();
            return;
        }
        // All chosen orders are already gone: the hold is released before the message, and the
        // dialog still closes as Accepted.
        if (send->Orders().isEmpty()) {
            send.reset();
            msgbox::Application(QStringLiteral("Выбранных заказов уже нет в папке заказов."),
                                QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
            done(QDialog::Accepted);
            return;
        }
    }

    // Cleared before connecting, so only a cancel during this send stops it.
    FCancelled = false;
    // A connection left from an earlier attempt is reused.
    if (!NMSMTP1->Connected()) {
        connectToServer();
        // cancelled while connecting: nothing more goes out
        if (FCancelled)
            return;
    }

    TIniFile ini(IniPath);
    SmtpClient::Message& m = NMSMTP1->PostIt;
    m.FromAddress = inikeys::Read(ini, inikeys::MailFromAddress);
    m.FromName = inikeys::Read(ini, inikeys::MailFromName);
    m.Subject = Edit7->text();
    // A second attempt sends the same message, not one with everything twice.
    m.ToAddress = QStringList{recipient};
    // Order mode attaches the orders TOrderSend kept, which may be fewer than the listed files;
    // letter mode attaches the panel's list.
    m.Attachments = send ? send->Orders() : m_attachments->Files();
    m.Body = Memo1->toPlainText().split(QLatin1Char('\n'));
    // An empty text splits into one empty line, so the body is emptied instead.
    if (Memo1->toPlainText().isEmpty())
        m.Body.clear();
    m.LocalProgram = QStringLiteral("Pelmar");
    // The orders are noted until they are among the sent orders, or the
    // send failed.
    if (send)
        sendrecord::Begin(send->Orders());
    // When SendMail reports failure at once, the record is closed here and the orders stay in the
    // order folder.
    if (!NMSMTP1->SendMail() && send)
        sendrecord::End();
}

void TFormSendMail::NMSMTP1Success()
{
    QStringList notMoved;
    setStatusText(QStringLiteral("Сообщение передано"));
    // Addresses and attachments are cleared, so a later message on the same client starts empty.
    NMSMTP1->PostIt.ToAddress.clear();
    NMSMTP1->PostIt.Attachments.clear();
    Edit7->clear();

    QStringList changed;
    if (TOrderSend* send = TOrderSend::Active(); FOrderMode && send) {
        // Each order that is still the file sent goes among the sent orders;
        // one that cannot stays where it is, one that changed meanwhile is
        // to go again, and the user learns of both.
        const QString archive = orderfile::SentFolder().Text();
        for (const QString& path : send->Orders()) {
            // With no sent-orders folder set, or a path without a file name, the order stays where
            // it is and is not reported.
            if (archive.isEmpty() || ExtractFileName(path).isEmpty())
                continue;
            const TOrderSend::Finished finished = send->Finish(path, archive);
            // Archived and Gone need no word, Changed adds a text telling the user to send it
            // again, and Failed lists the path with its file error.
            switch (finished.How) {
            case TOrderSend::End::Archived:
            case TOrderSend::End::Gone: break;
            case TOrderSend::End::Changed: changed << SentFileStaysText(finished.Outcome.Text(), false, true); break;
            case TOrderSend::End::Failed:
                notMoved << path + QStringLiteral(" (") + FileErrorText(finished.Code) + QLatin1Char(')');
                break;
            }
        }
        // Closes the record after every order-mode success, whatever each file's end.
        sendrecord::End();
    }

    {
        // Blocked, so the clear is not taken as the user's choice of a line and shows no file.
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
    }
    Memo1->clear();
    Memo2->clear();
    // Disconnect emits disconnected and may run nested handlers; the QPointer shows whether the
    // dialog was destroyed meanwhile, and then nothing further touches it.
    QPointer<TFormSendMail> self(this);
    if (NMSMTP1->Connected())
        NMSMTP1->Disconnect();
    if (!self)
        return;
    if (notMoved.isEmpty() && changed.isEmpty())
        msgbox::Application((FOrderMode ? QStringLiteral("Сообщение с заказом успешно передано.")
                                        : QStringLiteral("Сообщение успешно передано."))
                                + kReminder,
                            QStringLiteral("Информация"), msgbox::MB_OK | msgbox::MB_ICONINFORMATION);
    else {
        // The order went, but its file is still among the orders to send.
        QStringList parts;
        if (!notMoved.isEmpty())
            parts << QStringLiteral("Сообщение с заказом передано, но отправленные файлы остались в папке заказов :\n")
                         + notMoved.join(QLatin1Char('\n')) + QStringLiteral("\nНе отправляйте их повторно.");
        else
            parts << QStringLiteral("Сообщение с заказом передано.");
        // Each changed-order text follows the main line on a line of its own.
        parts << changed;
        msgbox::Application(parts.join(QLatin1Char('\n')) + kReminder, QStringLiteral("Информация"),
                            msgbox::MB_OK | msgbox::MB_ICONWARNING);
    }
    done(QDialog::Accepted);
}

void TFormSendMail::btnCancelClick()
{
    reject();
}

void TFormSendMail::reject()
{
    // a send in flight stops here and reports nothing
    FCancelled = true;
    // Only a busy client is aborted; an idle connection is not closed here.
    if (NMSMTP1->Busy())
        NMSMTP1->Abort();
    QDialog::reject();
}

void TFormSendMail::btnAddClick()
{
    m_attachments->AddClick(OpenDialog1, this, orderfile::OrderDialogFolder());
}

void TFormSendMail::btnAddAllClick()
{
    m_attachments->AddAllClick(orderfile::OrderFolder(), QStringLiteral("*.txt"));
}

void TFormSendMail::btnDelClick()
{
    m_attachments->DelClick();
}

void TFormSendMail::ListBox1Click()
{
    ShowSelectedFile();
}

void TFormSendMail::ShowSelectedFile()
{
    msgbox::Show(m_attachments->ShowSelected());
}

void TFormSendMail::NMSMTP1Connect()
{
    setStatusText(QStringLiteral("Подключение установлено"));
}

void TFormSendMail::NMSMTP1ConnectionFailed()
{
    msgbox::Simple(QStringLiteral("Подключение не может быть установлено"));
}

// Answering No leaves handled unset and connects nothing.
void TFormSendMail::NMSMTP1ConnectionRequired(bool* handled)
{
    if (msgbox::System(QStringLiteral("Требуется подключение. Соединиться?"), QStringLiteral("Требуется подключение"),
                       msgbox::MB_YESNO | msgbox::MB_ICONWARNING)
        != msgbox::IDYES)
        return;
    *handled = true;
    connectToServer();
}

void TFormSendMail::NMSMTP1Disconnect()
{
    setStatusText(QStringLiteral("Отключение"));
}

void TFormSendMail::NMSMTP1EncodeStart(const QString& fileName)
{
    setStatusText(QStringLiteral("Декодируется ") + fileName);
}

void TFormSendMail::NMSMTP1EncodeEnd(const QString& fileName)
{
    setStatusText(QStringLiteral("Кодируется ") + fileName);
}

void TFormSendMail::NMSMTP1Failure()
{
    // In order mode a failure closes the send record, leaving the orders in the order folder.
    if (FOrderMode)
        sendrecord::End();
    msgbox::Simple(QStringLiteral("Ошибка при выполнении операции"));
}

void TFormSendMail::NMSMTP1HostResolved()
{
    setStatusText(QStringLiteral("Удаленный адрес разрешен"));
}

void TFormSendMail::NMSMTP1InvalidHost(bool* handled)
{
    QString host;
    // A cancelled query leaves the host unchanged and handled unset.
    if (dialogs::InputQuery(QStringLiteral("Ошибочный адрес сервера"),
                            QStringLiteral("Пожалуйста, укажите другой адрес сервера"), host)) {
        NMSMTP1->Host = host;
        *handled = true;
    }
}

void TFormSendMail::NMSMTP1PacketSent(qint64 bytes, qint64 total)
{
    // For example "2048 байт из 10240 передано" after 2048 of 10240 bytes.
    setStatusText(QStringLiteral("%1 байт из %2 передано").arg(bytes).arg(total));
}

void TFormSendMail::NMSMTP1RecipientNotFound(const QString& address)
{
    msgbox::Simple(address + QStringLiteral(" не найден"));
}

void TFormSendMail::NMSMTP1SendStart()
{
    setStatusText(QStringLiteral("Передача сообщения"));
}

void TFormSendMail::NMSMTP1Status(const QString& text)
{
    setStatusText(text);
}

void TFormSendMail::NMSMTP1AttachmentNotFound(const QString& fileName)
{
    setStatusText(QStringLiteral("Файл вложения ") + fileName + QStringLiteral(" не найден"));
}

int RunSendMail(bool orderMode)
{
    // Orders of a send that a killed run left half done are named first.
    if (orderMode)
        sendrecord::ReportInterrupted(msgbox::Teller());
    TFormSendMail dialog(ShellWindow());
    dialog.FOrderMode = orderMode;
    // Any close other than Accepted, the Cancel button or the window's close button, gives 2.
    return dialogs::ExecModal(&dialog) == QDialog::Accepted ? 1 : 2;
}
