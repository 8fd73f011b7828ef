// Readings as volt texts.
#include "measure/volts.h"

#include <QLocale>
#include <QTest>

class VoltsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row can change the process-wide default locale, so it goes back to C after every row;
    // otherwise a de_DE row would leak its comma into the rows that follow.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void readingsInVolts_data();
    void readingsInVolts();
};

void VoltsTest::readingsInVolts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("reading");
    QTest::addColumn<QString>("text");
    // One reading gives the same digits in every locale and only the decimal separator differs, so
    // each row becomes three test rows: en_US and C expect the point, de_DE the comma.
    const struct
    {
        int reading;
        const char *point;
        const char *comma;
    } rows[] = {
        {255, "5.083", "5,083"}, {128, "2.551", "2,551"},  {1, "0.020", "0,020"},
        {0, "0.000", "0,000"},   {-1, "-0.020", "-0,020"}, {50, "0.997", "0,997"},
        {127, "2.532", "2,532"}, // 2.5315...: rounds up
        {200, "3.987", "3,987"},
    };
    for (const auto &row : rows) {
        QTest::addRow("en_US %d", row.reading) << "en_US" << row.reading << row.point;
        QTest::addRow("C %d", row.reading) << "C" << row.reading << row.point;
        QTest::addRow("de_DE %d", row.reading) << "de_DE" << row.reading << row.comma;
    }
}

void VoltsTest::readingsInVolts()
{
    QFETCH(QString, locale);
    QFETCH(int, reading);
    QFETCH(QString, text);
    // ToVolts is expected to follow the default locale, which is why the locale is set before the
    // call rather than passed in.
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(ToVolts(std::int16_t(reading)), text);
}

QTEST_APPLESS_MAIN(VoltsTest)
#include "tst_volts.moc"
