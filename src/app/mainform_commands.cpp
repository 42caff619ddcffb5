// Main-menu commands that do not exchange files with the supplier.

#include "app/aboutbox.h"
#include "app/inikeys.h"
#include "app/mainform.h"
#include "orders/formstock.h"
#include "app/neworder.h"
#include "app/pagesdlg.h"
#include "app/sel6custdlg.h"
#include "app/textscan.h"
#include "docs/formizvarchive.h"
#include "docs/formmemoedit.h"
#include "docs/formnews.h"
#include "orders/client.h"
#include "orders/fields.h"
#include "orders/formarchive.h"
#include "orders/orderfile.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/sysutils.h"
#include "platform/textfile.h"

#include <QDate>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>

namespace {

const QString kPriceListFile = QStringLiteral("WaresCus.txt");
constexpr int kHeaderRoom = 510;

// Starts a command line and reports a failed start with the launch-error text.
void RunCommandLine(const QString& commandLine)
{
    const int code = WinExec(commandLine);
    if (code < 32)
        msgbox::Simple(LaunchErrorText(code, commandLine));
}

// Starts the outside editor with a file. The file goes to the editor as one
// argument, whatever blanks or quotes its name holds. Returns what WinExec
// would: above 31 when started, else the reason.
int StartEditor(const QString& editor, const QString& file)
{
    const QStringList parts = SplitCommandLine(editor);
    if (parts.isEmpty())
        return 0;
    switch (StartProcess(parts.first(), parts.mid(1) << file)) {
    case 0: return 33;
    case 2: return 2;
    case 5: return 5;
    default: return 11;
    }
}

// The help document in the program that the desktop registers for it, as
// Windows opens it with the registered editor.
void OpenHelpDocument()
{
    const QString document = FindFileNoCase(QStringLiteral("Pelmar.doc"));
    if (document.isEmpty()) {
        msgbox::Simple(QStringLiteral("Невозможно открыть файл Pelmar.doc"));
        return;
    }
    const QString path = QFileInfo(document).absoluteFilePath();
#ifdef Q_OS_WIN
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        msgbox::Simple(QStringLiteral("Невозможно открыть файл ") + path);
#else
    const QString opener = QStringLiteral("xdg-open");
    const int error = StartProcess(opener, {path});
    if (error != 0)
        msgbox::Simple(LaunchErrorText(error, opener + QLatin1Char(' ') + path));
#endif
}

} // namespace

int CountClients()
{
    TIniFile ini(IniPath);
    const TIniBatch snapshot(ini);
    const QStringList clients = ReadClientKeys(ini);
    return int(std::count_if(clients.begin(), clients.end(), [](const QString& value) { return !value.isEmpty(); }));
}

void ScanListDate(const QString& listDate, int& day, int& month, int& year)
{
    int parts[3] = {0, 0, 0};
    if (ScanSeparatedInts(listDate, QLatin1Char('.'), parts, 3) != 3)
        parts[0] = parts[1] = parts[2] = 0;
    day = parts[0];
    month = parts[1];
    year = parts[2];
}

int FindNewestOrder(const QString& folder, int customer, int from, QString* path)
{
    const QMap<int, QString> files = orderfile::FilesInFolder(folder, customer, 1, from);
    if (files.isEmpty())
        return 0;
    if (path)
        *path = folder + files.last();
    return files.lastKey();
}

void TMainForm::SettingItemClick()
{
    if (LoginFailed())
        return;
    // A new dialog for this opening, owned by the application: centred on
    // the screen rather than on the main window.
    auto dlg = std::make_unique<TPagesDlg>(nullptr);
    if (!dlg->Loaded())
        return;
    PagesDlg = dlg.get();
    const int result = dialogs::ExecModal(dlg.get());
    PagesDlg = nullptr;
    if (result == QDialog::Accepted)
        SetLinkMenu();
}

void TMainForm::StockListItemClick()
{
    // 1. The buyer's clients.
    const int clients = CountClients();
    bool wndNotShow;
    {
        TIniFile ini(IniPath);
        wndNotShow = inikeys::Read(ini, inikeys::SelClientWndNotShow);
    }

    // 2. The consignees; after Cancel the previous choice stands.
    if (!wndNotShow && clients > 1) {
        TSel6CustDlg dlg(this);
        Sel6CustDlg = &dlg;
        dialogs::ExecModal(&dlg);
        Sel6CustDlg = nullptr;
    }

    // 3., 4. The date of the price list on this computer.
    TextReader reader;
    if (!reader.Open(kPriceListFile)) {
        msgbox::Simple(QStringLiteral("Невозможно открыть файл с остатками товаров ") + kPriceListFile
                       + QStringLiteral("\r\nВыполните операцию \"Получить прайс-лист\""));
        return;
    }
    QString header;
    reader.ReadLine(header, kHeaderRoom);
    if (header.startsWith(QLatin1Char('!')))
        header[0] = QLatin1Char(' ');
    QString listDate;
    NextField(listDate, header);

    // 5. A list of another day asks before it is used.
    int day, month, year;
    ScanListDate(listDate, day, month, year);
    const QDate today = QDate::currentDate();
    const int thisYear = today.year() >= 2000 ? today.year() - 2000 : today.year();
    if (day != today.day() || month != today.month() || year != thisYear) {
        const int answer = msgbox::Application(
            QStringLiteral("Прайс-лист на Вашем компьютере устарел.\nХотите продолжить работу со старым прайс-листом ?"),
            QStringLiteral("Старый список товаров"), msgbox::MB_OKCANCEL | msgbox::MB_ICONWARNING);
        if (answer != msgbox::IDOK)
            return;
    }

    // 6. The order form, and 7. once per run the newest saved order in it.
    if (!FShowLast) {
        OpenOrderForm(QString());
        return;
    }
    FShowLast = false;
    QString folder;
    QString customerText;
    int from;
    {
        TIniFile ini(IniPath);
        folder = inikeys::ReadLocalFolder(ini, inikeys::OrEmpty(inikeys::OrderLocalOrdDir)).Text();
        customerText = ReadCustomer(ini);
        from = inikeys::Read(ini, inikeys::SettingCustomOr999);
    }
    int customer;
    try {
        customer = CustomerCode(customerText);
    } catch (const EConvertError&) {
        // The form is open by the time the sender's code is read.
        OpenOrderForm(QString());
        throw;
    }
    QString path;
    const int newest = FindNewestOrder(folder, customer, from, &path);
    OpenOrderForm(newest != 0 ? path : QString());
    TIniFile ini(IniPath);
    inikeys::Write(ini, inikeys::SettingCustomArc, newest);
}

void TMainForm::OpenOrderForm(const QString& restoreFile)
{
    FormStock = new TFormStock(this);
    // A form that could not be made whole (an INI file that cannot be
    // written, say) would take orders with settings it never read: the
    // error was shown, and no form opens.
    if (!FormStock->Created()) {
        delete FormStock;
        return;
    }
    AddMdiChild(FormStock);
    if (restoreFile.isEmpty())
        return;
    TFormStock* form = FormStock;
    form->OpenDialog1.FileName = restoreFile;
    form->FRestoreFile = true;
    form->btnRestoreClick(this);
    if (FormStock == form)
        form->FRestoreFile = false;
}

void TMainForm::HelpFileItemClick()
{
    QString commandLine;
    int mode;
    {
        TIniFile ini(IniPath);
        commandLine = inikeys::Read(ini, inikeys::HelpHelpFile);
        mode = inikeys::Read(ini, inikeys::HelpAuto);
    }
    switch (mode) {
    case 0:
        RunCommandLine(commandLine);
        break;
    case 1:
        // The word processor cannot be driven by automation on this system:
        // its creation fails, and the command line is started instead.
        msgbox::Application(QStringLiteral("Невозможно открыть Microsoft Word."), QStringLiteral("Ошибка"),
                            msgbox::MB_OK | msgbox::MB_ICONERROR);
        RunCommandLine(commandLine);
        break;
    case 2:
        OpenHelpDocument();
        break;
    default:
        break;
    }
}

void TMainForm::HelpAbout()
{
    TAboutBox box(this);
    AboutBox = &box;
    dialogs::ExecModal(&box);
    AboutBox = nullptr;
}

void TMainForm::DocsShowItemClick()
{
    QString editor;
    QString docDir;
    {
        TIniFile ini(IniPath);
        editor = inikeys::Read(ini, inikeys::DocsEditor);
        docDir = inikeys::ReadLocalPath(ini, inikeys::DocsLocalDocDir).Text();
    }
    if (editor.isEmpty()) {
        // The viewer asks for its document; the item stays enabled, so that
        // several documents can be open at once.
        auto* viewer = new TFormMemoEdit;
        if (viewer->ClosedAtCreation())
            return;
        AddMdiChild(viewer);
        if (auto* sub = qobject_cast<QMdiSubWindow*>(viewer->parentWidget()))
            sub->showMaximized();
        return;
    }
    OpenDialog1.InitialDir = docDir;
    if (!OpenDialog1.Execute(this))
        return;
    const QString file = OpenDialog1.FileName;
    const int code = StartEditor(editor, file);
    if (code < 32)
        msgbox::Simple(LaunchErrorText(code, editor + QLatin1Char(' ') + file));
}

void TMainForm::NewsItemClick()
{
    // The general news, then the order sender's; a viewer whose file is
    // missing closes at once.
    FNewsFile = QStringLiteral("news.rtf");
    dialogs::ExecModal(new TFormNews(this));

    QString docDir;
    QString customerText;
    {
        TIniFile ini(IniPath);
        docDir = inikeys::ReadLocalPath(ini, inikeys::OrEmpty(inikeys::DocsLocalDocDir)).Text();
        customerText = ReadCustomer(ini);
    }
    const int customer = CustomerCode(customerText);
    FNewsFile = docDir + QString::asprintf("%05dn.rtf", customer);
    dialogs::ExecModal(new TFormNews(this));
}

void TMainForm::ArchiveItemClick()
{
    // The archive disables this item while it is open.
    AddMdiChild(new TFormArchive);
}

void TMainForm::IzvArchiveItemClick()
{
    // The archive disables this item while it is open.
    auto* archive = new TFormIzvArchive;
    AddMdiChild(archive);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(archive->parentWidget()))
        sub->showMaximized();
}
