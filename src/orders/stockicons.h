#pragma once
// The small pictures of the order form, drawn rather than loaded: the three
// icons of the notes column, the two glyphs of the filter-row button and
// the tool-bar glyphs.

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace stockicons {

// Icons of the notes column: 0 vital drug, 1 new arrival, 2 expiring.
QList<QPixmap> NoteIcons();
// Glyphs of the filter-row button: 0 show the row, 1 hide it.
QList<QPixmap> FilterGlyphs();

enum class Tool { New, Restore, Duble, Save, Print, OrderExcel, PrintList, Excel, Send, Close, Clear, Search };
QIcon ToolIcon(Tool tool);

} // namespace stockicons
