#pragma once
// TColorBox offers the colours the INI file stores (platform/tcolor.h): the
// standard, extended and system colours by name, and a custom colour picked
// in the colour dialog.

#include <QComboBox>

class TColorBox : public QComboBox {
    Q_OBJECT
public:
    explicit TColorBox(QWidget* parent = nullptr);

    // The selected colour; a value not offered becomes the custom colour.
    int Selected() const;
    void SetSelected(int color);

private:
    void setCustom(int color);
    void pickCustom();

    int m_lastIndex = 0;
};
