#include "inventory/appstorelookup.h"
#include "inventory/caskcatalogue.h"
#include "inventory/endpoints.h"
#include "inventory/fonts.h"
#include "support/testfiles.h"

#include <QFile>
#include <QTest>
#include <QUrlQuery>

#include <optional>

using inventory::CaskCatalogue;
using inventory::parseLookupResponse;
using Names = QHash<QString, QStringList>; // application name → tokens of its casks

using OptionalId = std::optional<qint64>;

namespace {

Names casks(std::initializer_list<std::pair<const char *, std::initializer_list<const char *>>> entries) {
    Names map;
    for (const auto &[name, tokens] : entries) {
        QStringList &list = map[QString::fromUtf8(name)];
        for (const char *token : tokens)
            list.append(QString::fromUtf8(token));
    }
    return map;
}

Names parseCaskCatalogue(const QByteArray &json) {
    return CaskCatalogue::parse(json).appNames();
}

// One cask in the catalogue's shape, around the artifacts given as JSON text.
QByteArray cask(const QByteArray &token, const QByteArray &artifacts) {
    return R"({"token":)" + token + R"(,"name":["X"],"version":"1.0","artifacts":)" + artifacts +
           R"(,"variations":{"sequoia":{"url":"https://example.com/x.dmg"}}})";
}

// A cask listing the application `app`, with more members as JSON text (flags, say).
QByteArray listing(const QByteArray &token, const QByteArray &more = {}, const QByteArray &app = "Tool.app") {
    return R"({"token":")" + token + R"(","artifacts":[{"app":[")" + app + R"("]}])" + more + "}";
}

} // namespace

namespace QTest {
template <> char *toString(const OptionalId &id) {
    return id ? QTest::toString(*id) : qstrdup("<absent>");
}
template <> char *toString(const Names &map) {
    QStringList entries;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        entries.append(QStringLiteral("%1 → %2").arg(it.key(), it.value().join(u'|')));
    entries.sort();
    return QTest::toString(u'{' + entries.join(QStringLiteral(", ")) + u'}');
}
} // namespace QTest

class CatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // --- the cask catalogue -----------------------------------------------------------------------

    void realCatalogueShape() {
        // Real entries plus made ones: a renaming "app" artifact, a cask without token text, one whose
        // artifacts hold text, a pkg-only cask, two casks for one bundle, and an upper-case non-ASCII name.
        const Names expected = casks({
            {"0 a.d..app", {"0-ad"}},
            {"chatterbox.app", {"chatterbox"}},
            {"slack.app", {"slack", "slack@beta"}},
            {"visual studio code.app", {"visual-studio-code"}},
            {"zush.app", {"zush"}},
            {"zxpinstaller.app", {"zxpinstaller"}},
            {"zy player.app", {"zy-player"}},
            {"\u00e4rger.app", {"aerger"}},
        });
        QCOMPARE(parseCaskCatalogue(testData("cask-catalogue.json")), expected);
    }

    void catalogueRules_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Names>("expected");

        const QByteArray a = cask(R"("a")", R"([{"app":["A.app"],"target":"/Applications/A.app"}])");
        const QByteArray b = cask(R"("b")", R"([{"app":["B.app"]}])");

        QTest::newRow("no bytes") << QByteArray() << Names();
        QTest::newRow("not JSON") << QByteArray("<html><body>502 Bad Gateway</body></html>") << Names();
        QTest::newRow("truncated") << ("[" + a + "," + b).chopped(5) << Names();
        QTest::newRow("trailing text") << "[" + a + "] and more" << Names();
        QTest::newRow("invalid UTF-8") << cask(R"("a")", "[{\"app\":[\"A\xff.app\"]}]") << Names();
        QTest::newRow("top-level object") << a << Names();
        QTest::newRow("top-level text") << QByteArray(R"("A.app")") << Names();
        QTest::newRow("empty array") << QByteArray("[]") << Names();
        QTest::newRow("an element that is not an object") << "[" + a + ",1]" << Names();
        QTest::newRow("a null element") << "[null," + a + "]" << Names();
        QTest::newRow("an array element") << "[" + a + ",[]]" << Names();
        QTest::newRow("too deep") << "[" + a + "," + QByteArray(5000, '[') + QByteArray(5000, ']') + "]"
                                  << Names();

        QTest::newRow("token a number")
            << "[" + cask("7", R"([{"app":["N.app"]}])") + "," + b + "]" << casks({{"b.app", {"b"}}});
        QTest::newRow("token null") << "[" + cask("null", R"([{"app":["N.app"]}])") + "," + b + "]"
                                    << casks({{"b.app", {"b"}}});
        QTest::newRow("token missing")
            << "[" + QByteArray(R"({"artifacts":[{"app":["N.app"]}]})") + "," + b + "]"
            << casks({{"b.app", {"b"}}});
        QTest::newRow("artifacts missing")
            << "[" + QByteArray(R"({"token":"n"})") + "," + b + "]" << casks({{"b.app", {"b"}}});
        QTest::newRow("artifacts an object")
            << "[" + cask(R"("n")", R"({"app":["N.app"]})") + "," + b + "]" << casks({{"b.app", {"b"}}});
        QTest::newRow("artifacts holding text")
            << "[" + cask(R"("n")", R"([{"app":["N.app"]},"N.app"])") + "," + b + "]"
            << casks({{"b.app", {"b"}}});
        QTest::newRow("artifacts holding null")
            << "[" + cask(R"("n")", R"([null,{"app":["N.app"]}])") + "]" << Names();
        QTest::newRow("empty artifacts") << "[" + cask(R"("n")", "[]") + "]" << Names();
        QTest::newRow("pkg, uninstall and zap only")
            << "[" +
                   cask(R"("n")", R"([{"uninstall":[{"pkgutil":"com.n"}]},{"pkg":["N.pkg"]},)"
                                  R"({"zap":[{"trash":"~/Library/N"}]}])") +
                   "]"
            << Names();
        QTest::newRow("app given as text") << "[" + cask(R"("n")", R"([{"app":"N.app"}])") + "]" << Names();
        QTest::newRow("app given as an object")
            << "[" + cask(R"("n")", R"([{"app":{"N.app":true}}])") + "]" << Names();
        QTest::newRow("renamed on installation")
            << "[" + cask(R"("n")", R"([{"app":["Src.app",{"target":"Dst.app"}]}])") + "]"
            << casks({{"dst.app", {"n"}}});
        QTest::newRow("a rename that is not text")
            << "[" + cask(R"("n")", R"([{"app":["Src.app",{"target":7},"Two.app",{"x":"Y.app"}]}])") + "]"
            << casks({{"src.app", {"n"}}, {"two.app", {"n"}}});
        QTest::newRow("a rename with nothing before it")
            << "[" + cask(R"("n")", R"([{"app":[{"target":"Dst.app"},"One.app",null,{"target":"X.app"}]}])") +
                   "]"
            << casks({{"one.app", {"n"}}});
        QTest::newRow("one name twice")
            << "[" + cask(R"("n")", R"([{"app":["A.app","a.APP"]}])") + "]" << casks({{"a.app", {"n"}}});
        QTest::newRow("non-text elements ignored")
            << "[" + cask(R"("n")", R"([{"app":[1,"One.app",null,true,["X.app"],"Two.app"]}])") + "]"
            << casks({{"one.app", {"n"}}, {"two.app", {"n"}}});
        QTest::newRow("several app artifacts")
            << "[" + cask(R"("n")", R"([{"app":["One.app"]},{"zap":[]},{"app":["Two.app"]}])") + "]"
            << casks({{"one.app", {"n"}}, {"two.app", {"n"}}});
        QTest::newRow("every cask kept in order")
            << "[" + cask(R"("first")", R"([{"app":["Same.app"]}])") + "," +
                   cask(R"("second")", R"([{"app":["same.APP"]}])") + "]"
            << casks({{"same.app", {"first", "second"}}});
        QTest::newRow("a skipped cask is no candidate")
            << "[" + cask(R"("first")", R"([{"app":["Same.app"]}])") + "," +
                   cask(R"("second")", R"([{"app":["Same.app"]},7])") + "]"
            << casks({{"same.app", {"first"}}});
        // Written without a raw string: moc misreads a backslash before a quote inside one.
        QTest::newRow("escapes decoded")
            << "[" + cask(R"("q\u0075ote")", "[{\"app\":[\"Quote \\\"It\\\" \\u00c9.app\"]}]") + "]"
            << casks({{"quote \"it\" \u00e9.app", {"quote"}}});
        QTest::newRow("full Unicode lower-casing")
            << "[" + cask(R"("i")", R"([{"app":["\u0130STANBUL.app","\u00c6\u00d8\u00c5 \u03a3.APP"]}])") +
                   "]"
            << casks({{"i\u0307stanbul.app", {"i"}}, {"\u00e6\u00f8\u00e5 \u03c3.app", {"i"}}});
        QTest::newRow("empty name") << "[" + cask(R"("e")", R"([{"app":[""]}])") + "]"
                                    << casks({{"", {"e"}}});
        QTest::newRow("token kept verbatim") << "[" + cask(R"("Mixed@Case ")", R"([{"app":["M.app"]}])") + "]"
                                             << casks({{"m.app", {"Mixed@Case "}}});
    }
    void catalogueRules() {
        QFETCH(QByteArray, json);
        QFETCH(Names, expected);
        QCOMPARE(parseCaskCatalogue(json), expected);
    }

    void choice_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected"); // empty: no cask
        const QByteArray disabled = R"(,"disabled":true)";
        const QByteArray deprecated = R"(,"deprecated":true)";
        const auto row = [](const char *name, std::initializer_list<QByteArray> listed) -> QTestData & {
            return QTest::newRow(name) << "[" + QByteArrayList(listed).join(',') + "]";
        };
        const QString tool = QStringLiteral("Tool");

        row("disabled never, even installed", {listing("tool", disabled), listing("tool@beta")})
            << tool << QStringList{QStringLiteral("tool")} << QStringLiteral("tool@beta");
        row("nothing but disabled", {listing("tool", disabled), listing("tool-x", disabled)})
            << tool << QStringList() << QString();
        row("flags only when JSON true",
            {listing("tool-app", R"(,"disabled":"true","deprecated":1)"), listing("tool-bpp", deprecated)})
            << tool << QStringList() << QStringLiteral("tool-app");
        row("installed first", {listing("tool"), listing("tool@nightly", deprecated)})
            << tool << QStringList{QStringLiteral("tool@nightly")} << QStringLiteral("tool@nightly");
        row("then the stable channel", {listing("tool@beta"), listing("tool-legacy", deprecated)})
            << tool << QStringList{QStringLiteral("other")} << QStringLiteral("tool-legacy");
        row("then not deprecated", {listing("tool", deprecated), listing("tool-community")})
            << tool << QStringList() << QStringLiteral("tool-community");
        row("then the name as a token",
            {listing("tb", {}, "Tool Box.app"), listing("tool-box", {}, "Tool Box.app")})
            << QStringLiteral("TOOL Box") << QStringList() << QStringLiteral("tool-box");
        row("then the shorter", {listing("toolkit"), listing("tool-x")})
            << tool << QStringList() << QStringLiteral("tool-x");
        row("then the earlier", {listing("tool-b"), listing("tool-a")})
            << tool << QStringList() << QStringLiteral("tool-b");
        const QByteArray package =
            R"({"token":"pkg","artifacts":[{"uninstall":[{"delete":["/Applications/Tool.app"]}]})";
        row("a name beats package evidence", {listing("tool"), package + R"(,{"pkg":["T.pkg"]}]})"})
            << tool << QStringList{QStringLiteral("pkg")} << QStringLiteral("tool");
        row("package evidence where no name", {package + R"(,{"pkg":["T.pkg"]}]})"})
            << tool << QStringList() << QStringLiteral("pkg");
        row("evidence only from packages", {package + "]}"}) << tool << QStringList() << QString();
    }
    void choice() {
        QFETCH(QByteArray, json);
        QFETCH(QString, appName);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        const auto token = CaskCatalogue::parse(json).caskFor(
            appName, std::nullopt, inventory::InstalledCasks(installed.cbegin(), installed.cend()));
        QCOMPARE(token.value_or(QString()), expected);
    }

    // What the package casks of the real catalogue give away, and whom it finds: Apple's Mail never
    // (GPG Suite quits it on uninstall), Slack by its name (its beta's zap names its preferences).
    void packageEvidence() {
        const CaskCatalogue catalogue = CaskCatalogue::parse(testData("cask-catalogue-packages.json"));
        QCOMPARE(catalogue.packageAppNames(), casks({{"teamviewer.app", {"teamviewer"}},
                                                     {"zoom.us.app", {"zoom", "zoom-for-it-admins"}}}));
        const Names ids = catalogue.packageBundleIds();
        QStringList found;
        for (auto it = ids.cbegin(); it != ids.cend(); ++it)
            found.append(it.key() + u'=' + it.value().join(u'|'));
        found.sort();
        QCOMPARE(found, QStringLiteral(
                            "ZoomChat=zoom|zoom-for-it-admins com.apple.mail=gpg-suite "
                            "com.microsoft.edgemac=microsoft-edge com.teamviewer.TeamViewer=teamviewer "
                            "com.teamviewer.TeamViewerUninstaller=teamviewer "
                            "org.gpgtools.gpgkeychain=gpg-suite org.gpgtools.gpgkeychainaccess=gpg-suite "
                            "org.gpgtools.gpgmail.upgrader=gpg-suite org.gpgtools.gpgservices=gpg-suite "
                            "us.zoom.Transcode=zoom-for-it-admins us.zoom.ZoomAutoUpdater=zoom-for-it-admins "
                            "us.zoom.airhost=zoom-for-it-admins us.zoom.caphost=zoom-for-it-admins "
                            "us.zoom.xos.Hotkey=zoom-for-it-admins us.zoom.xos=zoom|zoom-for-it-admins")
                            .split(u' '));

        const auto caskFor = [&](const char *name, const char *bundleId) {
            return catalogue.caskFor(QString::fromUtf8(name), QString::fromUtf8(bundleId), {})
                .value_or(QString());
        };
        QCOMPARE(caskFor("Zoom", "us.zoom.xos"), QStringLiteral("zoom"));
        QCOMPARE(caskFor("TeamViewer", "com.example.other"), QStringLiteral("teamviewer"));
        QCOMPARE(caskFor("GPG Keychain", "org.gpgtools.gpgkeychain"), QStringLiteral("gpg-suite"));
        QCOMPARE(caskFor("Mail", "com.apple.mail"), QString());
        QCOMPARE(caskFor("Slack Beta", "com.tinyspeck.slackmacgap"), QString());
    }

    // Font files are matched by their last path component without regard to case, under the name a
    // renaming target gives them; a disabled cask matches nothing, and a file of an installed cask is
    // that cask's, not one to list.
    void fontsMatchTheirCasks() {
        const QByteArray json =
            "[" + cask(R"("font-a@nightly")", R"([{"font":["fonts/A-Bold.ttf"]}])") + "," +
            cask(R"("font-a")", R"([{"font":["fonts/ttf/A-Bold.ttf","A-Thin.ttf"]}])") + "," +
            cask(R"("font-b")", R"([{"font":["B.otf",{"target":"B Renamed.otf"}]}])") + "," +
            R"({"token":"font-c","disabled":true,"artifacts":[{"font":["C.ttf"]}]},)" +
            cask(R"("font-d")", R"([{"font":["D.ttf"]},{"font":["D2.ttf"]}])") + "]";
        const CaskCatalogue catalogue = CaskCatalogue::parse(json);
        QCOMPARE(catalogue.fontCasks(QStringLiteral("a-bold.TTF")),
                 QStringList({QStringLiteral("font-a@nightly"), QStringLiteral("font-a")}));
        using model::FontRecord;
        const auto font = [](const char *file) { return FontRecord{QString::fromUtf8(file), std::nullopt}; };
        const QList<FontRecord> found{font("a-bold.TTF"), font("B Renamed.otf"), font("B.otf"),
                                      font("C.ttf"),      font("D2.ttf"),        font("E.ttf")};
        const QList<FontRecord> expected{{QStringLiteral("a-bold.TTF"), QStringLiteral("font-a")},
                                         {QStringLiteral("B Renamed.otf"), QStringLiteral("font-b")},
                                         font("B.otf"),
                                         font("C.ttf"),
                                         font("E.ttf")};
        QCOMPARE(inventory::fonts::matchCasks(found, catalogue, {QStringLiteral("font-d")}), expected);
    }

    void retryDelay_data() {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<int>("seconds");
        QTest::newRow("absent") << QByteArray() << 5;
        QTest::newRow("seconds") << QByteArray(" 1 ") << 1;
        QTest::newRow("at most a minute") << QByteArray("3600") << 60;
        QTest::newRow("beyond any int") << QByteArray("99999999999999999999") << 60;
        QTest::newRow("a date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 5;
        QTest::newRow("negative") << QByteArray("-1") << 5;
    }
    void retryDelay() {
        QFETCH(QByteArray, retryAfter);
        QFETCH(int, seconds);
        QCOMPARE(inventory::retryDelay(retryAfter, std::chrono::seconds(5)), std::chrono::seconds(seconds));
    }

    // --- the App Store lookup answer --------------------------------------------------------------

    void lookupAnswers_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<OptionalId>("expected");

        QTest::newRow("real shape") << testData("lookup-response.json") << OptionalId(803453959);
        QTest::newRow("unknown id") << QByteArray(R"({"resultCount":0,"results":[]})") << OptionalId();
        QTest::newRow("two results, first wins")
            << QByteArray(R"({"resultCount":2,"results":[{"trackId":1},{"trackId":2}]})") << OptionalId(1);
        QTest::newRow("first without trackId")
            << QByteArray(R"({"results":[{"trackName":"A"},{"trackId":2}]})") << OptionalId();
        QTest::newRow("trackId in quotes")
            << QByteArray(R"({"results":[{"trackId":"803453959"}]})") << OptionalId();
        QTest::newRow("trackId written as a whole decimal")
            << QByteArray(R"({"results":[{"trackId":803453959.0}]})") << OptionalId(803453959);
        QTest::newRow("trackId with an exponent")
            << QByteArray(R"({"results":[{"trackId":8.03453959e8}]})") << OptionalId(803453959);
        QTest::newRow("trackId a fraction") << QByteArray(R"({"results":[{"trackId":1.5}]})") << OptionalId();
        QTest::newRow("trackId zero") << QByteArray(R"({"results":[{"trackId":0}]})") << OptionalId(0);
        QTest::newRow("trackId negative") << QByteArray(R"({"results":[{"trackId":-7}]})") << OptionalId(-7);
        QTest::newRow("trackId largest") << QByteArray(R"({"results":[{"trackId":9223372036854775807}]})")
                                         << OptionalId(std::numeric_limits<qint64>::max());
        QTest::newRow("trackId beyond 64 bits")
            << QByteArray(R"({"results":[{"trackId":9223372036854775808}]})") << OptionalId();
        QTest::newRow("trackId a huge decimal")
            << QByteArray(R"({"results":[{"trackId":1e19}]})") << OptionalId();
        QTest::newRow("trackId null") << QByteArray(R"({"results":[{"trackId":null}]})") << OptionalId();
        QTest::newRow("trackId true") << QByteArray(R"({"results":[{"trackId":true}]})") << OptionalId();
        QTest::newRow("a later result not an object")
            << QByteArray(R"({"results":[{"trackId":1},"more"]})") << OptionalId();
        QTest::newRow("results an object") << QByteArray(R"({"results":{"trackId":1}})") << OptionalId();
        QTest::newRow("results missing") << QByteArray(R"({"resultCount":1,"trackId":1})") << OptionalId();
        QTest::newRow("top-level array") << QByteArray(R"([{"results":[{"trackId":1}]}])") << OptionalId();
        QTest::newRow("HTML error page")
            << QByteArray("<!DOCTYPE html><html><body><h1>500 Internal Server Error</h1></body></html>")
            << OptionalId();
        QTest::newRow("no bytes") << QByteArray() << OptionalId();
        QTest::newRow("truncated") << QByteArray(R"({"results":[{"trackId":1})") << OptionalId();
    }
    void lookupAnswers() {
        QFETCH(QByteArray, json);
        QFETCH(OptionalId, expected);
        QCOMPARE(parseLookupResponse(json), expected);
    }

    // --- addresses --------------------------------------------------------------------------------

    void lookupAddress_data() {
        QTest::addColumn<QString>("bundleId");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain") << QStringLiteral("com.tinyspeck.slackmacgap")
                               << QByteArray("https://lookup.test/lookup?bundleId=com.tinyspeck.slackmacgap"
                                             "&entity=macSoftware");
        QTest::newRow("ampersand cannot add query items")
            << QStringLiteral("com.x&entity=iPadSoftware")
            << QByteArray(
                   "https://lookup.test/lookup?bundleId=com.x%26entity%3DiPadSoftware&entity=macSoftware");
        QTest::newRow("hash cannot cut the query")
            << QStringLiteral("com.x#frag")
            << QByteArray("https://lookup.test/lookup?bundleId=com.x%23frag&entity=macSoftware");
        QTest::newRow("space") << QStringLiteral("com.x y")
                               << QByteArray(
                                      "https://lookup.test/lookup?bundleId=com.x%20y&entity=macSoftware");
        QTest::newRow("plus stays a plus")
            << QStringLiteral("com.x+y")
            << QByteArray("https://lookup.test/lookup?bundleId=com.x%2By&entity=macSoftware");
        QTest::newRow("percent stays a percent")
            << QStringLiteral("com.x%20y")
            << QByteArray("https://lookup.test/lookup?bundleId=com.x%2520y&entity=macSoftware");
        QTest::newRow("non-ASCII")
            << QStringLiteral("com.caf\u00e9")
            << QByteArray("https://lookup.test/lookup?bundleId=com.caf%C3%A9&entity=macSoftware");
        QTest::newRow("line feed") << QStringLiteral("com.x\nHost: evil")
                                   << QByteArray("https://lookup.test/lookup?bundleId=com.x%0AHost%3A%20evil"
                                                 "&entity=macSoftware");
        QTest::newRow("empty") << QString()
                               << QByteArray("https://lookup.test/lookup?bundleId=&entity=macSoftware");
        QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << QByteArray();
    }
    void lookupAddress() {
        QFETCH(QString, bundleId);
        QFETCH(QByteArray, expected);
        const QUrl address = inventory::lookupAddress(QUrl(QStringLiteral("https://lookup.test")), bundleId);
        if (expected.isEmpty()) {
            QVERIFY(!address.isValid());
            return;
        }
        QVERIFY(address.isValid());
        QCOMPARE(address.toEncoded(), expected);
        // The service reads back exactly two items: the identifier as it is, and the entity.
        const QUrlQuery query(address);
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        QCOMPARE(query.queryItemValue(QStringLiteral("bundleId"), QUrl::FullyDecoded), bundleId);
        QCOMPARE(query.queryItemValue(QStringLiteral("entity"), QUrl::FullyDecoded),
                 QStringLiteral("macSoftware"));
    }

    void addressNeedsAUsableHost_data() {
        QTest::addColumn<QUrl>("host");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("port kept") << QUrl(QStringLiteral("http://127.0.0.1:8080"))
                                   << QByteArray("http://127.0.0.1:8080/api/cask.json");
        QTest::newRow("IPv6") << QUrl(QStringLiteral("http://[::1]:8080"))
                              << QByteArray("http://[::1]:8080/api/cask.json");
        QTest::newRow("a path of the host is ignored")
            << QUrl(QStringLiteral("https://h.test/x/")) << QByteArray("https://h.test/api/cask.json");
        QTest::newRow("none") << QUrl() << QByteArray();
        QTest::newRow("relative") << QUrl(QStringLiteral("h.test")) << QByteArray();
        QTest::newRow("no host") << QUrl(QStringLiteral("file:///tmp")) << QByteArray();
    }
    void addressNeedsAUsableHost() {
        QFETCH(QUrl, host);
        QFETCH(QByteArray, expected);
        const QUrl address = inventory::endpointAddress(host, QStringLiteral("/api/cask.json"));
        QCOMPARE(address.isValid(), !expected.isEmpty());
        if (address.isValid())
            QCOMPARE(address.toEncoded(), expected);
    }

    void endpointHostText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("http with port")
            << QStringLiteral("http://127.0.0.1:8080") << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("https") << QStringLiteral("https://lookup.test")
                               << QStringLiteral("https://lookup.test");
        QTest::newRow("a lone slash")
            << QStringLiteral("http://127.0.0.1:8080/") << QStringLiteral("http://127.0.0.1:8080");
        QTest::newRow("IPv6") << QStringLiteral("http://[::1]:9") << QStringLiteral("http://[::1]:9");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("no scheme") << QStringLiteral("127.0.0.1:8080") << QString();
        QTest::newRow("other scheme") << QStringLiteral("ftp://h.test") << QString();
        QTest::newRow("file") << QStringLiteral("file:///tmp") << QString();
        QTest::newRow("no host") << QStringLiteral("http://") << QString();
        QTest::newRow("a path") << QStringLiteral("http://h.test/api") << QString();
        QTest::newRow("a query") << QStringLiteral("http://h.test?x=1") << QString();
        QTest::newRow("a fragment") << QStringLiteral("http://h.test#x") << QString();
        QTest::newRow("a user") << QStringLiteral("http://me:secret@h.test") << QString();
        QTest::newRow("port out of range") << QStringLiteral("http://h.test:99999") << QString();
        QTest::newRow("port not a number") << QStringLiteral("http://h.test:x") << QString();
        QTest::newRow("a space") << QStringLiteral("http://h .test") << QString();
    }
    void endpointHostText() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto host = inventory::parseEndpointHost(text);
        QCOMPARE(host.ok(), !expected.isEmpty());
        if (host)
            QCOMPARE(host->toString(), expected);
        else
            QVERIFY2(host.message().contains(u"is not a service address"), qPrintable(host.message()));
    }

    void defaultsArePublicHttpsHosts() {
        const inventory::Endpoints endpoints = inventory::Endpoints::defaults();
        for (const QUrl &host : {endpoints.caskCatalogue, endpoints.appStoreLookup, endpoints.webSearch,
                                 endpoints.homebrewInstallScript}) {
            QCOMPARE(inventory::parseEndpointHost(host.toString()), platform::Result<QUrl>(host));
            QCOMPARE(host.scheme(), QStringLiteral("https"));
        }
        // A minute without data ends every request; a whole exchange may take a minute (the catalogue:
        // five), and answers are read up to 64 MiB (catalogue), 1 MiB (lookup), 32 MiB (Worker).
        using std::chrono::minutes, std::chrono::seconds;
        QCOMPARE(endpoints.catalogueLimits, (platform::TransferLimits{seconds(60), minutes(5), 64 << 20}));
        QCOMPARE(endpoints.lookupLimits, (platform::TransferLimits{seconds(60), seconds(60), 1 << 20}));
        QCOMPARE(endpoints.workerLimits, (platform::TransferLimits{seconds(60), seconds(60), 32 << 20}));
        QCOMPARE(endpoints.lookupRetryDelay, seconds(5));
    }
};

QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
