#pragma once
// Colours as the INI file stores them: 0x00BBGGRR for a colour, 0x80000000
// plus an index for a system colour (0x80000018 the tooltip background).
// TColorBox offers the standard, extended and system colours by name, and a
// custom colour picked in the colour dialog.

#include <QColor>
#include <QComboBox>

// The colour to paint with; system colours come from the application palette.
QColor ColorFromTColor(int color);
// The stored value of a colour.
int TColorFromColor(const QColor& color);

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
