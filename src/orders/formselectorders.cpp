/*
 * Builds the list of order file paths to send. FormCreate fills it with the order files of the
 * current order-number range, and the add, add-all and delete buttons and the preview all work
 * through one FileListPanel that owns the list and the preview memo. The panel calls back to show
 * the selected file, to update the start button and to clear the status bar. The start button
 * accepts the dialog and is enabled only while the list holds at least one file.
 */
#include "formselectorders.h"

#include "orders/orderbook.h"
#include "orders/orderfile.h"
#include "platform/filelistpanel.h"
#include "platform/msgbox.h"
#include "ui_formselectorders.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

TFormSelectOrders::TFormSelectOrders(QWidget* owner) : QDialog(owner), ui(new Ui::TFormSelectOrders)
{
    ui->setupUi(this);
    ListBox1 = ui->ListBox1;
    Memo1 = ui->Memo1;
    btnAdd = ui->btnAdd;
    btnAddAll = ui->btnAddAll;
    btnDel = ui->btnDel;
    btnStart = ui->btnStart;
    btnCancel = ui->btnCancel;
    StatusBar1 = ui->StatusBar1;
    // Every change of the list, and a cancelled choice of a file, sets the
    // start button.
    m_orders = std::make_unique<FileListPanel>(
        ListBox1, Memo1,
        FileListPanel::Dialog{[this] { ShowSelectedFile(); }, [this] { updateStartButton(); },
                              [this] { StatusBar1->clearMessage(); }});

    FileListPanel::SetUpOpenDialog(OpenDialog1, QStringLiteral("Выбор файла"));

    // A fixed dialog border, centred on the desktop.
    dialogs::FixBorder(this);
    dialogs::CentreOnDesktop(this);

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddClick(); }); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddAllClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDelClick(); }); });
    connect(btnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The user's choice of a line; the handlers' own selections block the signal.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });

    // FormCreate runs last, after every connection is made, so the files it adds already update
    // the start button and the preview.
    RunCommand([this] { FormCreate(); });
}

TFormSelectOrders::~TFormSelectOrders()
{
    delete ui;
}

void TFormSelectOrders::updateStartButton()
{
    // An empty list would send nothing, so the button needs at least one file.
    btnStart->setEnabled(ListBox1->count() > 0);
}

void TFormSelectOrders::FormCreate()
{
    // Runs from the constructor inside RunCommand, so a failure is shown and the dialog still
    // opens.
    m_orders->AddFiles(orderbook::OrderFilesOfCurrentRange());
}

void TFormSelectOrders::btnAddClick()
{
    m_orders->AddClick(OpenDialog1, this, orderfile::OrderDialogFolder());
}

void TFormSelectOrders::btnAddAllClick()
{
    // Only the ".txt" files of the order folder are added.
    m_orders->AddAllClick(orderfile::OrderFolder(), QStringLiteral("*.txt"));
}

void TFormSelectOrders::btnDelClick()
{
    m_orders->DelClick();
}

void TFormSelectOrders::ListBox1Click()
{
    ShowSelectedFile();
}

void TFormSelectOrders::ShowSelectedFile()
{
    StatusBar1->clearMessage();
    const TOutcome shown = m_orders->ShowSelected();
    // On success the status line shows the count of listed files; on failure it shows the panel's
    // text, if there is one.
    if (shown.Ok())
        StatusBar1->showMessage(QStringLiteral("Выбрано заказов : ") + QString::number(ListBox1->count()));
    else if (!shown.Text().isEmpty())
        StatusBar1->showMessage(shown.Text());
}
