// Main-menu commands that do not exchange files with the supplier.

#include "app/mainform.h"

// Each command below is filled in by the change that brings its window.
void TMainForm::SettingItemClick() {}
void TMainForm::StockListItemClick() {}
void TMainForm::HelpFileItemClick() {}
void TMainForm::HelpAbout() {}
void TMainForm::DocsShowItemClick() {}
void TMainForm::NewsItemClick() {}
void TMainForm::ArchiveItemClick() {}
void TMainForm::IzvArchiveItemClick() {}
