#include "platform/msgbox.h"

// a widget, not a window
class TGrid : public QTableView {
};
