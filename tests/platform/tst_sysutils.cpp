// Date and time texts in the process-wide formats that a receive and the
// enrolment put in force.

#include "platform/sysutils.h"
#include "testsupport.h"

// DateTimeToStr is checked under the date and time formats set for each row, along with whether
// TryStrToDate reads DateToStr's text back.
class TestSysUtils : public QObject {
    Q_OBJECT
private slots:
    void init() { pelmartest::resetHooks(); }

    void dateTimeTexts_data();
    void dateTimeTexts();
};

void TestSysUtils::dateTimeTexts_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");      // DateTimeToStr
    QTest::addColumn<bool>("dateReadable"); // the date part read back
    const QDateTime evening(QDate(2026, 3, 5), QTime(17, 45, 30));
    QTest::newRow("after a receive") << "dd.mm.yy" << "hh:mm" << evening << "05.03.26 17:45" << true;
    // At exactly midnight the time is left out, giving "13.12.26".
    QTest::newRow("midnight leaves the time out")
        << "dd.mm.yy" << "hh:mm" << QDateTime(QDate(2026, 12, 13), QTime(0, 0)) << "13.12.26" << true;
    // "yymmdd" text is written, but TryStrToDate fails to read it back.
    QTest::newRow("after enrolment") << "yymmdd" << "hhmm" << evening << "260305 1745" << false;
    QTest::newRow("system formats") << "dd.mm.yyyy" << "h:mm:ss" << evening << "05.03.2026 17:45:30" << true;
}

void TestSysUtils::dateTimeTexts()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QFETCH(bool, dateReadable);
    FormatSettings().ShortDateFormat = dateFormat;
    FormatSettings().LongTimeFormat = timeFormat;
    QCOMPARE(DateTimeToStr(when), text);
    QDate read;
    // The date is read back from DateToStr's output rather than from the combined text.
    QCOMPARE(TryStrToDate(DateToStr(when.date()), read), dateReadable);
    if (dateReadable)
        QCOMPARE(read, when.date());
}

PELMAR_TEST_MAIN(TestSysUtils)
#include "tst_sysutils.moc"
