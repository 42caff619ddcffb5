#include "platform/msgbox.h"
#include <QtWidgets/QMessageBox>

// a widget, not a window
class TGrid : public QTableView {
};
