#pragma once
// A captioned group of radio buttons whose choice is one index: -1 when no
// item is chosen. Items are laid out column by column.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
public:
    explicit TRadioGroup(QWidget* parent = nullptr);

    QStringList items() const { return m_items; }
    void setItems(const QStringList& items);
    int columns() const { return m_columns; }
    void setColumns(int columns);

    // The chosen item, or -1.
    int ItemIndex() const;
    // Below -1 chooses none; at or beyond the item count, the last item.
    void SetItemIndex(int index);
    QRadioButton* Button(int index) const;

signals:
    // The user or the program chose another item.
    void itemIndexChanged(int index);

private:
    void rebuild();

    QStringList m_items;
    int m_columns = 1;
    QList<QRadioButton*> m_buttons;
    QButtonGroup* m_group = nullptr;
    QGridLayout* m_layout = nullptr;
};
