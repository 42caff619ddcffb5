#pragma once
// The choice of the order files to send: offers the order files of the
// current order-number range, lets the user add one file or every text file
// of the order folder, remove files and preview the selected one. It only
// builds a list of paths; it sends, moves and changes nothing.
//
// The send-orders command creates it with its window as owner, shows it with
// dialogs::ExecModal and, on OK, takes every line of ListBox1 in list order.

#include "platform/dialogs.h"

#include <QDialog>
#include <QString>

#include <memory>

class FileListPanel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace Ui {
class TFormSelectOrders;
}

class TFormSelectOrders : public QDialog {
    Q_OBJECT
public:
    explicit TFormSelectOrders(QWidget* owner = nullptr);
    ~TFormSelectOrders() override;

    // Full paths of the order files to send, one per line: the dialog's result.
    QListWidget* ListBox1 = nullptr;
    // Text of the selected file.
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnAddAll = nullptr;
    QPushButton* btnDel = nullptr;
    QPushButton* btnStart = nullptr;
    QPushButton* btnCancel = nullptr;
    // Count of the listed files, or an error text.
    QStatusBar* StatusBar1 = nullptr;
    dialogs::TOpenDialog OpenDialog1;

    // Lists the order files of the current range (run by the constructor;
    // a customer code that is not a number is reported and leaves the list
    // empty).
    void FormCreate();
    void btnAddClick();
    void btnAddAllClick();
    void btnDelClick();
    void ListBox1Click();
    // Shows the selected file (the first one when none is selected) and the
    // count of listed files.
    void ShowSelectedFile();

private:
    void updateStartButton();

    Ui::TFormSelectOrders* ui;
    std::unique_ptr<FileListPanel> m_orders;
};
