#include "formselectorders.h"

#include "app/mainform.h"
#include "orders/orderrange.h"
#include "platform/exceptions.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "ui_formselectorders.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>

namespace {

const QString kDefaultOrderDir = QStringLiteral(".\\Ord\\");

} // namespace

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

    OpenDialog1.Title = QStringLiteral("Выбор файла");
    OpenDialog1.Filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt|Все файлы (*.*)|*.*");
    OpenDialog1.DefaultExt = QStringLiteral("*.txt");

    // A fixed dialog border, centred on the desktop.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(size());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(btnAdd, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddClick(); }); });
    connect(btnAddAll, &QPushButton::clicked, this, [this] { RunCommand([this] { btnAddAllClick(); }); });
    connect(btnDel, &QPushButton::clicked, this, [this] { RunCommand([this] { btnDelClick(); }); });
    connect(btnStart, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The user's choice of a line; the handlers' own selections block the signal.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this] { ListBox1Click(); });

    RunCommand([this] { FormCreate(); });
}

TFormSelectOrders::~TFormSelectOrders()
{
    delete ui;
}

int TFormSelectOrders::selectedIndex() const
{
    const int row = ListBox1->currentRow();
    if (row < 0 || !ListBox1->item(row)->isSelected())
        return -1;
    return row;
}

void TFormSelectOrders::selectRow(int row)
{
    const QSignalBlocker block(ListBox1);
    ListBox1->setCurrentRow(row);
}

void TFormSelectOrders::updateStartButton()
{
    btnStart->setEnabled(ListBox1->count() > 0);
}

void TFormSelectOrders::FormCreate()
{
    ListBox1->addItems(OrderFilesOfCurrentRange());
    ShowSelectedFile();
    updateStartButton();
}

void TFormSelectOrders::btnAddClick()
{
    {
        TIniFile ini(IniPath);
        OpenDialog1.InitialDir =
            NativePath(ini.ReadString(QStringLiteral("Order"), QStringLiteral("LocalOrdDir"), kDefaultOrderDir));
    }
    if (OpenDialog1.Execute(this)) {
        ListBox1->addItem(QFileInfo(OpenDialog1.FileName).absoluteFilePath());
        selectRow(ListBox1->count() - 1);
        ShowSelectedFile();
    }
    updateStartButton();
}

void TFormSelectOrders::btnAddAllClick()
{
    const QString folder = OrderFolder();
    ListBox1->clear();
    for (const QString& name : ListFiles(folder, QStringLiteral("*.txt")))
        ListBox1->addItem(folder + name);
    ShowSelectedFile();
    updateStartButton();
}

void TFormSelectOrders::btnDelClick()
{
    const int i = selectedIndex();
    if (i < 0)
        return;
    {
        const QSignalBlocker block(ListBox1);
        delete ListBox1->takeItem(i);
        ListBox1->setCurrentRow(-1);
    }
    Memo1->clear();
    if (ListBox1->count() > 0) {
        btnStart->setEnabled(true);
        selectRow(i - 1);
        ShowSelectedFile();
    } else {
        btnStart->setEnabled(false);
        StatusBar1->clearMessage();
    }
}

void TFormSelectOrders::ListBox1Click()
{
    ShowSelectedFile();
}

void TFormSelectOrders::ShowSelectedFile()
{
    Memo1->clear();
    StatusBar1->clearMessage();
    if (ListBox1->count() == 0)
        return;
    if (selectedIndex() < 0)
        selectRow(0);
    const QString path = ListBox1->item(selectedIndex())->text();

    TextReader reader;
    if (!reader.Open(path)) {
        StatusBar1->showMessage(QStringLiteral("Невозможно открыть файл ") + path);
        return;
    }
    QStringList lines;
    QString line;
    while (reader.ReadLine(line, 254))
        lines << line;
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    StatusBar1->showMessage(QStringLiteral("Выбрано заказов : ") + QString::number(ListBox1->count()));
}
