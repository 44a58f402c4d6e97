#pragma once

#include "fakemac.h"
#include "model/manifest.h"
#include "testfiles.h"

#include <QFile>
#include <QTest>

// One fake Mac holding every kind of bundle and tool output the scanner must tell apart, and what the
// scan rules give for it, worked out by hand. Shared by the scanner's own tests and those of the
// command-line tool, so both hold the program to the same answer.
namespace sampleMac {

using model::AppRecord;
using model::AppSource;
using Format = FakeMac::PlistFormat;

// The same name composed (as typed) and decomposed (as some file systems store it).
inline const QString cafeComposed = QStringLiteral("Caf\u00e9");
inline const QString cafeDecomposed = QStringLiteral("Cafe\u0301");
inline const QString unicodeName = QStringLiteral("\u00dcn\u00efc\u00f8d\u00e9");

inline AppRecord app(const QString &name, const QString &path, AppSource source,
                     std::optional<QString> bundleId = {}, std::optional<QString> version = {},
                     bool isMenuBarApp = false, std::optional<QString> downloadURL = {}) {
    AppRecord record;
    record.name = name;
    record.path = path;
    record.source = source;
    record.bundleId = std::move(bundleId);
    record.version = std::move(version);
    record.isMenuBarApp = isMenuBarApp;
    record.downloadURL = std::move(downloadURL);
    return record;
}

inline QVariantMap info(std::initializer_list<std::pair<QString, QVariant>> entries) {
    QVariantMap map;
    for (const auto &[key, value] : entries)
        map.insert(key, value);
    return map;
}

inline void addBundles(FakeMac &mac) {
    const QString apps = QStringLiteral("/Applications");
    const QString utilities = QStringLiteral("/Applications/Utilities");
    const QString home = FakeMac::home() + QStringLiteral("/Applications");
    const QString system = QStringLiteral("/System/Applications");

    mac.addBundle(apps, QStringLiteral("Zebra.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.zebra")},
                        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("3.0")},
                        {QStringLiteral("CFBundleVersion"), QStringLiteral("300")},
                        {QStringLiteral("SUFeedURL"), QStringLiteral("https://example.com/zebra.xml")}}),
                  Format::xml);
    mac.addBundle(apps, QStringLiteral("zoom.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("us.zoom.xos")},
                        {QStringLiteral("CFBundleVersion"), QStringLiteral("5.17.1")},
                        {QStringLiteral("LSUIElement"), 0}}),
                  Format::binary);
    mac.addBundle(apps, QStringLiteral("Safari.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.Safari")},
                        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("17.1")}}),
                  Format::binary);
    mac.addBundle(apps, QStringLiteral("Tool.APP"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.upper")}}));
    mac.addBundle(apps, QStringLiteral("Tool.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.tool")},
                        {QStringLiteral("LSUIElement"), true}}),
                  Format::binary);
    mac.addBareBundle(apps, QStringLiteral(".app"));
    mac.addBareBundle(apps, QStringLiteral("NoPlist.app"));
    mac.addBundle(apps, QStringLiteral("Quote \"It\".app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.quote")},
                        {QStringLiteral("LSUIElement"), QStringLiteral("1")}}));
    mac.addBundle(apps, unicodeName + QStringLiteral(".app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("org.example.unicode")},
                        {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0 \u03b2")}}),
                  Format::binary);
    mac.addReceipt(
        mac.addBundle(apps, QStringLiteral("Store.app"),
                      info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.store")},
                            {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("2.4")}})));
    mac.addReceipt(mac.addBundle(
        apps, QStringLiteral("Keynote.app"),
        info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.iWork.Keynote")}})));
    mac.writeInfoPlistBytes(mac.addBareBundle(apps, QStringLiteral("Broken.app")),
                            QByteArrayLiteral("this is not a property list"));
    mac.writeInfoPlistBytes(
        mac.addBareBundle(apps, QStringLiteral("ArrayRoot.app")),
        QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><dict>"
                          "<key>CFBundleIdentifier</key><string>com.example.array</string>"
                          "</dict></array></plist>\n"));
    mac.addBundle(apps, cafeComposed + QStringLiteral(".app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.cafe")}}));
    // Only the top level of each folder counts.
    mac.addBundle(apps + QStringLiteral("/Games"), QStringLiteral("Chess.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.chess")}}));
    mac.writeFile(apps + QStringLiteral("/ReadMe.txt"), QByteArrayLiteral("not a bundle"));
    mac.writeFile(apps + QStringLiteral("/Archive.app.zip"), QByteArrayLiteral("not a bundle"));

    mac.addBundle(utilities, QStringLiteral("Terminal.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.Terminal")}}));
    mac.addBundle(utilities, QStringLiteral("zebra.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.zebra.lite")}}),
                  Format::binary);
    mac.addBundle(utilities, QStringLiteral("Cafez.app"), {});

    mac.addBareBundle(home, QStringLiteral("ZEBRA.app"));
    mac.addReceipt(mac.addBundle(
        home, cafeDecomposed + QStringLiteral(".app"),
        info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.cafe.nfd")}})));

    mac.addBareBundle(system, QStringLiteral("Calculator.app"));
    mac.addReceipt(
        mac.addBundle(system, QStringLiteral("Maps.app"),
                      info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.maps")}})));
    mac.addBundle(system + QStringLiteral("/Utilities"), QStringLiteral("Disk Utility.app"),
                  info({{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.apple.DiskUtility")}}));
}

// What scanApps gives for addBundles(): sorted by lower-cased name; equal names (also canonically
// equivalent ones) in folder order.
inline QList<AppRecord> expectedApps() {
    const QString home = FakeMac::home() + QStringLiteral("/Applications/");
    return {
        app(QString(), QStringLiteral("/Applications/.app"), AppSource::manual),
        app(QStringLiteral("ArrayRoot"), QStringLiteral("/Applications/ArrayRoot.app"), AppSource::manual),
        app(QStringLiteral("Broken"), QStringLiteral("/Applications/Broken.app"), AppSource::manual),
        app(QStringLiteral("Cafez"), QStringLiteral("/Applications/Utilities/Cafez.app"), AppSource::manual),
        app(cafeComposed, QStringLiteral("/Applications/") + cafeComposed + QStringLiteral(".app"),
            AppSource::manual, QStringLiteral("com.example.cafe")),
        app(cafeDecomposed, home + cafeDecomposed + QStringLiteral(".app"), AppSource::appStore,
            QStringLiteral("com.example.cafe.nfd")),
        app(QStringLiteral("Calculator"), QStringLiteral("/System/Applications/Calculator.app"),
            AppSource::apple),
        app(QStringLiteral("Keynote"), QStringLiteral("/Applications/Keynote.app"), AppSource::appStore,
            QStringLiteral("com.apple.iWork.Keynote")),
        app(QStringLiteral("Maps"), QStringLiteral("/System/Applications/Maps.app"), AppSource::apple,
            QStringLiteral("com.example.maps")),
        app(QStringLiteral("NoPlist"), QStringLiteral("/Applications/NoPlist.app"), AppSource::manual),
        app(QStringLiteral("Quote \"It\""), QStringLiteral("/Applications/Quote \"It\".app"),
            AppSource::manual, QStringLiteral("com.example.quote"), std::nullopt, true),
        app(QStringLiteral("Safari"), QStringLiteral("/Applications/Safari.app"), AppSource::apple,
            QStringLiteral("com.apple.Safari"), QStringLiteral("17.1")),
        app(QStringLiteral("Store"), QStringLiteral("/Applications/Store.app"), AppSource::appStore,
            QStringLiteral("com.example.store"), QStringLiteral("2.4")),
        app(QStringLiteral("Terminal"), QStringLiteral("/Applications/Utilities/Terminal.app"),
            AppSource::apple, QStringLiteral("com.apple.Terminal")),
        app(QStringLiteral("Tool"), QStringLiteral("/Applications/Tool.app"), AppSource::manual,
            QStringLiteral("com.example.tool"), std::nullopt, true),
        app(QStringLiteral("Zebra"), QStringLiteral("/Applications/Zebra.app"), AppSource::manual,
            QStringLiteral("com.example.zebra"), QStringLiteral("3.0"), false,
            QStringLiteral("https://example.com/zebra.xml")),
        app(QStringLiteral("zebra"), QStringLiteral("/Applications/Utilities/zebra.app"), AppSource::manual,
            QStringLiteral("com.example.zebra.lite")),
        app(QStringLiteral("ZEBRA"), home + QStringLiteral("ZEBRA.app"), AppSource::manual),
        app(QStringLiteral("zoom"), QStringLiteral("/Applications/zoom.app"), AppSource::manual,
            QStringLiteral("us.zoom.xos"), QStringLiteral("5.17.1")),
        app(unicodeName, QStringLiteral("/Applications/") + unicodeName + QStringLiteral(".app"),
            AppSource::manual, QStringLiteral("org.example.unicode"), QStringLiteral("1.0 \u03b2")),
    };
}

inline QByteArray backgroundDump() {
    return testData("dumpbtm-sample.txt");
}

// A kegs's receipt as Homebrew writes it (only the members the scan reads, among others).
inline QByteArray kegReceipt(bool onRequest, const char *tap) {
    return QByteArray(R"({"homebrew_version":"4.4.9","used_options":[],"installed_as_dependency":)") +
           (onRequest ? "false" : "true") + R"(,"installed_on_request":)" + (onRequest ? "true" : "false") +
           R"(,"source":{"spec":"stable","tap":")" + tap + R"("}})";
}

// Homebrew in both prefixes, as Migration Assistant leaves it on Apple silicon: kegs (one installed as
// a dependency, one in both prefixes, one from a third-party tap), casks with and without receipts, a
// tap cloned from its own address with a token in it, and a tap Homebrew has since retired.
inline void addHomebrew(FakeMac &mac) {
    const QString opt = QStringLiteral("/opt/homebrew");
    const QString local = QStringLiteral("/usr/local");
    const auto keg = [&mac](const QString &prefix, const char *nameAndVersion, bool onRequest,
                            const char *tap) {
        mac.writeFile(prefix + QStringLiteral("/Cellar/") + QLatin1StringView(nameAndVersion) +
                          QStringLiteral("/INSTALL_RECEIPT.json"),
                      kegReceipt(onRequest, tap));
    };
    keg(opt, "git/2.47.1", true, "homebrew/core");
    keg(opt, "wget/1.25.0", true, "homebrew/core");
    keg(opt, "pcre2/10.44", false, "homebrew/core");
    // An older keg left behind by an upgrade; opt/pcre2 links the installed one, pulled in as a
    // dependency, and that one decides.
    keg(opt, "pcre2/10.43", true, "homebrew/core");
    mac.makeFolder(opt + QStringLiteral("/opt"));
    QFile::link(QStringLiteral("../Cellar/pcre2/10.44"), mac.local(opt + QStringLiteral("/opt/pcre2")));
    keg(opt, "terraform/1.5.7", true, "hashicorp/tap");
    keg(local, "git/2.39.0", true, "homebrew/core");
    keg(local, "htop/3.3.0", true, "homebrew/core");

    mac.writeFile(opt + QStringLiteral("/Caskroom/ngrok/.metadata/INSTALL_RECEIPT.json"),
                  R"({"installed_on_request":true,"source":{"path":"","tap":"homebrew/cask"}})");
    // From before receipts: the saved cask file from the API names the tap.
    mac.writeFile(
        opt + QStringLiteral("/Caskroom/font-jetbrains-mono/.metadata/2.304/20240101120000.000/"
                             "Casks/font-jetbrains-mono.json"),
        R"({"token":"font-jetbrains-mono","full_token":"font-jetbrains-mono","tap":"homebrew/cask"})");
    mac.writeFile(opt + QStringLiteral("/Caskroom/.DS_Store"), QByteArray("\0\0\0\1Bud1", 8));
    mac.writeFile(local + QStringLiteral("/Caskroom/gizmo/.metadata/INSTALL_RECEIPT.json"),
                  R"({"source":{"tap":"acme/tools"}})");

    mac.writeFile(
        opt + QStringLiteral("/Library/Taps/hashicorp/homebrew-tap/.git/config"),
        "[core]\n\tbare = false\n[remote \"origin\"]\n\turl = https://github.com/hashicorp/homebrew-tap\n");
    mac.writeFile(opt + QStringLiteral("/Library/Taps/homebrew/homebrew-cask-fonts/.git/config"),
                  "[remote \"origin\"]\n\turl = https://github.com/Homebrew/homebrew-cask-fonts.git\n");
    mac.writeFile(
        local + QStringLiteral("/Homebrew/Library/Taps/acme/homebrew-tools/.git/config"),
        "[remote \"origin\"]\n\turl = https://jo:ghp_s3cret@git.example.com/acme/homebrew-tools.git\n");
}

// brew at both locations, which a scan must never run: each leaves a mark when it is. osascript and
// sfltool print noise on standard error, flood it with a megabyte, and keep lines with trailing spaces.
inline void addTools(FakeMac &mac) {
    addHomebrew(mac);
    for (const QString &brew :
         {QStringLiteral("/opt/homebrew/bin/brew"), QStringLiteral("/usr/local/bin/brew")})
        mac.addTool(brew, "touch \"$0.ran\"\nprintf 'git\\n'\n");
    mac.addTool(QStringLiteral("/usr/bin/osascript"),
                "if [ \"$#\" = 4 ] && [ \"$3\" = -e ] && [ \"$4\" = 'tell application \"System Events\" to "
                "get the name of every login item' ]; then\n"
                "  printf '{\"Alpha\", \"Beta\", \"Gamma\"}\\n'\n"
                "else\n"
                "  echo \"unexpected: $*\"\n"
                "fi\n");
    mac.addTool(QStringLiteral("/usr/bin/sfltool"), "head -c 1048576 /dev/zero | tr '\\0' e >&2\n"
                                                    "[ \"$*\" = dumpbtm ] || echo \"Name: unexpected $*\"\n"
                                                    "cat <<'END_OF_DUMP'\n" +
                                                        backgroundDump() + "\nEND_OF_DUMP\n");
}

inline QStringList expectedLoginItems() {
    return {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
}

inline QList<model::BackgroundItem> expectedBackgroundItems() {
    return {{QStringLiteral("com.docker.vmnetd"), QStringLiteral("Docker"),
             QStringLiteral("legacy daemon (0x10010)")}};
}

inline QStringList expectedFormulae() {
    return {QStringLiteral("git"), QStringLiteral("hashicorp/tap/terraform"), QStringLiteral("htop"),
            QStringLiteral("wget")};
}

inline QStringList expectedTaps() {
    return {QStringLiteral("acme/tools"), QStringLiteral("hashicorp/tap"),
            QStringLiteral("homebrew/cask-fonts")};
}

inline QStringList expectedCasks() {
    return {QStringLiteral("acme/tools/gizmo"), QStringLiteral("font-jetbrains-mono"),
            QStringLiteral("ngrok")};
}

inline QMap<QString, QString> expectedTapRemotes() {
    return {
        {QStringLiteral("acme/tools"), QStringLiteral("https://git.example.com/acme/homebrew-tools.git")}};
}

// A scan ran one of the brew stand-ins.
inline bool brewRan(const FakeMac &mac) {
    return QFile::exists(mac.local(QStringLiteral("/opt/homebrew/bin/brew.ran"))) ||
           QFile::exists(mac.local(QStringLiteral("/usr/local/bin/brew.ran")));
}

} // namespace sampleMac
