#include "inventory/cargocrates.h"
#include "inventory/editorextensions.h"
#include "inventory/inventoryengine.h"
#include "inventory/npmpackages.h"
#include "platform/background.h"
#include "platform/propertylist.h"
#include "platform/userdefaults.h"
#include "support/fakemac.h"
#include "support/modelprinting.h"
#include "support/samplemac.h"
#include "support/testfiles.h"
#include "support/testsettings.h"
#include "sync/manualurlstore.h"
#include "tools/sfltool.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <optional>
#include <stdexcept>

#include <sys/stat.h>

using namespace std::chrono_literals;

using inventory::InventoryEngine;
using model::AppRecord;
using model::AppSource;
using model::BackgroundItem;
using Format = FakeMac::PlistFormat;
using syncing::ManualURLStore;

Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(QList<BackgroundItem>)
Q_DECLARE_METATYPE(FakeMac::PlistFormat)
Q_DECLARE_METATYPE(model::AppSource)

namespace {

using OptionalText = std::optional<QString>;

const QString apps = QStringLiteral("/Applications");

QString formatName(Format format) {
    return format == Format::xml ? QStringLiteral("xml") : QStringLiteral("binary");
}

// A shell command that writes exactly `bytes` (printf with octal escapes, so nothing is interpreted).
QByteArray printfBytes(const QByteArray &bytes) {
    QByteArray command = "printf '";
    for (const char c : bytes)
        command += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8).rightJustified(3, '0');
    return command + "'\n";
}

// The one record a Mac with a single bundle in /Applications yields.
AppRecord scanSingleBundle(const QVariantMap &info, Format format) {
    FakeMac mac;
    mac.addBundle(apps, QStringLiteral("Single.app"), info, format);
    const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
    if (records.size() != 1)
        qFatal("expected one record, got %lld", static_cast<long long>(records.size()));
    return records.first();
}

} // namespace

class ScannerTest : public QObject {
    Q_OBJECT

private:
    std::optional<TestSettings> m_settings;

private Q_SLOTS:
    void initTestCase() {
        m_settings.emplace();
        // A tool that inherits this process's environment must still find /bin/sh's helpers.
        QVERIFY(!qEnvironmentVariableIsEmpty("PATH"));
    }

    void init() { platform::UserDefaults::remove(ManualURLStore::defaultsKey); }

    // --- the folder scan -----------------------------------------------------------------------

    // Which folders are looked in: the three application folders and the system's, each skipped when
    // missing or a file, the home folder the file manager's, and a folder met twice read once.
    void scannedFolders_data() {
        QTest::addColumn<QStringList>("bundles");
        QTest::addColumn<QStringList>("files"); // plain files where a folder could be
        QTest::addColumn<OptionalText>("home"); // absent: the fake Mac's own
        QTest::addColumn<QStringList>("paths");
        const QString mine = FakeMac::home() + QStringLiteral("/Applications");
        const QString calculator = QStringLiteral("/System/Applications/Calculator.app");
        const QString here = QStringLiteral("/Applications/Here.app");
        const QString theirs = QStringLiteral("/Users/other/Applications/Theirs.app");
        QTest::newRow("nothing there") << QStringList() << QStringList() << OptionalText() << QStringList();
        QTest::newRow("only the system's folder")
            << QStringList{calculator} << QStringList() << OptionalText() << QStringList{calculator};
        QTest::newRow("folders that are files")
            << QStringList{here} << QStringList{QStringLiteral("/Applications/Utilities"), mine}
            << OptionalText() << QStringList{here};
        QTest::newRow("the home folder is the file manager's")
            << QStringList{theirs, mine + QStringLiteral("/Mine.app")} << QStringList()
            << OptionalText(QStringLiteral("/Users/other")) << QStringList{theirs};
        // An empty home makes the third folder "/Applications" again.
        QTest::newRow("a bundle is taken once when two folders are one")
            << QStringList{here} << QStringList() << OptionalText(QString()) << QStringList{here};
    }
    void scannedFolders() {
        QFETCH(QStringList, bundles);
        QFETCH(QStringList, files);
        QFETCH(OptionalText, home);
        QFETCH(QStringList, paths);
        FakeMac mac;
        for (const QString &bundle : bundles)
            mac.addBareBundle(bundle.section(u'/', 0, -2), bundle.section(u'/', -1));
        for (const QString &file : files)
            mac.writeFile(file, QByteArrayLiteral("a file, not a folder"));
        QStringList found;
        for (const AppRecord &record :
             InventoryEngine(platform::FileManager(mac.root(), home.value_or(FakeMac::home()))).scanApps())
            found.append(record.path);
        QCOMPARE(found, paths);
    }

    void canonicallyEquivalentNamesKeepFolderOrder() {
        // Decomposed first by folder this time: a code-unit comparison would put it first anyway,
        // so check the other way round too.
        FakeMac mac;
        mac.addBareBundle(apps, sampleMac::cafeDecomposed + QStringLiteral(".app"));
        mac.addBareBundle(FakeMac::home() + QStringLiteral("/Applications"),
                          sampleMac::cafeComposed + QStringLiteral(".app"));
        mac.addBareBundle(QStringLiteral("/Applications/Utilities"), QStringLiteral("CAF\u00c9.app"));
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).name, sampleMac::cafeDecomposed);
        QCOMPARE(records.at(1).name, QStringLiteral("CAF\u00c9"));
        QCOMPARE(records.at(2).name, sampleMac::cafeComposed);
    }

    void sortComparesLowerCasedCodePoints_data() {
        QTest::addColumn<QStringList>("names"); // in the expected order
        QTest::newRow("case ignored") << QStringList{QStringLiteral("Zebra"), QStringLiteral("zoom")};
        QTest::newRow("lower case before upper")
            << QStringList{QStringLiteral("apple"), QStringLiteral("Banana")};
        QTest::newRow("digits before letters")
            << QStringList{QStringLiteral("1Password"), QStringLiteral("Alfred")};
        QTest::newRow("prefix first") << QStringList{QStringLiteral("Xcode"), QStringLiteral("Xcode Beta")};
        QTest::newRow("accented after z")
            << QStringList{QStringLiteral("Zulu"), QStringLiteral("\u00c9cole")};
        QTest::newRow("private use before supplementary planes")
            << QStringList{QStringLiteral("\ue000"), QStringLiteral("\U0001F600")};
        // The full mapping: dotted capital I becomes i and a combining dot, which sorts after z.
        QTest::newRow("full lower-case mapping")
            << QStringList{QStringLiteral("iz"), QStringLiteral("\u0130z")};
    }
    void sortComparesLowerCasedCodePoints() {
        QFETCH(QStringList, names);
        FakeMac mac;
        // Folder order is the reverse of the expected order, so only the sort can produce it.
        const QStringList folders{QStringLiteral("/System/Applications"),
                                  FakeMac::home() + QStringLiteral("/Applications"),
                                  QStringLiteral("/Applications/Utilities"), apps};
        QVERIFY(names.size() <= folders.size());
        for (qsizetype i = 0; i < names.size(); ++i)
            mac.addBareBundle(folders.at(folders.size() - names.size() + i),
                              names.at(i) + QStringLiteral(".app"));
        QStringList found;
        for (const AppRecord &record : InventoryEngine(mac.fileManager()).scanApps())
            found.append(record.name);
        QCOMPARE(found, names);
    }

    void anyEntryNamedAppCounts() {
        // The name alone decides: a plain file and a link to a bundle elsewhere are both taken, the
        // link read through.
        FakeMac mac;
        mac.writeFile(QStringLiteral("/Applications/File.app"), QByteArrayLiteral("not a bundle"));
        const QString elsewhere = mac.addBundle(
            QStringLiteral("/Volumes/Disk"), QStringLiteral("Real.app"),
            sampleMac::info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.real")}}));
        QVERIFY(QFile::link(mac.local(elsewhere), mac.local(QStringLiteral("/Applications/Linked.app"))));
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records,
                 (QList<AppRecord>{
                     sampleMac::app(QStringLiteral("File"), QStringLiteral("/Applications/File.app"),
                                    AppSource::manual),
                     sampleMac::app(QStringLiteral("Linked"), QStringLiteral("/Applications/Linked.app"),
                                    AppSource::manual, QStringLiteral("com.example.real"))}));
    }

    void everyScanStartsAfresh() {
        FakeMac mac;
        mac.addBareBundle(apps, QStringLiteral("First.app"));
        const InventoryEngine engine(mac.fileManager());
        QCOMPARE(engine.scanApps().size(), 1);
        mac.addBareBundle(apps, QStringLiteral("Second.app"));
        QVERIFY(ManualURLStore::setURL(QStringLiteral("https://example.com/first"), std::nullopt,
                                       QStringLiteral("First"))
                    .ok());
        const QList<AppRecord> again = engine.scanApps();
        QCOMPARE(again.size(), 2);
        QCOMPARE(again.first().downloadURL, OptionalText(QStringLiteral("https://example.com/first")));
    }

    // --- one bundle's record ---------------------------------------------------------------------

    void recordFromInfoPlist_data() {
        QTest::addColumn<QVariantMap>("info");
        QTest::addColumn<Format>("format");
        QTest::addColumn<OptionalText>("bundleId");
        QTest::addColumn<OptionalText>("version");
        QTest::addColumn<OptionalText>("downloadURL");

        const QString id = QStringLiteral("CFBundleIdentifier");
        const QString shortVersion = QStringLiteral("CFBundleShortVersionString");
        const QString version = QStringLiteral("CFBundleVersion");
        const QString feed = QStringLiteral("SUFeedURL");
        for (const Format format : {Format::xml, Format::binary}) {
            const auto row = [&](const char *name) {
                return &QTest::newRow(qPrintable(formatName(format) + u' ' + QLatin1StringView(name)));
            };
            *row("everything") << sampleMac::info({{id, QStringLiteral("com.example.a")},
                                                   {shortVersion, QStringLiteral("2.1")},
                                                   {version, QStringLiteral("2100")},
                                                   {feed, QStringLiteral("https://example.com/a.xml")}})
                               << format << OptionalText(QStringLiteral("com.example.a"))
                               << OptionalText(QStringLiteral("2.1"))
                               << OptionalText(QStringLiteral("https://example.com/a.xml"));
            *row("only the build version")
                << sampleMac::info({{version, QStringLiteral("42")}}) << format << OptionalText()
                << OptionalText(QStringLiteral("42")) << OptionalText();
            *row("short version not text falls back")
                << sampleMac::info({{shortVersion, 3}, {version, QStringLiteral("3.0.1")}}) << format
                << OptionalText() << OptionalText(QStringLiteral("3.0.1")) << OptionalText();
            *row("no version text at all") << sampleMac::info({{shortVersion, 3}, {version, true}}) << format
                                           << OptionalText() << OptionalText() << OptionalText();
            *row("identifier as a number")
                << sampleMac::info({{id, 7}}) << format << OptionalText() << OptionalText() << OptionalText();
            *row("identifier as an array")
                << sampleMac::info({{id, QVariantList{QStringLiteral("com.example.a")}}}) << format
                << OptionalText() << OptionalText() << OptionalText();
            *row("empty identifier is kept") << sampleMac::info({{id, QString()}}) << format
                                             << OptionalText(QString()) << OptionalText() << OptionalText();
            *row("feed as data") << sampleMac::info({{feed, QByteArrayLiteral("https://x")}}) << format
                                 << OptionalText() << OptionalText() << OptionalText();
            *row("empty dictionary") << QVariantMap() << format << OptionalText() << OptionalText()
                                     << OptionalText();
            *row("non-ASCII text") << sampleMac::info({{id, QStringLiteral("com.example.\u00e9t\u00e9")},
                                                       {shortVersion, QStringLiteral("\u2713 1")}})
                                   << format << OptionalText(QStringLiteral("com.example.\u00e9t\u00e9"))
                                   << OptionalText(QStringLiteral("\u2713 1")) << OptionalText();
        }
    }
    void recordFromInfoPlist() {
        QFETCH(QVariantMap, info);
        QFETCH(Format, format);
        QFETCH(OptionalText, bundleId);
        QFETCH(OptionalText, version);
        QFETCH(OptionalText, downloadURL);
        const AppRecord record = scanSingleBundle(info, format);
        QCOMPARE(record.name, QStringLiteral("Single"));
        QCOMPARE(record.path, QStringLiteral("/Applications/Single.app"));
        QCOMPARE(record.bundleId, bundleId);
        QCOMPARE(record.version, version);
        QCOMPARE(record.downloadURL, downloadURL);
        QCOMPARE(record.source, AppSource::manual);
        QVERIFY(!record.appStoreId);
        QVERIFY(!record.caskToken);
    }

    void menuBarFlag_data() {
        QTest::addColumn<QVariant>("value"); // invalid: the key is absent
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("isMenuBarApp");
        for (const Format format : {Format::xml, Format::binary}) {
            const auto row = [&](const char *name, const QVariant &value, bool expected) {
                QTest::newRow(qPrintable(formatName(format) + u' ' + QLatin1StringView(name)))
                    << value << format << expected;
            };
            row("absent", QVariant(), false);
            row("boolean true", true, true);
            row("boolean false", false, false);
            row("number 1", 1, true);
            row("number 0", 0, false);
            row("number 2", 2, false);
            row("number -1", -1, false);
            row("real 1.0", 1.0, true);
            row("real 0.5", 0.5, false);
            row("text 1", QStringLiteral("1"), true);
            row("text YES", QStringLiteral("YES"), false);
            row("text true", QStringLiteral("true"), false);
            row("text 0", QStringLiteral("0"), false);
            row("text 1 with a space", QStringLiteral(" 1"), false);
            row("array holding 1", QVariantList{1}, false);
            row("dictionary", sampleMac::info({{QStringLiteral("a"), true}}), false);
        }
    }
    void menuBarFlag() {
        QFETCH(QVariant, value);
        QFETCH(Format, format);
        QFETCH(bool, isMenuBarApp);
        QVariantMap info;
        if (value.isValid())
            info.insert(QStringLiteral("LSUIElement"), value);
        QCOMPARE(scanSingleBundle(info, format).isMenuBarApp, isMenuBarApp);
    }

    void classification_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<OptionalText>("bundleId"); // absent: no Info.plist at all
        QTest::addColumn<QString>("receipt");       // "file", "folder" or ""
        QTest::addColumn<AppSource>("source");
        const QString home = FakeMac::home() + QStringLiteral("/Applications");
        const QString system = QStringLiteral("/System/Applications");
        const QString utilities = QStringLiteral("/Applications/Utilities");
        const OptionalText appleId = QStringLiteral("com.apple.Safari");
        const OptionalText otherId = QStringLiteral("com.example.a");
        const QString none;
        const QString file = QStringLiteral("file");
        QTest::newRow("apple identifier in /Applications") << apps << appleId << none << AppSource::apple;
        QTest::newRow("Apple's App Store app (Xcode): a receipt outside /System")
            << apps << OptionalText(QStringLiteral("com.apple.dt.Xcode")) << file << AppSource::appStore;
        QTest::newRow("identifier prefix is case-sensitive")
            << apps << OptionalText(QStringLiteral("com.Apple.Safari")) << none << AppSource::manual;
        QTest::newRow("prefix needs the dot")
            << apps << OptionalText(QStringLiteral("com.applesoft.x")) << none << AppSource::manual;
        QTest::newRow("bare com.apple")
            << apps << OptionalText(QStringLiteral("com.apple")) << none << AppSource::manual;
        QTest::newRow("receipt file") << apps << otherId << file << AppSource::appStore;
        QTest::newRow("receipt folder counts too")
            << utilities << otherId << QStringLiteral("folder") << AppSource::appStore;
        QTest::newRow("receipt without Info.plist") << home << OptionalText() << file << AppSource::appStore;
        QTest::newRow("plain bundle") << utilities << otherId << none << AppSource::manual;
        QTest::newRow("no Info.plist") << apps << OptionalText() << none << AppSource::manual;
        QTest::newRow("system folder, no Info.plist") << system << OptionalText() << none << AppSource::apple;
        QTest::newRow("system folder beats a receipt") << system << otherId << file << AppSource::apple;
    }
    void classification() {
        QFETCH(QString, folder);
        QFETCH(OptionalText, bundleId);
        QFETCH(QString, receipt);
        QFETCH(AppSource, source);
        FakeMac mac;
        const QString bundle =
            bundleId ? mac.addBundle(folder, QStringLiteral("X.app"),
                                     sampleMac::info({{QStringLiteral("CFBundleIdentifier"), *bundleId}}))
                     : mac.addBareBundle(folder, QStringLiteral("X.app"));
        if (receipt == QLatin1StringView("file"))
            mac.addReceipt(bundle);
        else if (receipt == QLatin1StringView("folder"))
            mac.makeFolder(bundle + QStringLiteral("/Contents/_MASReceipt/receipt"));
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().source, source);
        QCOMPARE(records.first().bundleId, bundleId);
    }

    void readInfoPlist_data() {
        QTest::addColumn<QByteArray>("bytes"); // null: no file at all
        QTest::addColumn<bool>("isDictionary");
        const QVariantMap info =
            sampleMac::info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("a")}});
        const QByteArray binary = FakeMac::encodePlist(info, Format::binary);
        QTest::newRow("xml") << FakeMac::encodePlist(info, Format::xml) << true;
        QTest::newRow("binary") << binary << true;
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("empty file") << QByteArray("") << false;
        QTest::newRow("text") << QByteArray("CFBundleIdentifier = a;") << false;
        QTest::newRow("JSON") << QByteArray("{\"CFBundleIdentifier\": \"a\"}") << false;
        QTest::newRow("top-level array")
            << QByteArray(
                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>")
            << false;
        QTest::newRow("top-level string")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string></plist>")
            << false;
        QTest::newRow("truncated binary") << binary.left(binary.size() / 2) << false;
        QTest::newRow("binary magic only") << QByteArray("bplist00") << false;
        // Both would bring the property-list library down (a failed assertion; a stack overflow).
        QTest::newRow("binary key holding NUL")
            << QByteArray::fromHex(
                   "62706c6973743030d2010203035f1012434642756e646c654964656e7469666965726200"
                   "6100005161080d22270000000000000101000000000000000400000000000000000000000000"
                   "000029")
            << false;
        QTest::newRow("nested 200,000 deep")
            << "<plist><dict><key>CFBundleIdentifier</key><string>a</string><key>x</key>" +
                   QByteArray("<array>").repeated(200000) + QByteArray("</array>").repeated(200000) +
                   "</dict></plist>"
            << false;
        QTest::newRow("unclosed xml")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>") << false;
    }
    void readInfoPlist() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, isDictionary);
        FakeMac mac;
        const QString bundle = mac.addBareBundle(apps, QStringLiteral("P.app"));
        if (!bytes.isNull())
            mac.writeInfoPlistBytes(bundle, bytes);
        const InventoryEngine engine(mac.fileManager());
        const auto plist = engine.readInfoPlist(bundle);
        QCOMPARE(plist.has_value(), isDictionary);
        if (plist)
            QCOMPARE(plist->value(QStringLiteral("CFBundleIdentifier")), QVariant(QStringLiteral("a")));
        // Whatever the plist, the bundle still yields its record.
        const QList<AppRecord> records = engine.scanApps();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().bundleId.has_value(), isDictionary);
    }

    // Only a regular file of at most 1 MiB is read; anything else is an unreadable Info.plist, and
    // never holds the scan up (a device would be read without end, a pipe would wait for a writer).
    void infoPlistThatIsNoPlainFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("isDictionary");
        QTest::newRow("link to /dev/zero") << "zero" << false;
        QTest::newRow("named pipe") << "fifo" << false;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("one byte past 1 MiB") << "past" << false;
        QTest::newRow("exactly 1 MiB") << "cap" << true;
        QTest::newRow("link to a plist") << "link" << true;
    }
    void infoPlistThatIsNoPlainFile() {
        QFETCH(QString, kind);
        QFETCH(bool, isDictionary);
        FakeMac mac;
        const QString bundle = mac.addBareBundle(apps, QStringLiteral("P.app"));
        const QString local = mac.local(bundle + QStringLiteral("/Contents/Info.plist"));
        QVERIFY(QDir().mkpath(QFileInfo(local).path()));
        QByteArray plist =
            FakeMac::encodePlist({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("a")}}, Format::xml);
        if (kind == u"past" || kind == u"cap")
            plist += QByteArray(InventoryEngine::maxInfoPlistBytes - plist.size() + (kind == u"past"), '\n');
        if (kind == u"zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), local));
        else if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(local).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(local));
        else if (kind == u"link")
            QVERIFY(QFile::link(QStringLiteral("../../elsewhere.plist"), local));
        mac.writeFile(kind == u"link" ? apps + QStringLiteral("/elsewhere.plist") : QStringLiteral("/other"),
                      plist);
        if (kind == u"past" || kind == u"cap")
            mac.writeInfoPlistBytes(bundle, plist);

        const InventoryEngine engine(mac.fileManager());
        QCOMPARE(engine.readInfoPlist(bundle).has_value(), isDictionary);
        const QList<AppRecord> records = engine.scanApps();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().bundleId.has_value(), isDictionary);
    }

    void workOnThePoolThatThrowsIsAFailure() {
        const auto result =
            platform::catchingFailures([]() -> int { throw std::runtime_error("out of disk"); });
        QCOMPARE(result.message(), QStringLiteral("out of disk"));
    }

    void propertyListValuesConvert() {
        const QDateTime date(QDate(2024, 2, 29), QTime(12, 30, 15), QTimeZone::utc());
        const QVariantMap nested =
            sampleMac::info({{QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}},
                             {QStringLiteral("data"), QByteArrayLiteral("\x00\xff")},
                             {QStringLiteral("real"), 2.5},
                             {QStringLiteral("big"), qint64(1) << 40}});
        for (const Format format : {Format::xml, Format::binary}) {
            QByteArray bytes = FakeMac::encodePlist(
                sampleMac::info({{QStringLiteral("nested"), nested}, {QStringLiteral("yes"), true}}), format);
            const auto parsed = platform::parsePropertyList(bytes);
            QVERIFY(parsed);
            const QVariantMap map = parsed->toMap();
            QCOMPARE(map.value(QStringLiteral("yes")), QVariant(true));
            const QVariantMap inner = map.value(QStringLiteral("nested")).toMap();
            QCOMPARE(inner.value(QStringLiteral("list")),
                     QVariant(QVariantList{qint64(1), QStringLiteral("two")}));
            QCOMPARE(inner.value(QStringLiteral("data")), QVariant(QByteArrayLiteral("\x00\xff")));
            QCOMPARE(inner.value(QStringLiteral("real")), QVariant(2.5));
            QCOMPARE(inner.value(QStringLiteral("big")), QVariant(qint64(1) << 40));
        }
        const auto xmlDate = platform::parsePropertyList(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><date>2024-02-29T12:30:15Z</date></plist>");
        QVERIFY(xmlDate);
        QCOMPARE(xmlDate->toDateTime(), date);
    }

    // --- remembered links ------------------------------------------------------------------------

    void rememberedLinks_data() {
        QTest::addColumn<OptionalText>("bundleId"); // of the bundle; absent: no identifier
        QTest::addColumn<QVariant>("stored");       // the whole "manualDownloadURLs" value
        QTest::addColumn<OptionalText>("downloadURL");
        const OptionalText id = QStringLiteral("com.example.a");
        const QString link = QStringLiteral("https://example.com/remembered");
        const OptionalText feedText = QStringLiteral("https://example.com/feed.xml");
        const auto map = [](std::initializer_list<std::pair<QString, QVariant>> entries) {
            return QVariant(sampleMac::info(entries));
        };
        QTest::newRow("link beats the feed") << id << map({{*id, link}}) << OptionalText(link);
        QTest::newRow("no link, the feed") << id << QVariant() << feedText;
        QTest::newRow("link under name: for a bundle without identifier")
            << OptionalText() << map({{QStringLiteral("name:A"), link}}) << OptionalText(link);
        QTest::newRow("name: key ignored when there is an identifier")
            << id << map({{QStringLiteral("name:A"), link}}) << feedText;
        QTest::newRow("identifier key ignored without identifier")
            << OptionalText() << map({{*id, link}}) << feedText;
        QTest::newRow("empty identifier is a key of its own")
            << OptionalText(QString())
            << map({{QString(), link}, {QStringLiteral("name:A"), QStringLiteral("x")}})
            << OptionalText(link);
        QTest::newRow("one numeric value spoils the store")
            << id << map({{*id, link}, {QStringLiteral("other"), 5}}) << feedText;
        QTest::newRow("store is not a dictionary") << id << QVariant(link) << feedText;
        QTest::newRow("name is matched exactly")
            << OptionalText() << map({{QStringLiteral("name:a"), link}}) << feedText;
    }
    void rememberedLinks() {
        QFETCH(OptionalText, bundleId);
        QFETCH(QVariant, stored);
        QFETCH(OptionalText, downloadURL);
        if (stored.isValid())
            platform::UserDefaults::setValue(ManualURLStore::defaultsKey, stored);
        QVariantMap info =
            sampleMac::info({{QStringLiteral("SUFeedURL"), QStringLiteral("https://example.com/feed.xml")}});
        if (bundleId)
            info.insert(QStringLiteral("CFBundleIdentifier"), *bundleId);
        FakeMac mac;
        mac.addBundle(apps, QStringLiteral("A.app"), info);
        mac.addBareBundle(apps, QStringLiteral("B.app"));
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).downloadURL, downloadURL);
        QVERIFY(!records.at(1).downloadURL);
    }

    void linkForABundleWithoutInfoPlist() {
        QVERIFY(ManualURLStore::setURL(QStringLiteral("https://example.com/bare"), std::nullopt,
                                       QStringLiteral("Bare"))
                    .ok());
        FakeMac mac;
        mac.addBareBundle(QStringLiteral("/System/Applications"), QStringLiteral("Bare.app"));
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().downloadURL, OptionalText(QStringLiteral("https://example.com/bare")));
        QCOMPARE(records.first().source, AppSource::apple);
    }

    // --- running tools -----------------------------------------------------------------------------

    void runToolDecodesUtf8_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<OptionalText>("text");
        QTest::newRow("nothing") << QByteArray() << OptionalText(QString());
        QTest::newRow("trailing line feeds kept")
            << QByteArray("a\n\n") << OptionalText(QStringLiteral("a\n\n"));
        QTest::newRow("carriage returns kept")
            << QByteArray("a\r\nb") << OptionalText(QStringLiteral("a\r\nb"));
        QTest::newRow("two-byte letters")
            << QByteArray("caf\xc3\xa9") << OptionalText(QStringLiteral("caf\u00e9"));
        QTest::newRow("four-byte emoji")
            << QByteArray("\xf0\x9f\x98\x80!") << OptionalText(QStringLiteral("\U0001F600!"));
        QTest::newRow("highest code point")
            << QByteArray("\xf4\x8f\xbf\xbf") << OptionalText(QStringLiteral("\U0010FFFF"));
        QTest::newRow("noncharacter is still UTF-8")
            << QByteArray("\xef\xbf\xbe") << OptionalText(QString(QChar(0xfffe)));
        QTest::newRow("NUL byte kept")
            << QByteArray("a\0b", 3) << OptionalText(QString::fromUtf16(u"a\0b", 3));
        QTest::newRow("byte order mark kept")
            << QByteArray("\xef\xbb\xbfx") << OptionalText(QStringLiteral("\ufeffx"));
        QTest::newRow("Latin-1") << QByteArray("caf\xe9") << OptionalText();
        QTest::newRow("lone continuation byte") << QByteArray("a\x80") << OptionalText();
        QTest::newRow("byte ff") << QByteArray("\xff") << OptionalText();
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << OptionalText();
        QTest::newRow("overlong three bytes") << QByteArray("\xe0\x80\xaf") << OptionalText();
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << OptionalText();
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << OptionalText();
        QTest::newRow("cut off at the end") << QByteArray("ok\xe2\x82") << OptionalText();
        QTest::newRow("invalid after a megabyte")
            << QByteArray(1 << 20, 'x') + QByteArray("\xfe") << OptionalText();
    }
    void runToolDecodesUtf8() {
        QFETCH(QByteArray, output);
        QFETCH(OptionalText, text);
        FakeMac mac;
        QByteArray body;
        // printf's argument would get too long for a megabyte; build big outputs with head.
        if (output.size() > 4096) {
            body = "head -c " + QByteArray::number(output.size() - 1) + " /dev/zero | tr '\\0' x\n" +
                   printfBytes(output.right(1));
        } else {
            body = printfBytes(output);
        }
        mac.addTool(QStringLiteral("/usr/bin/tool"), body);
        const auto result = InventoryEngine(mac.fileManager()).runTool(QStringLiteral("/usr/bin/tool"), {});
        QCOMPARE(result ? OptionalText(*result) : OptionalText(), text);
        if (!text)
            QCOMPARE(result.message(),
                     QStringLiteral("/usr/bin/tool printed something that is not UTF-8 text."));
    }

    void runToolReadsOnlyStandardOutput_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("standard error ignored")
            << QByteArray("echo out; echo err >&2; echo out2") << QStringLiteral("out\nout2\n");
        QTest::newRow("a megabyte on standard error cannot block")
            << QByteArray("head -c 1048576 /dev/zero | tr '\\0' e >&2; echo done")
            << QStringLiteral("done\n");
        QTest::newRow("interleaved floods on both streams")
            << QByteArray(
                   "i=0; while [ $i -lt 64 ]; do head -c 65536 /dev/zero >&2; printf o; i=$((i+1)); done")
            << QString(64, u'o');
        QTest::newRow("invalid UTF-8 on standard error does not matter")
            << QByteArray("printf '\\377' >&2; printf ok") << QStringLiteral("ok");
        QTest::newRow("exit status ignored")
            << QByteArray("echo partial; exit 3") << QStringLiteral("partial\n");
        QTest::newRow("killed by a signal")
            << QByteArray("echo before; kill -9 $$") << QStringLiteral("before\n");
        QTest::newRow("standard input is empty") << QByteArray("cat; echo end") << QStringLiteral("end\n");
        QTest::newRow("a large output kept whole")
            << QByteArray("head -c 3000000 /dev/zero | tr '\\0' o") << QString(3000000, u'o');
    }
    void runToolReadsOnlyStandardOutput() {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        FakeMac mac;
        mac.addTool(QStringLiteral("/usr/bin/tool"), body + '\n');
        QCOMPARE(InventoryEngine(mac.fileManager()).runTool(QStringLiteral("/usr/bin/tool"), {}),
                 platform::Result<QString>(text));
    }

    void runToolThatCannotStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << QStringLiteral("missing");
        QTest::newRow("not executable") << QStringLiteral("plain");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("interpreter missing") << QStringLiteral("interpreter");
    }
    void runToolThatCannotStart() {
        QFETCH(QString, kind);
        FakeMac mac;
        const QString tool = QStringLiteral("/usr/bin/tool");
        if (kind == QLatin1StringView("plain")) {
            mac.writeFile(tool, QByteArrayLiteral("#!/bin/sh\necho hi\n"));
        } else if (kind == QLatin1StringView("folder")) {
            mac.makeFolder(tool);
        } else if (kind == QLatin1StringView("interpreter")) {
            mac.addTool(tool, {});
            mac.writeFile(tool, QByteArrayLiteral("#!/nonexistent/shell\necho hi\n"));
        }
        const auto result = InventoryEngine(mac.fileManager()).runTool(tool, {QStringLiteral("x")});
        QVERIFY(!result);
        QVERIFY2(result.message().startsWith(QStringLiteral("Couldn't run /usr/bin/tool: ")),
                 qPrintable(result.message()));
    }

    void runToolPassesArgumentsEnvironmentAndFolderUnchanged() {
        FakeMac mac;
        mac.addTool(QStringLiteral("/usr/bin/tool"), "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                                                     "printf 'env=%s\\n' \"$HAULWISE_TEST_MARK\"\n"
                                                     "printf 'pwd=%s\\n' \"$(pwd)\"\n");
        qputenv("HAULWISE_TEST_MARK", "a b $c");
        const QStringList arguments{QStringLiteral("a b"),
                                    QStringLiteral("\"q\" 'r'"),
                                    QStringLiteral("$HOME"),
                                    QStringLiteral("*"),
                                    QString(),
                                    QStringLiteral("-e"),
                                    QStringLiteral("\u00e9")};
        const auto result =
            InventoryEngine(mac.fileManager()).runTool(QStringLiteral("/usr/bin/tool"), arguments);
        qunsetenv("HAULWISE_TEST_MARK");
        QString expected;
        for (const QString &argument : arguments)
            expected += u'[' + argument + QStringLiteral("]\n");
        expected += QStringLiteral("env=a b $c\npwd=") + QDir::currentPath() + u'\n';
        QCOMPARE(result, platform::Result<QString>(expected));
    }

    // --- Homebrew --------------------------------------------------------------------------------

    void brewLocation_data() {
        QTest::addColumn<QString>("optBrew");   // "tool", "plain" (not executable), "folder" or ""
        QTest::addColumn<QString>("localBrew"); // likewise
        QTest::addColumn<OptionalText>("path");
        const OptionalText opt = QStringLiteral("/opt/homebrew/bin/brew");
        const OptionalText local = QStringLiteral("/usr/local/bin/brew");
        const QString tool = QStringLiteral("tool");
        QTest::newRow("both: the first") << tool << tool << opt;
        QTest::newRow("only /usr/local") << QString() << tool << local;
        QTest::newRow("only /opt/homebrew") << tool << QString() << opt;
        QTest::newRow("neither") << QString() << QString() << OptionalText();
        QTest::newRow("first exists but cannot run: the second") << QStringLiteral("plain") << tool << local;
        QTest::newRow("a folder at the first path is no Homebrew")
            << QStringLiteral("folder") << tool << local;
    }
    void brewLocation() {
        QFETCH(QString, optBrew);
        QFETCH(QString, localBrew);
        QFETCH(OptionalText, path);
        FakeMac mac;
        const auto place = [&](const QString &kind, const QString &where) {
            if (kind == QLatin1StringView("tool"))
                mac.addTool(where, "exit 0\n");
            else if (kind == QLatin1StringView("plain"))
                mac.writeFile(where, "#!/bin/sh\n");
            else if (kind == QLatin1StringView("folder"))
                mac.makeFolder(where);
        };
        place(optBrew, QStringLiteral("/opt/homebrew/bin/brew"));
        place(localBrew, QStringLiteral("/usr/local/bin/brew"));
        QCOMPARE(InventoryEngine(mac.fileManager()).brewPath(), path);
    }

    // Homebrew's records, file by file: what each makes of a formula, a cask or a tap.
    void homebrewRecords_data() {
        QTest::addColumn<QString>("path"); // under /opt/homebrew
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("formulae");
        QTest::addColumn<QStringList>("casks");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("remote"); // of the one tap; empty: none kept
        const QStringList none;
        const QStringList x{QStringLiteral("x")};
        const QString keg = QStringLiteral("/Cellar/x/1.0/INSTALL_RECEIPT.json");
        const QString caskReceipt = QStringLiteral("/Caskroom/x/.metadata/INSTALL_RECEIPT.json");
        const QString tapConfig = QStringLiteral("/Library/Taps/Acme/homebrew-Tools/.git/config");
        const QStringList acme{QStringLiteral("acme/tools")};
        const auto config = [](const QByteArray &url) {
            return "[remote \"origin\"]\n\turl = " + url + '\n';
        };
        QTest::newRow("keg as a dependency stays")
            << keg << QByteArray(R"({"installed_on_request":false})") << none << none << none << QString();
        QTest::newRow("keg without the key travels")
            << keg << QByteArray("{}") << x << none << none << QString();
        QTest::newRow("damaged receipt: kept, plain name")
            << keg << QByteArray("{\"source\":") << x << none << none << QString();
        QTest::newRow("receipt that is not a file: kept")
            << QStringLiteral("/Cellar/x/1.0/INSTALL_RECEIPT.json/y") << QByteArray() << x << none << none
            << QString();
        QTest::newRow("third-party formula qualified")
            << keg << QByteArray(R"({"source":{"tap":"acme/tools"}})")
            << QStringList{QStringLiteral("acme/tools/x")} << none << none << QString();
        QTest::newRow("a tap that is no tap name: plain")
            << keg << QByteArray(R"({"source":{"tap":"../../x/y"}})") << x << none << none << QString();
        QTest::newRow("cask from a third-party tap")
            << caskReceipt << QByteArray(R"({"source":{"tap":"acme/tools"}})") << none
            << QStringList{QStringLiteral("acme/tools/x")} << none << QString();
        QTest::newRow("cask from Homebrew's tap")
            << caskReceipt << QByteArray(R"({"source":{"tap":"homebrew/cask"}})") << none << x << none
            << QString();
        QTest::newRow("cask without receipt, saved rb file: plain")
            << QStringLiteral("/Caskroom/x/.metadata/1.0/20240101000000.000/Casks/x.rb")
            << QByteArray("cask \"x\" do\nend\n") << none << x << none << QString();
        QTest::newRow("cask without receipt, saved json names its tap")
            << QStringLiteral("/Caskroom/x/.metadata/1.0/20240101000000.000/Casks/x.json")
            << QByteArray(R"({"full_token":"acme/tools/x"})") << none
            << QStringList{QStringLiteral("acme/tools/x")} << none << QString();
        QTest::newRow("a file in the Caskroom is no cask")
            << QStringLiteral("/Caskroom/x") << QByteArray("x") << none << none << none << QString();
        QTest::newRow("tap at its default address")
            << tapConfig << config("https://github.com/acme/homebrew-tools.git") << none << none << acme
            << QString();
        QTest::newRow("tap elsewhere: credentials and query dropped")
            << tapConfig << config("https://jo:tok@git.example.com/acme/tools.git?token=abc") << none << none
            << acme << QStringLiteral("https://git.example.com/acme/tools.git");
        QTest::newRow("ssh remote not kept") << tapConfig << config("git@github.com:acme/homebrew-tools.git")
                                             << none << none << acme << QString();
        QTest::newRow("http remote not kept")
            << tapConfig << config("http://git.example.com/acme/tools") << none << none << acme << QString();
        QTest::newRow("two urls: git alone could say")
            << tapConfig << config("https://a.example/x") + "\turl = https://b.example/y\n"
            << none << none << acme << QString();
        QTest::newRow("quoted url: git alone could say")
            << tapConfig << config("\"https://a.example/x\"") << none << none << acme << QString();
        QTest::newRow("an include may override the remote")
            << tapConfig << "[include]\n\tpath = x\n" + config("https://a.example/x") << none << none << acme
            << QString();
        QTest::newRow("url of another remote ignored")
            << tapConfig << QByteArray("[remote \"fork\"]\n\turl = https://a.example/x\n") << none << none
            << acme << QString();
    }
    void homebrewRecords() {
        QFETCH(QString, path);
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, formulae);
        QFETCH(QStringList, casks);
        QFETCH(QStringList, taps);
        QFETCH(QString, remote);
        FakeMac mac;
        mac.writeFile(QStringLiteral("/opt/homebrew") + path, contents);
        const model::Manifest manifest = InventoryEngine(mac.fileManager()).readManifestWithoutApps();
        QCOMPARE(manifest.brewFormulae, formulae);
        QCOMPARE(manifest.brewCasks, casks);
        QCOMPARE(manifest.brewTaps, taps);
        QCOMPARE(manifest.brewTapRemotes.value(QStringLiteral("acme/tools")), remote);
    }

    // --- login and background items --------------------------------------------------------------

    // osascript as it answers with "-s s": a list of AppleScript texts, or a refusal on standard error.
    // The list's own forms are tst_tools'; output that is not UTF-8 is runTool's.
    void loginItemsFromOsascript_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("reason");
        QTest::newRow("names, one with a comma and quotes")
            << QByteArray(R"(printf '{"Alpha", "Beta, Inc.", "Say \\"hi\\" \\\\o/"}\n')")
            << QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta, Inc."),
                           QStringLiteral("Say \"hi\" \\o/")}
            << QString();
        QTest::newRow("Automation declined")
            << QByteArray(
                   "echo '0:71: execution error: Not authorized to send Apple events to System Events. "
                   "(-1743)' >&2; exit 1")
            << QStringList()
            << QStringLiteral(
                   "Haulwise isn't allowed to control System Events. Allow it in System Settings → "
                   "Privacy & Security → Automation.");
        QTest::newRow("another failure says what osascript said")
            << QByteArray("echo '0:71: execution error: System Events got an error: Application isn’t "
                          "running. (-600)' >&2; exit 1")
            << QStringList()
            << QStringLiteral("osascript failed: 0:71: execution error: System Events got an error: "
                              "Application isn’t running. (-600)");
        QTest::newRow("killed") << QByteArray("kill -9 $$") << QStringList()
                                << QStringLiteral("osascript was killed before it finished.");
        QTest::newRow("not a list") << QByteArray("echo 'Alpha, Beta'") << QStringList()
                                    << QStringLiteral("osascript answered in a form Haulwise can't read.");
    }
    void loginItemsFromOsascript() {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, names);
        QFETCH(QString, reason);
        FakeMac mac;
        mac.addTool(
            QStringLiteral("/usr/bin/osascript"),
            "[ \"$#\" = 4 ] && [ \"$1\" = -s ] && [ \"$2\" = s ] && [ \"$3\" = -e ] && [ \"$4\" = 'tell "
            "application \"System Events\" to get the name of every login item' ] || { echo Wrong; exit "
            "1; }\n" +
                body + '\n');
        const InventoryEngine engine(mac.fileManager());
        const auto read = engine.readLegacyLoginItems();
        QCOMPARE(read.message(), reason);
        QCOMPARE(read.value_or(QStringList()), names);
        // What could not be read is said in the manifest, never exported as an empty list.
        const model::Manifest manifest = engine.readManifestWithoutApps();
        QCOMPARE(manifest.unread.value(QStringLiteral("legacyLoginItems")), reason);
    }

    // A disk from elsewhere is read, never run: its programs would run as the user and, on a genuine old
    // disk, answer about this Mac. Here each leaves a mark when run.
    void aRootIsReadNeverRun() {
        FakeMac mac;
        const QByteArray mark = "touch '" + mac.root().toUtf8() + "/ran-'\"$(basename \"$0\")\"\n";
        for (const QString &tool : words("/usr/bin/osascript /usr/bin/sfltool /usr/bin/mdls"))
            mac.addTool(tool, mark);
        const InventoryEngine engine(platform::FileManager(mac.root(), FakeMac::home()));
        const model::Manifest manifest = engine.readManifestWithoutApps();
        QVERIFY(!engine.spotlightAppStoreId(QStringLiteral("/Applications/A.app")));
        QCOMPARE(QDir(mac.root()).entryList({QStringLiteral("ran-*")}), QStringList());
        const QString reason = QStringLiteral("Read only on the Mac itself, not from its disk.");
        QCOMPARE(manifest.unread, (QMap<QString, QString>{{QStringLiteral("backgroundItems"), reason},
                                                          {QStringLiteral("legacyLoginItems"), reason}}));
    }

    void aToolThatHangsIsStopped() {
        FakeMac mac;
        mac.addTool(QStringLiteral("/opt/homebrew/bin/brew"), "sleep 30\n");
        mac.addTool(QStringLiteral("/usr/bin/osascript"), "sleep 30\n");
        const InventoryEngine engine(mac.fileManager(), inventory::Endpoints::defaults(), {200ms, 200ms});
        QCOMPARE(engine.runTool(QStringLiteral("/opt/homebrew/bin/brew"), {}).message(),
                 QStringLiteral("brew didn't finish within 200 ms and was stopped."));
        QCOMPARE(engine.readLegacyLoginItems().message(),
                 QStringLiteral("osascript didn't finish within 200 ms and was stopped."));
        // Homebrew may wait for its lock; everything else gets half a minute.
        const inventory::ToolLimits limits;
        QCOMPARE(limits.forTool(QStringLiteral("/usr/local/bin/brew")),
                 (platform::ProcessLimits{120s, 16 << 20}));
        QCOMPARE(limits.forTool(QStringLiteral("/usr/bin/sfltool")),
                 (platform::ProcessLimits{30s, 16 << 20}));
    }

    void toolsMissing() {
        FakeMac mac;
        const InventoryEngine engine(mac.fileManager());
        QCOMPARE(engine.readLegacyLoginItems().message(),
                 QStringLiteral("Couldn't run /usr/bin/osascript: it isn't on this Mac."));
        QCOMPARE(engine.readBackgroundItems().message(),
                 QStringLiteral("Couldn't run /usr/bin/sfltool: it isn't on this Mac."));
        QVERIFY(!engine.brewPath());
        // The offline manifest is still made, with nothing of what the tools would have said.
        const model::Manifest manifest = engine.scanOffline();
        QVERIFY(manifest.legacyLoginItems.isEmpty() && manifest.backgroundItems.isEmpty());
        QVERIFY(manifest.brewFormulae.isEmpty() && manifest.brewTaps.isEmpty());
    }

    void backgroundItemDump_data() {
        QTest::addColumn<QString>("dump");
        QTest::addColumn<QList<BackgroundItem>>("items");
        const QString a = QStringLiteral("A");
        const QString b = QStringLiteral("B");
        const OptionalText none;
        QTest::newRow("two items") << QStringLiteral("Name: A\nDeveloper Name: D\nType: T\nName: B\n")
                                   << QList<BackgroundItem>{{a, QStringLiteral("D"), QStringLiteral("T")},
                                                            {b, none, none}};
        QTest::newRow("indented, no final line feed")
            << QStringLiteral("   Name: A\n\t  Type: T  \t\n  Name: B")
            << QList<BackgroundItem>{{a, none, QStringLiteral("T")}, {b, none, none}};
        QTest::newRow("only this user's and the system's records")
            << QStringLiteral(" Records for UID 502 : X\nName: A\n Records for UID 501 : Y\nName: B\n"
                              " Records for UID 0 : Z\nName: C\n Records for UID -2 : W\nName: A\n")
            << QList<BackgroundItem>{{b, none, none}, {a, none, none}};
        QTest::newRow("a developer row heads items, it is none; (null) is no developer")
            << QStringLiteral("Name: D\nDeveloper Name: D\nType: developer (0x20)\nName: A\n"
                              "Developer Name: (null)\nType: app (0x2)\n")
            << QList<BackgroundItem>{{a, none, QStringLiteral("app (0x2)")}};
        QTest::newRow("duplicates: the first wins with its own fields")
            << QStringLiteral("Name: A\nType: first\nName: B\nName: A\nType: second\nDeveloper Name: X\n")
            << QList<BackgroundItem>{{a, none, QStringLiteral("first")}, {b, none, none}};
        QTest::newRow("empty type is text, not absent")
            << QStringLiteral("Name: A\nType:\nDeveloper Name:   \n")
            << QList<BackgroundItem>{{a, QString(), QString()}};
        QTest::newRow("a repeated label overwrites")
            << QStringLiteral("Name: A\nType: one\nType: two\n")
            << QList<BackgroundItem>{{a, none, QStringLiteral("two")}};
        QTest::newRow("developer line is not a name line")
            << QStringLiteral("Developer Name: D\n") << QList<BackgroundItem>();
        QTest::newRow("labels are case-sensitive") << QStringLiteral("name: a\nNAME: b\nName: A\ntype: t\n")
                                                   << QList<BackgroundItem>{{a, none, none}};
        QTest::newRow("no space after the colon")
            << QStringLiteral("Name:A\nType:T") << QList<BackgroundItem>{{a, none, QStringLiteral("T")}};
        QTest::newRow("empty name is an item")
            << QStringLiteral("Name:\nName: A")
            << QList<BackgroundItem>{{QString(), none, none}, {a, none, none}};
        QTest::newRow("value keeps inner spaces and colons")
            << QStringLiteral("Name:  A: b  c \n")
            << QList<BackgroundItem>{{QStringLiteral("A: b  c"), none, none}};
        QTest::newRow("nested numbered lines ignored")
            << QStringLiteral("Name: A\n  Embedded Item Identifiers:\n    #1: 16.com.example.helper\n #2:\n")
            << QList<BackgroundItem>{{a, none, none}};
        QTest::newRow("nothing") << QString() << QList<BackgroundItem>();
        QTest::newRow("only blank lines") << QStringLiteral("\n\n  \n") << QList<BackgroundItem>();
        QTest::newRow("names compared exactly")
            << QStringLiteral("Name: A\nName: a\nName: A \n")
            << QList<BackgroundItem>{{a, none, none}, {QStringLiteral("a"), none, none}};
        QTest::newRow("sample dump") << QString::fromUtf8(sampleMac::backgroundDump())
                                     << sampleMac::expectedBackgroundItems();
    }
    void backgroundItemDump() {
        QFETCH(QString, dump);
        QFETCH(QList<BackgroundItem>, items);
        QCOMPARE(tools::sfltool::parseBackgroundItems(dump, 501), items);
    }

    // --- the offline manifest --------------------------------------------------------------------

    void offlineManifest() {
        FakeMac mac;
        sampleMac::addBundles(mac);
        sampleMac::addTools(mac);
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const model::Manifest manifest = InventoryEngine(mac.fileManager()).scanOffline();
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(1);

        QCOMPARE(manifest.schemaVersion, 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"))
                     .match(manifest.generatedAt)
                     .hasMatch(),
                 qPrintable(manifest.generatedAt));
        const QDateTime generated = QDateTime::fromString(manifest.generatedAt, Qt::ISODate);
        QVERIFY(generated >= before.addMSecs(-before.time().msec()) && generated <= after);
        QCOMPARE(manifest.hostname, QSysInfo::machineHostName());
        QCOMPARE(manifest.macosVersion, QSysInfo::prettyProductName());
        QCOMPARE(manifest.apps, sampleMac::expectedApps());
        QCOMPARE(manifest.legacyLoginItems, sampleMac::expectedLoginItems());
        QCOMPARE(manifest.backgroundItems, sampleMac::expectedBackgroundItems());
        QCOMPARE(manifest.brewFormulae, sampleMac::expectedFormulae());
        QCOMPARE(manifest.brewTaps, sampleMac::expectedTaps());
        QCOMPARE(manifest.brewCasks, sampleMac::expectedCasks());
        QCOMPARE(manifest.brewTapRemotes, sampleMac::expectedTapRemotes());
        QVERIFY2(!sampleMac::brewRan(mac), "the scan ran brew");
    }

    // --- what else the home folder holds ------------------------------------------------------------

    void extensionFolderName_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<OptionalText>("id");
        QTest::newRow("plain") << "golang.Go-0.41.2" << OptionalText(QStringLiteral("golang.go"));
        QTest::newRow("hyphens in the id")
            << "esbenp.prettier-vscode-10.1.0" << OptionalText(QStringLiteral("esbenp.prettier-vscode"));
        QTest::newRow("digit after a hyphen in the name")
            << "x.y-2fa-1.0.0" << OptionalText(QStringLiteral("x.y-2fa"));
        QTest::newRow("platform after the version")
            << "ms-python.python-2024.2.1-darwin-arm64" << OptionalText(QStringLiteral("ms-python.python"));
        QTest::newRow("registry file") << "extensions.json" << OptionalText();
        QTest::newRow("hidden") << ".obsolete" << OptionalText();
        QTest::newRow("no version") << "publisher.name" << OptionalText();
        QTest::newRow("no publisher") << "name-1.2.3" << OptionalText();
    }
    void extensionFolderName() {
        QFETCH(QString, folder);
        QFETCH(OptionalText, id);
        QCOMPARE(inventory::editorExtensions::idFromFolderName(folder), id);
    }

    void npmrcPrefix_data() {
        QTest::addColumn<QByteArray>("npmrc");
        QTest::addColumn<OptionalText>("prefix");
        QTest::newRow("absolute") << QByteArray("prefix=/opt/npm/\n")
                                  << OptionalText(QStringLiteral("/opt/npm"));
        QTest::newRow("tilde") << QByteArray("prefix = ~/.npm-global")
                               << OptionalText(QStringLiteral("/Users/me/.npm-global"));
        QTest::newRow("HOME quoted") << QByteArray("prefix=\"${HOME}/npm\"")
                                     << OptionalText(QStringLiteral("/Users/me/npm"));
        QTest::newRow("last one counts")
            << QByteArray("prefix=/a\nprefix=/b\n") << OptionalText(QStringLiteral("/b"));
        QTest::newRow("commented out") << QByteArray("; prefix=/a\n# prefix=/b") << OptionalText();
        QTest::newRow("another key") << QByteArray("cache-prefix=/a") << OptionalText();
        QTest::newRow("relative") << QByteArray("prefix=npm") << OptionalText();
    }
    void npmrcPrefix() {
        QFETCH(QByteArray, npmrc);
        QFETCH(OptionalText, prefix);
        QCOMPARE(inventory::npmPackages::prefixFromNpmrc(npmrc, FakeMac::home()), prefix);
    }

    void cargoRecord() {
        // crates.io by both of its indexes, then git, a local path, another registry, and a key
        // that is not cargo's.
        const QByteArray json =
            "{\"installs\":{"
            "\"ripgrep 14.1.0 (registry+https://github.com/rust-lang/crates.io-index)\":{},"
            "\"bat 0.24.0 (sparse+https://index.crates.io/)\":{},"
            "\"fork 0.1.0 (git+https://example.com/fork.git)\":{},"
            "\"mine 0.1.0 (path+file:///Users/me/mine)\":{},"
            "\"inhouse 1.0.0 (sparse+https://crates.example.com/index/)\":{},"
            "\"malformed\":{}}}";
        QCOMPARE(inventory::cargoCrates::parse(json),
                 QStringList({QStringLiteral("bat"), QStringLiteral("fork (git)"),
                              QStringLiteral("inhouse (registry)"), QStringLiteral("mine (path)"),
                              QStringLiteral("ripgrep")}));
        QVERIFY(inventory::cargoCrates::parse("[]").isEmpty());
    }

    // Everything is read from the disk under the root, as on another Mac's disk.
    void homeExtrasFromTheDisk() {
        FakeMac mac;
        const QString home = FakeMac::home();
        mac.writeFile(home + QStringLiteral("/.vscode/extensions/extensions.json"),
                      R"([{"identifier":{"id":"GoLang.Go"}},{"identifier":{}},{"identifier":{"id":"a.b"}}])");
        mac.makeFolder(home + QStringLiteral("/.vscode/extensions/not.listed-1.0.0"));
        mac.makeFolder(home + QStringLiteral("/.cursor/extensions/c.d-1.0.0"));
        mac.makeFolder(home + QStringLiteral("/.cursor/extensions/old.one-1.0.0"));
        mac.writeFile(home + QStringLiteral("/.cursor/extensions/.obsolete"), R"({"old.one-1.0.0":true})");
        mac.writeFile(home + QStringLiteral("/.vscode-oss/extensions/extensions.json"), "not json");
        mac.makeFolder(home + QStringLiteral("/.vscode-oss/extensions/a.b-2.0.0"));

        for (const QString &name : words("npm corepack .bin typescript @scope/tool"))
            mac.makeFolder(QStringLiteral("/opt/homebrew/lib/node_modules/") + name);
        mac.makeFolder(QStringLiteral("/usr/local/lib/node_modules/typescript"));
        mac.writeFile(home + QStringLiteral("/.npmrc"), "prefix=~/.npm-global\n");
        mac.makeFolder(home + QStringLiteral("/.npm-global/lib/node_modules/pnpm"));

        mac.makeFolder(home + QStringLiteral("/.local/share/uv/tools/ruff"));
        mac.writeFile(home + QStringLiteral("/.local/share/uv/tools/.lock"), "");
        mac.writeFile(home + QStringLiteral("/.local/share/uv/tools/stray-file"), "");

        for (const QString &name : words("Mine.ttf .DS_Store notes.txt Shared.OTF"))
            mac.writeFile(home + QStringLiteral("/Library/Fonts/") + name, "");
        for (const QString &name : {QStringLiteral("Arial Unicode.ttf"), QStringLiteral("Shared.OTF"),
                                    QStringLiteral("Suitcase.dfont")})
            mac.writeFile(QStringLiteral("/Library/Fonts/") + name, "");

        const model::Manifest m = InventoryEngine(mac.fileManager()).readManifestWithoutApps();
        QCOMPARE(m.vscodeExtensions,
                 QStringList({QStringLiteral("a.b"), QStringLiteral("c.d"), QStringLiteral("golang.go")}));
        QCOMPARE(m.npmPackages, words("@scope/tool pnpm typescript"));
        QCOMPARE(m.uvTools, QStringList{QStringLiteral("ruff")});
        const QList<model::FontRecord> fonts{{QStringLiteral("Mine.ttf"), std::nullopt},
                                             {QStringLiteral("Shared.OTF"), std::nullopt},
                                             {QStringLiteral("Suitcase.dfont"), std::nullopt}};
        QCOMPARE(m.fonts, fonts);
        QVERIFY(m.cargoCrates.isEmpty());
    }

    // A Mac under a root names itself from its own disk; what is missing there is taken from the
    // running system, as the engine does for this machine.
    void macNameAndVersionFromItsDisk_data() {
        QTest::addColumn<QByteArray>("preferences"); // the file's bytes; empty: no file
        QTest::addColumn<QByteArray>("systemVersion");
        QTest::addColumn<OptionalText>("hostname"); // absent: the running system's
        QTest::addColumn<OptionalText>("version");

        const auto preferences = [](const QVariant &hostNames, Format format = Format::xml) {
            const QVariantMap network{{QStringLiteral("HostNames"), hostNames}};
            const QVariantMap system{{QStringLiteral("Network"), network}};
            return FakeMac::encodePlist({{QStringLiteral("System"), system}}, format);
        };
        const auto localName = [](const QVariant &name) {
            return QVariantMap{{QStringLiteral("LocalHostName"), name}};
        };
        const auto version = [](const QVariant &product, const QVariant &build, Format format = Format::xml) {
            QVariantMap plist{{QStringLiteral("ProductName"), QStringLiteral("macOS")}};
            if (product.isValid())
                plist.insert(QStringLiteral("ProductVersion"), product);
            if (build.isValid())
                plist.insert(QStringLiteral("ProductBuildVersion"), build);
            return FakeMac::encodePlist(plist, format);
        };
        const QString oldMac = QStringLiteral("old-mac.local");
        const QString sonoma = QStringLiteral("Version 14.2.1 (Build 23C71)");

        QTest::newRow("xml") << preferences(localName(QStringLiteral("old-mac")))
                             << version(QStringLiteral("14.2.1"), QStringLiteral("23C71"))
                             << OptionalText(oldMac) << OptionalText(sonoma);
        QTest::newRow("binary") << preferences(localName(QStringLiteral("old-mac")), Format::binary)
                                << version(QStringLiteral("14.2.1"), QStringLiteral("23C71"), Format::binary)
                                << OptionalText(oldMac) << OptionalText(sonoma);
        QTest::newRow("no build number")
            << preferences(localName(QStringLiteral("old-mac"))) << version(QStringLiteral("15.1"), {})
            << OptionalText(oldMac) << OptionalText(QStringLiteral("Version 15.1"));
        QTest::newRow("no files") << QByteArray() << QByteArray() << OptionalText() << OptionalText();
        QTest::newRow("computer name without a local host name")
            << FakeMac::encodePlist(
                   {{QStringLiteral("System"),
                     QVariantMap{{QStringLiteral("System"), QVariantMap{{QStringLiteral("ComputerName"),
                                                                         QStringLiteral("Jo’s Mac")}}}}}},
                   Format::xml)
            << QByteArray() << OptionalText(QStringLiteral("Jo’s Mac")) << OptionalText();
        QTest::newRow("no name, no version")
            << preferences(QVariantMap()) << version({}, QStringLiteral("23C71")) << OptionalText()
            << OptionalText();
        QTest::newRow("empty texts") << preferences(localName(QString()))
                                     << version(QString(), QStringLiteral("23C71")) << OptionalText()
                                     << OptionalText();
        QTest::newRow("not texts") << preferences(QStringLiteral("old-mac"))
                                   << version(15, QStringLiteral("23C71")) << OptionalText()
                                   << OptionalText();
        QTest::newRow("not property lists") << QByteArray("old-mac") << QByteArray("ProductVersion=14.2.1")
                                            << OptionalText() << OptionalText();
    }

    // An iPhone app on Apple silicon: the outer bundle has no Info.plist; the real one sits under
    // Wrapper/ with a flat Info.plist, a WrappedBundle link to it and the store's metadata beside it.
    void wrappedIPhoneApp_data() {
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<std::optional<qint64>>("storeId");
        QTest::newRow("store id known")
            << FakeMac::encodePlist({{QStringLiteral("itemId"), qint64(1083446067)}}, Format::xml)
            << std::optional<qint64>(1083446067);
        QTest::newRow("no store metadata") << QByteArray() << std::optional<qint64>();
    }
    void wrappedIPhoneApp() {
        QFETCH(QByteArray, metadata);
        QFETCH(std::optional<qint64>, storeId);
        FakeMac mac;
        const QString outer = mac.addBareBundle(apps, QStringLiteral("Tally.app"));
        const QString inner = outer + QStringLiteral("/Wrapper/Tally Counter.app");
        mac.writeFile(
            inner + QStringLiteral("/Info.plist"),
            FakeMac::encodePlist({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.tally")},
                                  {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Tally")},
                                  {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.1")}},
                                 Format::xml));
        QVERIFY(QFile::link(QStringLiteral("Wrapper/Tally Counter.app"),
                            mac.local(outer + QStringLiteral("/WrappedBundle"))));
        if (!metadata.isEmpty())
            mac.writeFile(outer + QStringLiteral("/Wrapper/iTunesMetadata.plist"), metadata);
        const QList<AppRecord> records = InventoryEngine(mac.fileManager()).scanApps();
        QCOMPARE(records.size(), 1);
        const AppRecord &app = records.first();
        QCOMPARE(app.name, QStringLiteral("Tally"));
        QCOMPARE(app.bundleId, OptionalText(QStringLiteral("com.example.tally")));
        QCOMPARE(app.version, OptionalText(QStringLiteral("2.1")));
        QCOMPARE(app.source, AppSource::manual);
        QCOMPARE(app.appStoreId, storeId);
        QCOMPARE(app.downloadURL,
                 storeId ? OptionalText(QStringLiteral("https://apps.apple.com/app/id%1").arg(*storeId))
                         : OptionalText());
    }

    // A startup disk since macOS 11 is "Name" and "Name - Data"; given either, both are read.
    void twoVolumeStartupDisk_data() {
        QTest::addColumn<bool>("dataGiven");
        QTest::newRow("system volume given") << false;
        QTest::newRow("data volume given") << true;
    }
    void twoVolumeStartupDisk() {
        QFETCH(bool, dataGiven);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString system = dir.filePath(QStringLiteral("Macintosh HD"));
        const QString data = system + QStringLiteral(" - Data");
        QVERIFY(QDir().mkpath(system + QStringLiteral("/System/Library/CoreServices")));
        QVERIFY(QDir().mkpath(system + QStringLiteral("/Applications/Safari.app")));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Applications/Mine.app")));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/Users/me/Applications/Own.app")));
        QVERIFY(writeFile(
            system + QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"),
            FakeMac::encodePlist({{QStringLiteral("ProductVersion"), QStringLiteral("15.1")}}, Format::xml)));
        const InventoryEngine engine(
            platform::FileManager(dataGiven ? data : system, QStringLiteral("/Users/me")));
        QStringList names;
        for (const AppRecord &app : engine.scanApps())
            names.append(app.name);
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Mine"), QStringLiteral("Own"), QStringLiteral("Safari")}));
        QCOMPARE(engine.macosVersion(), QStringLiteral("Version 15.1"));
    }

    void macNameAndVersionFromItsDisk() {
        QFETCH(QByteArray, preferences);
        QFETCH(QByteArray, systemVersion);
        QFETCH(OptionalText, hostname);
        QFETCH(OptionalText, version);
        FakeMac mac;
        if (!preferences.isEmpty())
            mac.writeFile(QStringLiteral("/Library/Preferences/SystemConfiguration/preferences.plist"),
                          preferences);
        if (!systemVersion.isEmpty())
            mac.writeFile(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"), systemVersion);
        const model::Manifest manifest = InventoryEngine(mac.fileManager()).scanOffline();
        const QString system = QSysInfo::machineHostName();
        QCOMPARE(manifest.hostname,
                 hostname.value_or(system.startsWith(QStringLiteral("localhost")) ? QStringLiteral("Mac")
                                                                                  : system));
        QCOMPARE(manifest.macosVersion, version.value_or(QSysInfo::prettyProductName()));
    }
};

QTEST_GUILESS_MAIN(ScannerTest)
#include "tst_scanner.moc"
