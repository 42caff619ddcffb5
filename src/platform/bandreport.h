#pragma once
// A small band report: a page is built from bands (title, page header, column
// header, detail, summary, page footer) that hold labels, system-data fields,
// memos, images and shapes. The report's handlers fill them: the report's
// before-print handler starts it, the need-data handler produces one detail
// row per call, band before-print handlers decide whether a band prints, and
// label on-print handlers change the text that prints.
//
// Positions and sizes are layout units of 1/96 inch, measured from the top
// left of the printable area (inside the page margins); font sizes are points.
//
// Pages are built in the GUI thread, all of them, before the preview opens:
// the handlers read windows as well as files, and Qt lets only the GUI thread
// touch a window; while they run the GUI thread does nothing else, so their
// sources cannot change under them. The preview and the printout then paint
// the same pages, so that both show one layout; the preview paints only the
// pages in view.
//
// A report of thousands of pages (a whole price list) need not hold them: when
// its handlers can go back to an earlier row (SaveState, RestoreState), the
// report keeps only the state each page starts from and makes a page again,
// with its handlers, whenever the page is painted.

#include <QColor>
#include <QRgb>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QWidget;
class TBandReport;
class TReportBand;
class TReportElement;

// A font as the report describes it: name, size in points, style, character
// set (kept for the report's own use; Qt draws Unicode text) and colour.
struct TReportFont {
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Charset = 204;
    QColor Color = Qt::black;

    friend bool operator==(const TReportFont& a, const TReportFont& b)
    {
        return a.Name == b.Name && a.Size == b.Size && a.Bold == b.Bold && a.Italic == b.Italic
               && a.Underline == b.Underline && a.Charset == b.Charset && a.Color == b.Color;
    }
};
size_t qHash(const TReportFont& font, size_t seed = 0);

// One thing painted on a page, in layout units.
struct TReportItem {
    enum Kind : quint8 { Text, Frame, Line, Picture };
    Kind kind = Text;
    bool clip = false;        // Text and Picture: cut at the box
    quint16 align = 0;        // Text: Qt alignment flags
    int font = 0;             // Text: index into the report's font table
    QRgb color = 0xff000000;  // Text, Frame, Line
    float pen = 1.0f;         // Frame, Line: pen width
    int picture = -1;         // Picture: index into the report's picture table
    QRectF rect;              // Text, Frame, Picture: the box; Line: from top left to bottom right
    QString text;             // Text
    const TReportElement* element = nullptr; // the element that produced the item
};
Q_DECLARE_TYPEINFO(TReportItem, Q_RELOCATABLE_TYPE);

// A picture of the pages and the part of it that is drawn.
struct TReportPicture {
    QImage image;
    QRectF source;
};

struct TReportPage {
    QList<TReportItem> items;
};

// ---- elements -----------------------------------------------------------------

class TReportElement {
public:
    TReportElement(TReportBand* band, const QString& name, const QRectF& geometry);
    virtual ~TReportElement();
    TReportElement(const TReportElement&) = delete;
    TReportElement& operator=(const TReportElement&) = delete;

    QString Name;
    double Left;
    double Top;
    double Width;
    double Height;
    // A disabled element does not print.
    bool Enabled = true;

    TReportBand* Band() const { return FBand; }
    // The font in force: the element's own, or the band's while ParentFont.
    const TReportFont& Font() const;
    // Gives the element a font of its own (ParentFont becomes false).
    void SetFont(const TReportFont& font);
    // The font to change in place: the element's own, made from the font in
    // force on first use.
    TReportFont& EditFont();
    bool ParentFont() const { return FParentFont; }

protected:
    friend class TBandReport;
    // Adds the element's items for a band placed at bandTop; returns the
    // height the element needs from its own top: the band grows by what it
    // needs beyond its height.
    virtual double Produce(TBandReport& report, QList<TReportItem>& out, double bandTop) = 0;
    // The height the element needs, without making its items.
    virtual double Measure(TBandReport&) { return Height; }
    // Whether the element is made once the band's height is known.
    virtual bool FollowsBand() const { return false; }

    TReportBand* FBand;
    bool FParentFont = true;
    TReportFont FFont;
};

// A line of text (or, with WordWrap, lines wrapped at its width).
//
// The label's box holds its lines in the real line height of its font: when
// they need more than its height, the box grows downwards and its band with
// it, so that a font taller than the one the report was drawn with moves
// what follows down instead of cutting a line.
class TReportLabel : public TReportElement {
public:
    TReportLabel(TReportBand* band, const QString& name, const QRectF& geometry, const QString& caption = QString());

    QString Caption;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // A label that sizes itself is never cut; one that does not is cut at the
    // sides of its box.
    bool AutoSize = true;
    // Wraps the caption at the label's width.
    bool WordWrap = false;
    // Above 0: a caption that its box cannot hold in the label's font is
    // printed in the largest smaller size, down to this one, in which it
    // fits the box, wrapped between words when WordWrap is set.
    int SmallestSize = 0;
    // Draws the label's box.
    bool Frame = false;
    // Called as the label prints: may change the text that prints.
    std::function<void(QString& value)> OnPrint;

protected:
    double Produce(TBandReport& report, QList<TReportItem>& out, double bandTop) override;
    double Measure(TBandReport& report) override;
    // The text that prints, after OnPrint.
    QString value(TBandReport& report) const;
    // The font the text prints in (see SmallestSize).
    TReportFont printFont(TBandReport& report, const QString& text) const;
    // The text that prints, before OnPrint.
    virtual QString PrintedValue(TBandReport& report) const;

private:
    // The line height of the font last measured, for the rows of a long
    // report.
    TReportFont FMeasuredFont;
    double FMeasuredLine = -1;
};

// A label whose text is data of the print job: its Text followed by the date,
// the time, both, or the page number.
class TReportSysData : public TReportLabel {
public:
    enum Data { Date, Time, DateTime, PageNumber };
    TReportSysData(TReportBand* band, const QString& name, const QRectF& geometry, Data data,
                   const QString& text = QString());

    Data Kind;
    QString Text;

protected:
    QString PrintedValue(TBandReport& report) const override;
};

// Lines of text, each wrapped at the memo's width.
class TReportMemo : public TReportElement {
public:
    TReportMemo(TReportBand* band, const QString& name, const QRectF& geometry);

    QStringList Lines;
    Qt::Alignment Alignment = Qt::AlignLeft;
    // The memo grows downwards with its lines, and its band with it.
    bool AutoStretch = true;

protected:
    double Produce(TBandReport& report, QList<TReportItem>& out, double bandTop) override;
    double Measure(TBandReport& report) override;
};

// A picture, stretched to its box or drawn in its own size (one pixel a unit)
// and cut at the box.
class TReportImage : public TReportElement {
public:
    TReportImage(TReportBand* band, const QString& name, const QRectF& geometry);

    QImage Picture;
    bool Stretch = false;
    bool Center = false;

protected:
    double Produce(TBandReport& report, QList<TReportItem>& out, double bandTop) override;
};

// A rectangle or a line through the middle of the box.
class TReportShape : public TReportElement {
public:
    enum Shape { Rectangle, HorLine, VertLine };
    TReportShape(TReportBand* band, const QString& name, const QRectF& geometry, Shape shape = Rectangle);

    Shape Kind;
    double PenWidth = 1.0;
    QColor Color = Qt::black;
    // The shape grows with its band when a stretching element makes the band
    // taller (table cells and column rules).
    bool StretchWithBand = false;

protected:
    double Produce(TBandReport& report, QList<TReportItem>& out, double bandTop) override;
    bool FollowsBand() const override { return StretchWithBand; }
};

// ---- bands ----------------------------------------------------------------------

enum class TBandType { Title, PageHeader, ColumnHeader, Detail, Summary, PageFooter };

class TReportBand {
public:
    TReportBand(TBandReport* report, TBandType type, double height);
    ~TReportBand();
    TReportBand(const TReportBand&) = delete;
    TReportBand& operator=(const TReportBand&) = delete;

    TBandType Type() const { return FType; }
    TBandReport* Report() const { return FReport; }
    double Height;
    // A disabled band does not print.
    bool Enabled = true;
    // Called before the band prints: may keep it from printing.
    std::function<void(bool& printBand)> BeforePrint;

    // The band's font, or the report's while ParentFont.
    const TReportFont& Font() const;
    void SetFont(const TReportFont& font);
    TReportFont& EditFont();

    // Elements, owned by the band.
    TReportLabel* AddLabel(const QString& name, const QRectF& geometry, const QString& caption = QString());
    TReportSysData* AddSysData(const QString& name, const QRectF& geometry, TReportSysData::Data data,
                               const QString& text = QString());
    TReportMemo* AddMemo(const QString& name, const QRectF& geometry);
    TReportImage* AddImage(const QString& name, const QRectF& geometry);
    TReportShape* AddShape(const QString& name, const QRectF& geometry,
                           TReportShape::Shape shape = TReportShape::Rectangle);
    const std::vector<std::unique_ptr<TReportElement>>& Elements() const { return FElements; }

private:
    friend class TBandReport;
    template <class T>
    T* add(std::unique_ptr<T> element);

    TBandReport* FReport;
    TBandType FType;
    bool FParentFont = true;
    TReportFont FFont;
    std::vector<std::unique_ptr<TReportElement>> FElements;
};

// ---- the report ------------------------------------------------------------------

class TBandReport : public QObject {
    Q_OBJECT
public:
    // The owner is the window that the preview belongs to.
    explicit TBandReport(QObject* owner = nullptr);
    ~TBandReport() override;

    // Page: size, orientation and margins in millimetres.
    QPageSize::PageSizeId PageSize = QPageSize::A4;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF MarginsMm{10, 10, 10, 10};
    // The page header prints on the first page too.
    bool FirstPageHeader = true;
    // The page footer prints on the last page too.
    bool LastPageFooter = true;
    // Name of the print job.
    QString Title;
    TReportFont Font;

    // Handlers. The report prints only when BeforePrint leaves printReport
    // set; each call of OnNeedData that sets moreData gives the detail band
    // one chance to print; AfterPreview runs when the preview has closed.
    std::function<void(bool& printReport)> BeforePrint;
    std::function<void(bool& moreData)> OnNeedData;
    std::function<void()> AfterPreview;

    // A report whose handlers can return to an earlier row sets both:
    // SaveState gives what they need to produce the rows again from the next
    // one on (a file position, counters), RestoreState returns to it. The
    // report then keeps, for each page, only the state saved before the
    // page's first row, and makes the page again whenever it is painted. Its
    // handlers must produce the same rows from the same state; band
    // before-print and label on-print handlers may run more than once for a
    // row. The pages can be painted until AfterPreview has run.
    std::function<QVariant()> SaveState;
    std::function<void(const QVariant&)> RestoreState;

    // One band of each type; creating a band again replaces the old one.
    TReportBand* CreateBand(TBandType type, double height);
    TReportBand* Band(TBandType type) const;

    // The printable area in layout units.
    double PageWidth() const;
    double PageHeight() const;

    // Builds the pages: runs the handlers. False (and no pages) when the
    // report's BeforePrint kept it from printing.
    bool Prepare();
    // Builds the pages and shows them in the preview, modally; the preview's
    // print button prints them. AfterPreview runs at the end.
    void Preview();

    int PageCount() const { return FPageCount; }
    // What a page (from 0) paints.
    QList<TReportItem> PageItems(int page) const;
    // The page being built (from 1) while the handlers run.
    int PageNumber() const { return FPageNumber; }
    // The moment of printing: when the pages were built.
    QDateTime PrintedAt() const { return FPrintedAt; }
    // The fonts the pages use, in points.
    const QList<QFont>& Fonts() const { return FFonts; }
    const QList<TReportPicture>& Pictures() const { return FPictures; }

    // Paints one page on a device of the given resolution (dots per inch);
    // the painter's origin is the top left of the printable area.
    void PaintPage(QPainter& painter, int page, double dpi) const;
    // Sets a printer to the report's page and job name.
    void SetUpPrinter(QPrinter& printer) const;
    // Paints the pages on a printer: those of the page range chosen in the
    // print dialog, or every page; false when the printer cannot start.
    bool PrintTo(QPrinter& printer) const;

    // ---- for the elements ---------------------------------------------------
    int FontIndex(const TReportFont& font);
    int AddPicture(const QImage& image, const QRectF& source);
    // Text measurement in layout units.
    double LineHeight(int font) const;
    // How much taller than designed the band being built has grown.
    double BandGrowth() const { return FGrowth; }
    double TextWidth(const QString& text, int font) const;
    // Breaks a text into the lines that fit a width.
    QStringList WrapText(const QString& text, int font, double width) const;

private:
    // How the making of a page starts: with the report, with the detail row
    // that did not fit the page before, or with the summary that did not.
    enum class Resume : quint8 { Start, Detail, Summary };
    struct PageStart {
        QVariant state;
        Resume resume;
    };

    bool replayable() const { return SaveState && RestoreState; }
    void startPage();
    void endPage(bool last);
    // The detail rows from the current one on, the summary and the end of
    // the last page; stops early when the page being made again is done.
    void runBody();
    // Prints a band at the current position; a band that does not fit goes
    // to a new page. Returns whether it printed.
    bool printBand(TReportBand* band);
    // Produces a band at the current position and moves below it.
    void placeBand(TReportBand* band);
    double produceBand(TReportBand* band, QList<TReportItem>& out, double top);
    // Makes a page of a replayable report again.
    QList<TReportItem> remakePage(int page);
    const QList<TReportItem>& itemsOf(int page) const;
    // The sum of the advances of a text's letters in a measuring font, or -1
    // when the text holds letters other than Latin and Cyrillic ones.
    double letterWidths(const QString& text, int font) const;
    void paintItems(QPainter& painter, const QList<TReportItem>& items, double dpi) const;

    std::unique_ptr<TReportBand> FBands[6];
    QList<TReportPage> FPages;
    QList<PageStart> FStarts;
    int FPageCount = 0;
    // What the band being produced adds to: the page being built, or a
    // scratch list while a replayable report only measures its pages.
    QList<TReportItem>* FOut = nullptr;
    QList<TReportItem> FScratch;
    // Replayable reports: the state saved before the current row, how the
    // next page starts, the page being made again (-1: all pages are being
    // built) and whether it is done.
    QVariant FRowState;
    Resume FResume = Resume::Start;
    int FTarget = -1;
    bool FTargetDone = false;
    // Pages made again lately, newest last.
    mutable QList<std::pair<int, QList<TReportItem>>> FRemade;
    QList<QFont> FFonts;
    QHash<TReportFont, int> FFontIndex;
    QList<TReportPicture> FPictures;
    QDateTime FPrintedAt;
    int FPageNumber = 0;
    double FY = 0;
    double FBottom = 0;
    double FGrowth = 0;
    bool FPageFresh = false;
    mutable QList<QFont> FMeasureFonts;
    mutable QList<QFontMetricsF> FMetrics;
    mutable QList<std::vector<float>> FAdvances;
    mutable QList<double> FLineHeights;
};
