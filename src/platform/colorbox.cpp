/*
 * Fills a combo box with colour swatches: item 0 is a custom slot whose item data holds the custom
 * colour, followed by one item per entry of kColors. The selected colour is always the current
 * item's data. Choosing item 0 opens a colour dialog. Accepting stores the picked colour in that
 * slot; cancelling returns to the index kept in m_lastIndex.
 */
#include "colorbox.h"

#include "platform/dialogs.h"
#include "platform/tcolor.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace {

// System entries OR this top bit with their index 0..24, so they never equal a plain entry, all of
// which stay below 0x1000000.
constexpr int kSystemBit = int(0x80000000u);

struct Named {
    int value;
    const char* name;
};

// Standard and extended colours, then the system colours.
const Named kColors[] = {
    {0x000000, "Черный"},
    {0x000080, "Бордовый"},
    {0x008000, "Зеленый"},
    {0x008080, "Оливковый"},
    {0x800000, "Темно-синий"},
    {0x800080, "Фиолетовый"},
    {0x808000, "Сине-зеленый"},
    {0x808080, "Серый"},
    {0xC0C0C0, "Серебристый"},
    {0x0000FF, "Красный"},
    {0x00FF00, "Ярко-зеленый"},
    {0x00FFFF, "Желтый"},
    {0xFF0000, "Синий"},
    {0xFF00FF, "Розовый"},
    {0xFFFF00, "Голубой"},
    {0xFFFFFF, "Белый"},
    {0xC0DCC0, "Светло-зеленый"},
    {0xF0CAA6, "Небесно-голубой"},
    {0xF0FBFF, "Кремовый"},
    {0xA4A0A0, "Средне-серый"},
    {kSystemBit | 0, "Полоса прокрутки"},
    {kSystemBit | 1, "Рабочий стол"},
    {kSystemBit | 2, "Заголовок активного окна"},
    {kSystemBit | 3, "Заголовок неактивного окна"},
    {kSystemBit | 4, "Меню"},
    {kSystemBit | 5, "Окно"},
    {kSystemBit | 6, "Рамка окна"},
    {kSystemBit | 7, "Текст меню"},
    {kSystemBit | 8, "Текст окна"},
    {kSystemBit | 9, "Текст заголовка"},
    {kSystemBit | 10, "Граница активного окна"},
    {kSystemBit | 11, "Граница неактивного окна"},
    {kSystemBit | 12, "Фон приложения"},
    {kSystemBit | 13, "Выделение"},
    {kSystemBit | 14, "Текст выделения"},
    {kSystemBit | 15, "Поверхность кнопки"},
    {kSystemBit | 16, "Тень кнопки"},
    {kSystemBit | 17, "Недоступный текст"},
    {kSystemBit | 18, "Текст кнопки"},
    {kSystemBit | 19, "Текст неактивного заголовка"},
    {kSystemBit | 20, "Подсветка кнопки"},
    {kSystemBit | 21, "Темная тень"},
    {kSystemBit | 22, "Светлая граница"},
    {kSystemBit | 23, "Текст подсказки"},
    {kSystemBit | 24, "Фон подсказки"},
};

QIcon swatch(int color)
{
    QPixmap pix(16, 12);
    pix.fill(ColorFromTColor(color));
    QPainter p(&pix);
    p.setPen(Qt::black);
    // Width and height minus one keep the one-pixel frame inside the 16x12 pixmap.
    p.drawRect(0, 0, pix.width() - 1, pix.height() - 1);
    return QIcon(pix);
}

} // namespace

TColorBox::TColorBox(QWidget* parent) : QComboBox(parent)
{
    // The slot starts as 0, the same value as the first table entry.
    addItem(swatch(0), QStringLiteral("Другой..."), 0);
    for (const Named& c : kColors)
        addItem(swatch(c.value), QString::fromUtf8(c.name), c.value);
    setMaxVisibleItems(16);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index == 0)
            pickCustom();
        // Updated after pickCustom so that a cancelled dialog can fall back to the choice made
        // before item 0.
        m_lastIndex = currentIndex();
    });
}

int TColorBox::Selected() const
{
    return currentData().toInt();
}

void TColorBox::SetSelected(int color)
{
    // Starts at 1 to skip the custom slot, so SetSelected(0) lands on the table's first entry, not
    // on item 0.
    for (int i = 1; i < count(); ++i)
        if (itemData(i).toInt() == color) {
            setCurrentIndex(i);
            m_lastIndex = i;
            return;
        }
    setCustom(color);
    setCurrentIndex(0);
    m_lastIndex = 0;
}

void TColorBox::setCustom(int color)
{
    setItemData(0, color);
    setItemIcon(0, swatch(color));
}

void TColorBox::pickCustom()
{
    QColorDialog dlg(ColorFromTColor(itemData(0).toInt()), this);
    if (dialogs::ExecModal(&dlg) == QDialog::Accepted) {
        setCustom(TColorFromColor(dlg.currentColor()));
        setCurrentIndex(0);
    } else {
        // Activating item 0 has already made it current, so a cancelled dialog must put the
        // previous index back.
        setCurrentIndex(m_lastIndex);
    }
}
