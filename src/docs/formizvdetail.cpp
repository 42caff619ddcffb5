/*
 * Fills a fixed-size dialog with every field of one notice line. The constructor binds the form's
 * line edits to public members, makes Close reject the dialog, then calls FormCreate. FormCreate
 * reads the lines grid and the matching record of the global FormIzvArchive. When that global is
 * null, or the selected row holds no record, the fields are left unfilled.
 */
#include "formizvdetail.h"

#include "docs/formizvarchive.h"
#include "docs/izvware.h"
#include "platform/stringgrid.h"
#include "ui_formizvdetail.h"

TFormIzvDetail* FormIzvDetail = nullptr;

TFormIzvDetail::TFormIzvDetail(QWidget* owner) : QDialog(owner), ui(new Ui::TFormIzvDetail)
{
    ui->setupUi(this);
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    editWare = ui->editWare;
    editMaker = ui->editMaker;
    editQnt = ui->editQnt;
    editPrc = ui->editPrc;
    editWarCod = ui->editWarCod;
    editSeries = ui->editSeries;
    editDateBefore = ui->editDateBefore;
    editGTD = ui->editGTD;
    editCountry = ui->editCountry;
    editSertif = ui->editSertif;
    editSertifBefore = ui->editSertifBefore;
    editPack = ui->editPack;
    editPackM3 = ui->editPackM3;
    editPackKG = ui->editPackKG;
    editReestrPrc = ui->editReestrPrc;
    editReestrDate = ui->editReestrDate;
    editReestrNum = ui->editReestrNum;
    editPercND = ui->editPercND;
    editDopInfo = ui->editDopInfo;
    btnClose = ui->btnClose;
    // Close rejects the dialog, so a caller using exec() gets a rejected result.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    btnClose->setFocus();
    // FormCreate runs last because it writes through the member pointers assigned above.
    FormCreate();
}

TFormIzvDetail::~TFormIzvDetail()
{
    delete ui;
}

void TFormIzvDetail::FormCreate()
{
    if (!FormIzvArchive)
        return;
    // The name comes from column 0 of the grid and the other fields from the record WareAt gives
    // for the same row. Both use the grid's current Row, so the card shows the row that is
    // selected when the dialog is built.
    const TStringGrid* grid = FormIzvArchive->StringGrid1;
    const int row = grid->Row();
    const TIzvWare* ware = FormIzvArchive->WareAt(row);
    if (!ware)
        return;
    editWare->setText(grid->Cells(0, row));
    editMaker->setText(ware->Maker);
    editQnt->setText(ware->Qnt);
    editPrc->setText(ware->Price);
    editWarCod->setText(ware->Code);
    editSeries->setText(ware->Series);
    editDateBefore->setText(ware->DateBefore);
    editGTD->setText(ware->GTD);
    editCountry->setText(ware->Country);
    editSertif->setText(ware->Sertif);
    editSertifBefore->setText(ware->SertifBefore);
    editPack->setText(ware->Pack);
    editPackM3->setText(ware->PackM3);
    editPackKG->setText(ware->PackKG);
    editReestrPrc->setText(ware->ReestrPrc);
    editReestrDate->setText(ware->ReestrDate);
    editReestrNum->setText(ware->ReestrNum);
    editPercND->setText(ware->PercND);
    editDopInfo->setText(ware->DopInfo);
    // Long texts show from their start.
    const QList<QLineEdit*> edits = findChildren<QLineEdit*>();
    // findChildren walks every descendant, so each line edit of the form is reset, not only the
    // ones filled above.
    for (QLineEdit* edit : edits)
        edit->setCursorPosition(0);
}
