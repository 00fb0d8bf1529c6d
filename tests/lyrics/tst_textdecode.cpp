// Deciding a text file's encoding from its bytes: one row per encoding of
// the same text, and the cases where the user's code page decides.

#include "lyrics/textdecode.h"
#include "platform/nativepath.h"

#include <QTextCodec>
#include <QtTest>

using textdecode::Fallback;

namespace {

// Chinese and Latin on CRLF lines, as lyric files come.
const QString sample = QString::fromUtf8("[ti:\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8\xe6\x88\x91\xe7\x9a\x84\xe5\xbf\x83]\r\n"
                                         "[00:01.00]\xe4\xbd\xa0\xe5\x95\x8f\xe6\x88\x91\xe6\x84\x9b\xe4\xbd\xa0\xe6\x9c\x89\xe5\xa4\x9a\xe6\xb7\xb1 love\r\n"
                                         "[00:05.00]\xe6\x88\x91\xe6\x84\x9b\xe4\xbd\xa0\xe6\x9c\x89\xe5\xb9\xbe\xe5\x88\x86\r\n"
                                         "[00:09.00]\xe6\x88\x91\xe7\x9a\x84\xe6\x83\x85\xe4\xb9\x9f\xe7\x9c\x9f \xe6\x88\x91\xe7\x9a\x84\xe6\x84\x9b\xe4\xb9\x9f\xe7\x9c\x9f\r\n"
                                         "[00:14.00]\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8\xe6\x88\x91\xe7\x9a\x84\xe5\xbf\x83\r\n");

QByteArray encoded(const char *codec, const QString &text, bool mark = false)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QTextCodec *c = QTextCodec::codecForName(codec);
    QByteArray out = c->fromUnicode(text.constData(), int(text.size()), &state);
    if (mark)
        out.prepend("\xEF\xBB\xBF");
    return out;
}

} // namespace

class TestTextDecode : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void utf8Validity_data();
    void utf8Validity();
};

void TestTextDecode::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("big5Setting");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");

    QTest::newRow("UTF-8") << encoded("UTF-8", sample) << false << QByteArray("UTF-8") << sample;
    QTest::newRow("UTF-8 with mark") << encoded("UTF-8", sample, true) << true << QByteArray("UTF-8") << sample;
    QTest::newRow("UTF-16LE with mark") << QByteArray("\xFF\xFE") + encoded("UTF-16LE", sample) << false
                                        << QByteArray("UTF-16LE") << sample;
    QTest::newRow("UTF-16BE with mark") << QByteArray("\xFE\xFF") + encoded("UTF-16BE", sample) << false
                                        << QByteArray("UTF-16BE") << sample;
    QTest::newRow("Big5, default setting") << encoded("Big5", sample) << false << QByteArray("BIG5") << sample;
    const QString simplified = QString::fromUtf8("[00:01.00]\xe6\x80\xbb\xe6\x9c\x89\xe4\xb8\x80\xe5\xa4\xa9\xe6\x88\x91\xe4\xbc\x9a\xe6\x89\xbe\xe5\x88\xb0\xe4\xbd\xa0\n"
                                                 "[00:03.00]Hello world \xe4\xb8\x96\xe7\x95\x8c\n"
                                                 "[00:05.50]\xe6\x9c\x88\xe4\xba\xae\xe4\xbb\xa3\xe8\xa1\xa8\xe6\x88\x91\xe7\x9a\x84\xe5\xbf\x83\n");
    QTest::newRow("GBK") << encoded("GBK", simplified) << false << QByteArray("GB18030") << simplified;
    // One short line: the detector takes it for a Western code page, but
    // every byte pairs as Chinese, so the user's code page decides.
    const QString love = QString::fromUtf8("[00:01.00]\xe7\x88\xb1\n");
    QTest::newRow("short GBK") << encoded("GBK", love) << false << QByteArray("GB18030") << love;
    // Short GBK texts that are valid UTF-8 by chance ("为" and "也" read
    // as Greek and Cyrillic letters): still GBK, as they always read.
    for (const char *chinese : {"\xe4\xb8\xba", "\xe4\xb9\x9f \xe4\xb8\x80", "\xe4\xb9\x8b\xe5\xad\xa6\xe4\xb9\x88\xe4\xb9\x8b"}) {
        const QString line = QString::fromUtf8("[00:00.52]") + QString::fromUtf8(chinese) + "\r\n";
        QVERIFY(nativepath::isUtf8(encoded("GBK", line).constData(), encoded("GBK", line).size()));
        QTest::addRow("GBK valid as UTF-8: %s", qPrintable(QString::fromUtf8(chinese)))
            << encoded("GBK", line) << false << QByteArray("GB18030") << line;
    }
    // Taken by the detector for Latin-1: its answer is guarded like any
    // other one-byte code page's.
    const QString latinLike = QString::fromUtf8("[00:00.75]\xe9\x83\xbd\xe9\xa3\x8e\xe6\xb2\xa1\n");
    QTest::newRow("short GBK the detector takes for Latin-1") << encoded("GBK", latinLike) << false
                                                              << QByteArray("GB18030") << latinLike;
    // UTF-8 whose accented letters pair in GB2312 as well, and a Russian
    // line (its letters from "р" on have no GB2312 pair): still UTF-8.
    for (const char *utf8 : {"Caf\xc3\xa9 na\xc3\xafve", "\xc3\xa9t\xc3\xa9",
                             "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xd0\xbc\xd0\xb8\xd1\x80"}) {
        const QString line = QString::fromUtf8("[00:00.52]") + QString::fromUtf8(utf8) + "\n";
        QTest::addRow("UTF-8 pairing as GB2312: %s", utf8)
            << encoded("UTF-8", line) << false << QByteArray("UTF-8") << line;
    }
    // GB18030 has characters GBK lacks (four-byte forms).
    const QString rare = QString::fromUtf8("[00:01.00]\xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89 \xf0\xa0\x80\x80 \xe4\xb8\x80\xe4\xba\x8c\xe4\xb8\x89\xe5\x9b\x9b\xe4\xba\x94\n");
    QTest::newRow("GB18030 only") << encoded("GB18030", rare) << false << QByteArray("GB18030") << rare;
    const QString western = QString::fromUtf8("[00:01.00]Caf\xc3\xa9 na\xc3\xafve \xe2\x82\xac 5, \xe2\x80\x9cquoted\xe2\x80\x9d\n"
                                              "[00:02.00]D\xc3\xa9j\xc3\xa0 vu, tr\xc3\xa8s bien, \xc5\x93uvre\n");
    QTest::newRow("Windows-1252") << encoded("windows-1252", western) << false << QByteArray("WINDOWS-1252") << western;
    QTest::newRow("ASCII") << QByteArray("[00:01.00]plain\n") << true << QByteArray("UTF-8") << QString("[00:01.00]plain\n");
    QTest::newRow("empty") << QByteArray() << false << QByteArray("UTF-8") << QString();
    // Bytes no code page makes sense of: the setting decides.
    QTest::newRow("noise, Big5 setting") << QByteArray("\xA4\x40\xA4\x41") << true << QByteArray("BIG5")
                                         << QString::fromUtf8("\xe4\xb8\x80\xe4\xb9\x99");
}

void TestTextDecode::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, big5Setting);
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QByteArray chosen;
    const QString got = textdecode::decode(bytes, big5Setting ? Fallback::Big5 : Fallback::Gb18030, &chosen);
    QCOMPARE(chosen, encoding);
    QCOMPARE(got, text);
}

void TestTextDecode::utf8Validity_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ascii") << QByteArray("abc") << true;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x8E\xB5") << true;
    QTest::newRow("cut at the end") << QByteArray("a\xE4\xB8") << false;
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("stray trail") << QByteArray("\x80") << false;
}

void TestTextDecode::utf8Validity()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    QCOMPARE(nativepath::isUtf8(bytes.constData(), bytes.size()), valid);
}

QTEST_GUILESS_MAIN(TestTextDecode)
#include "tst_textdecode.moc"
