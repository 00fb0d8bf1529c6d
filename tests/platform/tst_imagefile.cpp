/*
 * Checks that the picture readers of imagefile give the same result as loading the file through
 * QImage and QPixmap directly. Each row writes a small picture in a chosen format under a chosen
 * name, then reads it back both ways. A second test covers files that are broken or absent, which
 * must give null results and no warning.
 */
#include "platform/imagefile.h"

#include "common/testutil.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRegularExpression>
#include <QTest>

using testutil::TempAppDir;

class TestImageFile : public QObject
{
    Q_OBJECT

private slots:
    void readsAsTheGeneralPath_data();
    void readsAsTheGeneralPath();
    void missingOrBrokenIsNull();
};

void TestImageFile::readsAsTheGeneralPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("png") << "a.png" << QByteArray("png");
    QTest::newRow("upper-case suffix") << "b.PNG" << QByteArray("png");
    // A picture of another format under a ".png" name still reads.
    QTest::newRow("bmp named png") << "c.png" << QByteArray("bmp");
    QTest::newRow("bmp") << "d.bmp" << QByteArray("bmp");
}

void TestImageFile::readsAsTheGeneralPath()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    TempAppDir app;
    // Unequal sides and one odd pixel off the diagonal make swapped or mirrored axes show up in
    // the comparison.
    QImage source(7, 5, QImage::Format_ARGB32);
    source.fill(QColor(10, 200, 30, 128));
    source.setPixelColor(3, 2, QColor(250, 0, 0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(QImageWriter(&buffer, format).write(source));
    QVERIFY(testutil::writeFile(app.file(name), bytes));

    // The reference is read back from the file and not taken from source, since a format need not
    // keep the half-transparent fill.
    const QImage expected(app.file(name));
    QVERIFY(!expected.isNull());
    QCOMPARE(imagefile::readImage(app.file(name)), expected);
    QCOMPARE(imagefile::readPixmap(app.file(name)).toImage(), QPixmap(app.file(name)).toImage());
}

void TestImageFile::missingOrBrokenIsNull()
{
    // A skin may lack pictures: nothing is drawn for them, without a word.
    QTest::failOnWarning(QRegularExpression("."));
    TempAppDir app;
    QVERIFY(testutil::writeFile(app.file("broken.png"), "not a picture"));
    QVERIFY(imagefile::readImage(app.file("broken.png")).isNull());
    QVERIFY(imagefile::readPixmap(app.file("missing.png")).isNull());
}

QTEST_MAIN(TestImageFile)
#include "tst_imagefile.moc"
