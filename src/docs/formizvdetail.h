#pragma once
// The product card: every field of one notice line, read from the selected
// row of the notices archive's lines grid.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Ui {
class TFormIzvDetail;
}

class TFormIzvDetail : public QDialog {
    Q_OBJECT
public:
    // Fills the card from the notices archive (FormCreate).
    explicit TFormIzvDetail(QWidget* owner = nullptr);
    ~TFormIzvDetail() override;

    QLineEdit* editWare = nullptr;
    QLineEdit* editMaker = nullptr;
    QLineEdit* editQnt = nullptr;
    QLineEdit* editPrc = nullptr;
    QLineEdit* editWarCod = nullptr;
    QLineEdit* editSeries = nullptr;
    QLineEdit* editDateBefore = nullptr;
    QLineEdit* editGTD = nullptr;
    QLineEdit* editCountry = nullptr;
    QLineEdit* editSertif = nullptr;
    QLineEdit* editSertifBefore = nullptr;
    QLineEdit* editPack = nullptr;
    QLineEdit* editPackM3 = nullptr;
    QLineEdit* editPackKG = nullptr;
    QLineEdit* editReestrPrc = nullptr;
    QLineEdit* editReestrDate = nullptr;
    QLineEdit* editReestrNum = nullptr;
    QLineEdit* editPercND = nullptr;
    QLineEdit* editDopInfo = nullptr;
    QPushButton* btnClose = nullptr;

    // The name from the archive's lines grid, the other fields from the
    // record of the same row.
    void FormCreate();

private:
    Ui::TFormIzvDetail* ui;
};

// The product card in use.
extern TFormIzvDetail* FormIzvDetail;
