#include "mainform.h"

#include "app/mdiclient.h"
#include "app/pagesdlg.h"
#include "app/programicon.h"
#include "app/settingsfiles.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sysutils.h"
#include "platform/version.h"
#include "platform/workspacelock.h"
#include "settings/branding.h"
#include "settings/inikeys.h"
#include "settings/transferkind.h"
#include "settings/workspacefiles.h"
#include "ui_mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMdiSubWindow>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>

TMainForm* MainForm = nullptr;

bool TakeWorkspace()
{
    if (workspacelock::Acquire(QStringLiteral(".")) != workspacelock::Result::Busy)
        return true;
    msgbox::System(QStringLiteral("Программа уже запущена в рабочей папке\r\n")
                       + QDir::toNativeSeparators(QDir::currentPath())
                       + QStringLiteral("\r\nВторая копия программы в той же папке не запускается."),
                   QStringLiteral("Pelmar"), msgbox::MB_OK | msgbox::MB_ICONWARNING);
    return false;
}

QString UpdaterCannotRunText()
{
    return QStringLiteral("Программа обновления \"PUpdate.exe\" не запускается в этой системе.\r\n"
                          "Установите новую версию программы вручную.");
}

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner), ui(new Ui::TMainForm)
{
    ui->setupUi(this);
    bindMenu();
    MainForm = this;
    Shell = this;
    OpenDialog1.Filter = QStringLiteral("Текстовые файлы|*.txt|Все файлы|*.*");
    OpenDialog1.Title = QStringLiteral("Открыть файл");

    FFirstActivate = true;
    // The program's own icon, unless the INI file names another; the child
    // windows take the application's.
    QIcon icon = ProgramIcon();
    LoadIconFromIni(icon, IniPath);
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
    connectCommands();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Closing asked everything while the windows were up; a window that
    // goes without closing (its program ended otherwise) asks here. The
    // child windows go first: the order form's save question and its
    // writes come before the update is handed over.
    const QList<QMdiSubWindow*> children = MdiArea->subWindowList();
    for (QMdiSubWindow* child : children)
        delete child;
    endRun();
    if (MainForm == this)
        MainForm = nullptr;
    if (Shell == this)
        Shell = nullptr;
    delete ui;
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // The questions of the end come while the windows are up, the newest
    // child window's first, each shown as it asks; one that stays open (an
    // order the user wants saved that could not be) keeps the program
    // running. Then the updater.
    const QList<QMdiSubWindow*> children = MdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        const QPointer<QMdiSubWindow> child = *it;
        if (child->isHidden())
            continue;
        MdiArea->setActiveSubWindow(child);
        if (!child->close() && child && child->isVisible()) {
            e->ignore();
            return;
        }
    }
    endRun();
    QMainWindow::closeEvent(e);
}

void TMainForm::endRun()
{
    if (FRunEnded)
        return;
    FRunEnded = true;
    RunCommand([this] { FormDestroy(); });
}

void TMainForm::bindMenu()
{
    StatusLine = ui->StatusLine;
    MdiArea = ui->MdiArea;
    // Submenus answer by their own name as items of the menu bar.
    const QList<QMenu*> menus = ui->MainMenu->findChildren<QMenu*>();
    for (QMenu* m : menus) {
        m->menuAction()->setObjectName(m->objectName());
        m->menuAction()->setStatusTip(m->statusTip());
    }
    SettingItem = ui->SettingItem;
    NewStockItem = ui->NewStockItem->menuAction();
    NewStockInternetItem = ui->NewStockInternetItem;
    NewStockFTPInetItem = ui->NewStockFTPInetItem;
    NewStockModemItem = ui->NewStockModemItem;
    NewStockDiskItem = ui->NewStockDiskItem;
    StockListItem = ui->StockListItem;
    MailItem = ui->MailItem->menuAction();
    SendMailItem = ui->SendMailItem;
    SendFTPInetItem = ui->SendFTPInetItem;
    SendModemItem = ui->SendModemItem;
    SendDiskItem = ui->SendDiskItem;
    DocsItem = ui->DocsItem->menuAction();
    InetDocsGetItem = ui->InetDocsGetItem;
    FTPInetDocsGetItem = ui->FTPInetDocsGetItem;
    FTPModemDocsGetItem = ui->FTPModemDocsGetItem;
    DiskDocsGetItem = ui->DiskDocsGetItem;
    DocsShowItem = ui->DocsShowItem;
    NewsItem = ui->NewsItem;
    SendLetterItem = ui->SendLetterItem;
    UpdateItem = ui->UpdateItem;
    ArchItem = ui->ArchItem->menuAction();
    ArchiveItem = ui->ArchiveItem;
    IzvArchiveItem = ui->IzvArchiveItem;
    HelpMenu = ui->HelpMenu->menuAction();
    HelpFileItem = ui->HelpFileItem;
    HelpAboutItem = ui->HelpAboutItem;
    ExitItem = ui->ExitItem;
    // The twelve exchange items carry check marks.
    for (QAction* a : {NewStockInternetItem, NewStockFTPInetItem, NewStockModemItem, NewStockDiskItem,
                       SendMailItem, SendFTPInetItem, SendModemItem, SendDiskItem, InetDocsGetItem,
                       FTPInetDocsGetItem, FTPModemDocsGetItem, DiskDocsGetItem})
        a->setCheckable(true);
    connect(MdiArea, &TMdiClient::painted, this, &TMainForm::FormPaint);
}

void TMainForm::connectCommands()
{
    const QList<QPair<QAction*, void (TMainForm::*)()>> commands = {
        {SettingItem, &TMainForm::SettingItemClick},
        {NewStockInternetItem, &TMainForm::NewStockInternetItemClick},
        {NewStockFTPInetItem, &TMainForm::NewStockFTPInetItemClick},
        {NewStockModemItem, &TMainForm::NewStockModemItemClick},
        {NewStockDiskItem, &TMainForm::NewStockDiskItemClick},
        {StockListItem, &TMainForm::StockListItemClick},
        {SendMailItem, &TMainForm::SendMailItemClick},
        {SendFTPInetItem, &TMainForm::SendFTPInetItemClick},
        {SendModemItem, &TMainForm::SendModemItemClick},
        {SendDiskItem, &TMainForm::SendDiskItemClick},
        {InetDocsGetItem, &TMainForm::InetDocsGetItemClick},
        {FTPInetDocsGetItem, &TMainForm::FTPInetDocsGetItemClick},
        {FTPModemDocsGetItem, &TMainForm::FTPModemDocsGetItemClick},
        {DiskDocsGetItem, &TMainForm::DiskDocsGetItemClick},
        {DocsShowItem, &TMainForm::DocsShowItemClick},
        {NewsItem, &TMainForm::NewsItemClick},
        {SendLetterItem, &TMainForm::SendLetterItemClick},
        {UpdateItem, &TMainForm::UpdateItemClick},
        {ArchiveItem, &TMainForm::ArchiveItemClick},
        {IzvArchiveItem, &TMainForm::IzvArchiveItemClick},
        {HelpFileItem, &TMainForm::HelpFileItemClick},
        {HelpAboutItem, &TMainForm::HelpAbout},
        {ExitItem, &TMainForm::ExitItemClick},
    };
    for (const auto& c : commands) {
        const auto handler = c.second;
        connect(c.first, &QAction::triggered, this, [this, handler] { RunCommand([&] { (this->*handler)(); }); });
    }
}

void TMainForm::AddMdiChild(QWidget* child)
{
    const QSize drawn = child->size();
    QMdiSubWindow* sub = MdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Restored from maximised, the window has the size it was drawn with, as
    // far as the client area holds it, not the least its controls need; the
    // windows cascade from the area's top left corner and stay in sight.
    const QSize area = MdiArea->viewport()->size();
    const QSize size = (drawn + sub->sizeHint() - child->sizeHint()).boundedTo(area);
    sub->resize(size);
    const int step = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub);
    const int others = int(MdiArea->subWindowList().size()) - 1;
    sub->move(qBound(0, step * others, area.width() - size.width()), qBound(0, step * others, area.height() - size.height()));
    child->show();
}

QWidget* TMainForm::Window()
{
    return this;
}

QStatusBar* TMainForm::StatusBar()
{
    return StatusLine;
}

void TMainForm::EnableCommand(ShellCommand command, bool enabled)
{
    QAction* item = nullptr;
    switch (command) {
    case ShellCommand::NewStock: item = NewStockItem; break;
    case ShellCommand::StockList: item = StockListItem; break;
    case ShellCommand::Mail: item = MailItem; break;
    case ShellCommand::Docs: item = DocsItem; break;
    case ShellCommand::Archive: item = ArchiveItem; break;
    case ShellCommand::IzvArchive: item = IzvArchiveItem; break;
    case ShellCommand::News: item = NewsItem; break;
    }
    if (item)
        item->setEnabled(enabled);
}

bool TMainForm::event(QEvent* e)
{
    if (e->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (FFirstActivate)
        QTimer::singleShot(0, this, [this] { RunCommand([this] { FormActivate(); }); });
}

void TMainForm::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && FFirstActivate)
        QTimer::singleShot(0, this, [this] { RunCommand([this] { FormActivate(); }); });
}

void TMainForm::ShowHint(const QString& hint)
{
    StatusLine->showMessage(hint);
}

void TMainForm::FormCreate()
{
    // 1. Menu hints go to the status line (event()).
    // 2. The caption names the supplier.
    setWindowTitle(windowTitle() + FirmTitle());
    // Work that a killed run left half done is completed or reported
    // before anything else reads or writes the workspace.
    RunCommand(RecordPendingSettingsChanges);
    // 3. to 7. Each step stands on its own: a failed one is shown and the
    // next still runs. Their writes reach the INI file in one piece at the
    // end. An INI file that cannot be read ends the program: without it no
    // password can be checked.
    TIniFile ini(IniPath);
    if (!RunCommand([&ini] { ini.BeginUpdate(); })) {
        FLoginFailed = true;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    RunCommand([this, &ini] { CheckMainDir(ini); });
    RunCommand([this, &ini] { setLinkMenu(ini); });
    RunCommand([this, &ini] { FShowLast = inikeys::Read(ini, inikeys::OrderShowLast); });
    const int version = ProgramVersionNumber();
    RunCommand([&ini, version] { inikeys::Write(ini, inikeys::UpdateVersion, version); });
    RunCommand([this, &ini, version] {
        UpdateItem->setEnabled(inikeys::Read(ini, inikeys::UpdateLastVersion) > version);
    });
    RunCommand([&ini] { ini.CommitUpdate(); });
    ini.CancelUpdate();
    // 8. The login: a password that cannot be checked is refused.
    bool refused = false;
    const bool read = RunCommand([this, &refused] { refused = GetEnrolStage() == 0 && LoginFailed(); });
    FLoginFailed = refused || !read;
    if (FLoginFailed)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

int TMainForm::GetEnrolStage()
{
    TIniFile ini(IniPath);
    const QString buyer = inikeys::Read(ini, inikeys::ClientBuyer);
    const int run = inikeys::Read(ini, inikeys::ClientRun);
    if (!buyer.isEmpty())
        FEnrolStage = 0;
    else if (run == 1)
        FEnrolStage = 2;
    else
        FEnrolStage = 1;
    if (FEnrolStage != 0)
        for (QAction* a : {SettingItem, NewStockItem, StockListItem, MailItem, DocsItem, ArchItem})
            a->setEnabled(false);
    return FEnrolStage;
}

void TMainForm::SetLinkMenu()
{
    const TIniFile ini(IniPath);
    setLinkMenu(ini);
}

void TMainForm::setLinkMenu(const TIniFile& ini)
{
    const int in = inikeys::Read(ini, inikeys::ConnectIn);
    const int out = inikeys::Read(ini, inikeys::ConnectOut);
    const bool showAll = inikeys::Read(ini, inikeys::ConnectShowLinkMenu);

    const QList<QAction*> receive[4] = {{NewStockInternetItem, InetDocsGetItem},
                                         {NewStockFTPInetItem, FTPInetDocsGetItem},
                                         {NewStockModemItem, FTPModemDocsGetItem},
                                         {NewStockDiskItem, DiskDocsGetItem}};
    QAction* const send[4] = {SendMailItem, SendFTPInetItem, SendModemItem, SendDiskItem};
    QList<QAction*> all;
    for (const auto& pair : receive)
        all << pair;
    for (QAction* a : send)
        all << a;

    QList<QAction*> chosen;
    if (in >= 0 && in <= 3)
        chosen << receive[in];
    if (out >= 0 && out <= 3)
        chosen << send[out];

    if (showAll) {
        for (QAction* a : all) {
            a->setVisible(true);
            a->setChecked(false);
        }
        for (QAction* a : chosen)
            a->setChecked(true);
    } else {
        for (QAction* a : all)
            a->setVisible(false);
        for (QAction* a : chosen)
            a->setVisible(true);
    }
}

void TMainForm::FormActivate()
{
    if (FLoginFailed || !FFirstActivate)
        return;
    FFirstActivate = false;

    if (FEnrolStage == 1) {
        if (!EnrolStep1())
            return;
        FEnrolStage = 2;
    }
    if (FEnrolStage == 2) {
        EnrolStep2();
        return;
    }

    // Stage 0: the supplier's settings files, the start-up receive, the order
    // form. A settings file that cannot be merged is reported and waits for
    // the next start; the receive goes on.
    RecoverInterruptedWork();
    RunCommand([] { ApplySettingsFile(QStringLiteral("common.ini"), &msgbox::Teller()); });
    RunCommand([] { ApplySettingsFile(SenderSettingsFileName(), &msgbox::Teller()); });

    ReceiveFiles(StartupReceiveKinds());
    StockListItemClick();
}

unsigned TMainForm::StartupReceiveKinds() const
{
    TIniFile ini(IniPath);
    unsigned kinds = tkPriceList;
    if (inikeys::Read(ini, inikeys::UpdateLastVersion)
        > inikeys::Read(ini, inikeys::UpdateVersion))
        kinds |= tkUpdate;
    if (inikeys::Read(ini, inikeys::DocsLoadDocOnStart))
        kinds |= tkDocuments;
    else
        kinds |= tkSenderSettings | tkNews;
    return kinds;
}

void TMainForm::FormPaint(QPainter& painter)
{
    painter.setPen(QColor(0, 0, 128));
    painter.setFont(font());
    const QFontMetrics fm(painter.font());
    painter.drawText(4, 4 + fm.ascent(), QStringLiteral("Телефон технической поддержки : ") + SupportPhone());
}

void TMainForm::FormDestroy()
{
    const QString updater = FindFileNoCase(QStringLiteral("PUpdate.exe"));
    if (updater.isEmpty())
        return;
    int version, last;
    try {
        TIniFile ini(QStringLiteral(".\\Pelmar.ini"));
        version = inikeys::Read(ini, inikeys::UpdateVersion);
        last = inikeys::Read(ini, inikeys::UpdateLastVersion);
    } catch (const EIniFileException&) {
        // Versions that cannot be read hand nothing over; the next exit will.
        return;
    }
    if (last <= version)
        return;
    const QString program = QFileInfo(updater).absoluteFilePath();
    // An updater this system cannot start (the supplier's Windows program)
    // was named to the user when it arrived; trying it at every exit would
    // only repeat the failure.
    if (!RunsOnThisSystem(program))
        return;
    const int error = StartProcess(program, {});
    if (error != 0)
        msgbox::System(LaunchErrorText(error, QStringLiteral("PUpdate.exe")), QStringLiteral("Pelmar"),
                       msgbox::MB_OK);
}

void TMainForm::ExitItemClick()
{
    close();
}
