/*
 * Builds a group box of radio buttons from m_items, registering each button in m_group under its
 * index so that the checked id is the chosen index. Both setItems and setColumns rebuild every
 * button and reapply the earlier choice, clamped to the new count. The group's idToggled is
 * relayed as itemIndexChanged only for the newly checked button.
 */
#include "radiogroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent)
{
    m_group = new QButtonGroup(this);
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(8, 4, 8, 4);
    m_layout->setVerticalSpacing(0);
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            emit itemIndexChanged(id);
    });
}

void TRadioGroup::setItems(const QStringList& items)
{
    m_items = items;
    rebuild();
}

void TRadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    rebuild();
}

void TRadioGroup::rebuild()
{
    // The choice is read first because it goes away with the old buttons.
    const int chosen = ItemIndex();
    qDeleteAll(m_buttons);
    m_buttons.clear();
    const int count = int(m_items.size());
    // Items fill columns top to bottom. With 5 items in 2 columns, perColumn is 3, so item 4 sits
    // at row 1, column 1. With no items perColumn is 0, and the guards below avoid dividing by it.
    const int perColumn = (count + m_columns - 1) / m_columns;
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(m_items[i], this);
        m_group->addButton(button, i);
        m_layout->addWidget(button, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
        m_buttons << button;
    }
    if (chosen >= 0)
        SetItemIndex(chosen);
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= m_buttons.size())
        index = int(m_buttons.size()) - 1;
    if (index < 0) {
        if (QAbstractButton* checked = m_group->checkedButton()) {
            // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted
            // for that one step.
            m_group->setExclusive(false);
            checked->setChecked(false);
            m_group->setExclusive(true);
        }
        return;
    }
    m_buttons[index]->setChecked(true);
}

QRadioButton* TRadioGroup::Button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}
