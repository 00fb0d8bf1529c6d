// The key index: what each reader gets from a fresh installation, and the
// stored forms its writers produce.

#include "common/testutil.h"
#include "settings/keys.h"

#include <QtTest>

using testutil::readFile;
using testutil::writeFile;

class TestKeys : public QObject
{
    Q_OBJECT

private slots:
    void freshDefaults();
    void storedForms();
    void sharedNames();
};

void TestKeys::freshDefaults()
{
    // The temporary folder comes first because the config reads its file from there; made the
    // other way round, the config would not see a fresh installation.
    testutil::TempAppDir app;
    const OptionConfig o;
    const Keys::Bool bools[] = {Keys::Bscrollbarmode, Keys::Bshowfull, Keys::Sound3D, Keys::Tsound,
                                Keys::Lstereo, Keys::Rstereo, Keys::Tspeed, Keys::Crop, Keys::Scale,
                                Keys::Speed, Keys::Nidtc, Keys::Nosound, Keys::Loop, Keys::Shuffle,
                                Keys::Light, Keys::Showlrc, Keys::Lock, Keys::Bmylock, Keys::Textcodec,
                                Keys::Karaoke, Keys::Enxmms, Keys::Framedrop, Keys::Supercpu,
                                Keys::Autosync, Keys::Sltfwd, Keys::LRfwd};
    for (const Keys::Bool &k : bools)
        QVERIFY2(!readKey(o, k), k.name);

    // Volume and VideoVolume share one stored name but fall back to 0 and -1, so the default
    // belongs to the key constant and not to the name in the file.
    const std::pair<Keys::Int, int> ints[] = {
        {Keys::Volume, 0}, {Keys::VideoVolume, -1}, {Keys::Fontsize, -1}, {Keys::Clength, -1},
        {Keys::TColorR, 0}, {Keys::TColorG, 0}, {Keys::TColorB, 0}, {Keys::BColorR, 0},
        {Keys::BColorG, 0}, {Keys::BColorB, 0}, {Keys::Brightness, -1}, {Keys::Contrast, -1},
        {Keys::Saturation, -1}};
    for (const auto &[k, expected] : ints)
        QCOMPARE(readKey(o, k), expected);

    const Keys::Text texts[] = {Keys::Path, Keys::Plist[0], Keys::Plist[3], Keys::Icons, Keys::AutosyncN,
                                Keys::BrightnessText, Keys::ContrastText, Keys::SaturationText};
    // isNull is stricter than isEmpty: a missing text has to be distinguishable from one stored
    // empty. BrightnessText gives null where Brightness, under the same name, gives -1.
    for (const Keys::Text &k : texts)
        QVERIFY2(readKey(o, k).isNull(), k.name);
}

void TestKeys::storedForms()
{
    testutil::TempAppDir app;
    {
        // The inner block ends the life of both configs before their files are read back and
        // compared.
        OptionConfig o;
        writeKey(o, Keys::Shuffle, true);
        writeKey(o, Keys::Volume, 80);
        writeKey(o, Keys::Path, QString("/mmc/mmca1"));
        Configfile x(Keys::XmmsConfigFile, Configfile::FilePath);
        x.setGroup(Keys::XmmsGroup);
        writeKey(x, Keys::XmmsShuffle, QString("true"));
        writeKey(x, Keys::equalizerBand(9), -20);
    }
    // The lines are expected in sorted order, capitals first, and not in the order of the writes.
    // A boolean is stored as 1.
    QCOMPARE(readFile(app.file(Keys::MainFile)),
             QByteArray("[OPTION]\nPATH = /mmc/mmca1\nshuffle = 1\nvolume = 80\n"));
    QCOMPARE(readFile(app.file(Keys::XmmsConfigFile)),
             QByteArray("[xmms]\nequalizer_band9 = -20\nshuffle = true\n"));

    // Typed by hand as "true", a boolean reads as false.
    QVERIFY(writeFile(app.file(Keys::MainFile), "[OPTION]\nshuffle = true\nLock = 1\n"));
    // This config is made after the file was replaced, so it reads the text typed by hand.
    const OptionConfig o;
    // The XMMS file stores its shuffle as the word "true", which a Bool key doesn't accept, so the
    // two shuffle keys can't stand in for each other.
    QVERIFY(!readKey(o, Keys::Shuffle));
    QVERIFY(readKey(o, Keys::Lock));
}

void TestKeys::sharedNames()
{
    // These pairs view one stored name through different types or files, so renaming one side
    // alone would split the setting.
    QCOMPARE(Keys::Volume.name, Keys::VideoVolume.name);
    QCOMPARE(Keys::Brightness.name, Keys::BrightnessText.name);
    QCOMPARE(Keys::Shuffle.name, Keys::XmmsShuffle.name);
    QCOMPARE(QString(Keys::equalizerBand(3).name), QString("equalizer_band3"));
}

QTEST_GUILESS_MAIN(TestKeys)
#include "tst_keys.moc"
