#pragma once
// The consignee choice: up to six of the buyer's clients, the same one in
// several slots if wanted, for the next order.

#include <QDialog>
#include <QIcon>
#include <QList>

class QCheckBox;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace Ui {
class TSel6CustDlg;
}

class TSel6CustDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSel6CustDlg(QWidget* owner = nullptr);
    ~TSel6CustDlg() override;

    static constexpr int kSlots = 6;
    static constexpr int kHeightWithHelp = 350;
    static constexpr int kHeightWithoutHelp = 280;

    // The six slots, one row each: column 0 the slot number, column 1 the
    // alias, column 2 (hidden) the client's code.
    QTableWidget* gridSelClient = nullptr;
    // The buyer's clients: code, alias, name.
    QTableWidget* gridClient = nullptr;
    QCheckBox* cbWndNotShow = nullptr;
    QToolButton* btnShowHelp = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    // Glyphs of btnShowHelp: 0 "show the help", 1 "hide the help".
    QList<QIcon> ImageList2;

    void FormCreate();
    void FormShow();
    void gridClientDblClick();
    void gridSelClientDblClick();
    void btnShowHelpClick();
    void OKBtnClick();

    bool HelpHidden() const { return FHelpHidden; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setCell(QTableWidget* grid, int row, int col, const QString& text);
    QString cell(QTableWidget* grid, int row, int col) const;

    Ui::TSel6CustDlg* ui;
    bool FHelpHidden = false;
    bool FShown = false;
};

// The consignee choice in use.
extern TSel6CustDlg* Sel6CustDlg;
