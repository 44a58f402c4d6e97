// Reading a Mac's Homebrew from its records (300 kegs over both prefixes, 150 casks, 20 taps), against
// merely reading the same receipt and config files, measured side by side in one run. Prints both
// medians and their ratio; exits with status 1 when the ratio is above the goal.
//   bench_homebrew [REPETITIONS]

#include "benchsupport.h"
#include "inventory/homebrewrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using bench::fail;
using bench::interleaved;
using bench::median;
using bench::writeFile;

constexpr int kegCount = 300;
constexpr int caskCount = 150;
constexpr int tapCount = 20;
constexpr double goal = 2.0;

// A receipt about the size and shape Homebrew writes: options, dependencies, build facts, source.
QByteArray kegReceipt(int i, const QString &tap) {
    QByteArray dependencies;
    for (int d = 0; d < i % 6; ++d) {
        dependencies +=
            (d ? "," : "") + QStringLiteral(R"({"full_name":"dep%1","version":"1.%2","revision":0,)"
                                            R"("pkg_version":"1.%2","declared_directly":true})")
                                 .arg(d)
                                 .arg(i)
                                 .toUtf8();
    }
    return QStringLiteral(
               R"({"homebrew_version":"4.4.9","used_options":[],"unused_options":[],)"
               R"("built_as_bottle":true,"poured_from_bottle":true,"loaded_from_api":true,)"
               R"("installed_as_dependency":%1,"installed_on_request":%2,"changed_files":[],)"
               R"("time":1733600000,"source_modified_time":1733000000,"compiler":"clang",)"
               R"("aliases":[],"runtime_dependencies":[%3],"arch":"arm64",)"
               R"("built_on":{"os":"Macintosh","os_version":"macOS 15","cpu_family":"arm_firestorm_icestorm",)"
               R"("xcode":"16.1","clt":"16.1.0.0.1.1729049160","preferred_perl":"5.34"},)"
               R"("source":{"spec":"stable","versions":{"stable":"1.%4","head":null,"version_scheme":0,)"
               R"("compatibility_version":null},"path":"/opt/homebrew/Library/Taps/x/formula%4.rb",)"
               R"("tap_git_head":"8f1c3a9b2e7d4c6f0a1b2c3d4e5f60718293a4b5","tap":"%5"}})")
        .arg(QLatin1StringView(i % 4 == 0 ? "true" : "false"),
             QLatin1StringView(i % 4 == 0 ? "false" : "true"), QString::fromUtf8(dependencies))
        .arg(i)
        .arg(tap)
        .toUtf8();
}

QByteArray caskReceipt(int i, const QString &tap) {
    return QStringLiteral(
               R"({"homebrew_version":"4.4.9","loaded_from_api":true,"uninstall_flight_blocks":false,)"
               R"("installed_as_dependency":false,"installed_on_request":true,"time":1733600000,)"
               R"("runtime_dependencies":{},"source":{"path":"/opt/homebrew/Library/Taps/x/cask%1.rb",)"
               R"("tap":"%2","tap_git_head":null,"version":"2.%1"},"arch":"arm64",)"
               R"("uninstall_artifacts":[{"app":["Cask %1.app"]}],"built_on":{"os":"Macintosh",)"
               R"("os_version":"macOS 15","cpu_family":"arm_firestorm_icestorm"}})")
        .arg(i)
        .arg(tap)
        .toUtf8();
}

QByteArray gitConfig(int i) {
    const QByteArray url = i % 5 == 0 ? "https://jo:token@git.example.com/acme/tools" + QByteArray::number(i)
                                      : "https://github.com/user" + QByteArray::number(i) + "/homebrew-tap";
    return "[core]\n\trepositoryformatversion = 0\n\tfilemode = true\n\tbare = false\n\tlogallrefupdates = "
           "true\n"
           "\tignorecase = true\n\tprecomposeunicode = true\n[remote \"origin\"]\n\turl = " +
           url +
           "\n\tfetch = +refs/heads/*:refs/remotes/origin/*\n[branch \"main\"]\n\tremote = origin\n"
           "\tmerge = refs/heads/main\n[homebrew]\n\tprivate = false\n";
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    QTemporaryDir macDir;
    if (!macDir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString root = macDir.path();
    QStringList files;
    const auto prefixOf = [](int i) {
        return QString::fromLatin1(i % 5 == 0 ? "/usr/local" : "/opt/homebrew");
    };
    const auto tapOf = [](int i) {
        return i % 10 == 0 ? QStringLiteral("user%1/tap").arg(i % tapCount) : QStringLiteral("homebrew/core");
    };
    for (int i = 0; i < kegCount; ++i) {
        const QString keg = root + prefixOf(i) + QStringLiteral("/Cellar/formula%1/1.%1").arg(i);
        writeFile(keg + QStringLiteral("/INSTALL_RECEIPT.json"), kegReceipt(i, tapOf(i)));
        // A keg holds the installed files too; the reader never looks at them.
        writeFile(keg + QStringLiteral("/bin/formula%1").arg(i), "binary");
        // Homebrew links every installed keg at opt/<name>, relative to the prefix.
        const QString opt = root + prefixOf(i) + QStringLiteral("/opt/formula%1").arg(i);
        QDir().mkpath(root + prefixOf(i) + QStringLiteral("/opt"));
        if (!QFile::link(QStringLiteral("../Cellar/formula%1/1.%1").arg(i), opt))
            fail(QStringLiteral("cannot link ") + opt);
        files.append(keg + QStringLiteral("/INSTALL_RECEIPT.json"));
    }
    for (int i = 0; i < caskCount; ++i) {
        const QString cask = root + prefixOf(i) + QStringLiteral("/Caskroom/cask%1").arg(i);
        const QString tap =
            i % 10 == 0 ? QStringLiteral("user%1/tap").arg(i % tapCount) : QStringLiteral("homebrew/cask");
        writeFile(cask + QStringLiteral("/.metadata/INSTALL_RECEIPT.json"), caskReceipt(i, tap));
        writeFile(cask + QStringLiteral("/.metadata/2.%1/20241201120000.000/Casks/cask%1.json").arg(i), "{}");
        files.append(cask + QStringLiteral("/.metadata/INSTALL_RECEIPT.json"));
    }
    for (int i = 0; i < tapCount; ++i) {
        const QString repository =
            i % 5 == 0 ? QStringLiteral("/usr/local/Homebrew") : QStringLiteral("/opt/homebrew");
        const QString config =
            root + repository + QStringLiteral("/Library/Taps/user%1/homebrew-tap/.git/config").arg(i);
        writeFile(config, gitConfig(i));
        files.append(config);
    }

    const platform::FileManager fm(root, QStringLiteral("/Users/me"));
    qint64 sink = 0;
    const auto readFiles = [&] {
        for (const QString &path : std::as_const(files)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                fail(QStringLiteral("cannot read ") + path);
            sink += file.readAll().size();
        }
    };
    const auto readRecords = [&] {
        const inventory::homebrew::HomebrewRecords records = inventory::homebrew::readHomebrewRecords(fm);
        if (records.formulae.size() != kegCount * 3 / 4 || records.casks.size() != caskCount ||
            records.taps.size() != tapCount || records.tapRemotes.size() != tapCount / 5)
            fail(QStringLiteral("read %1 formulae, %2 casks, %3 taps, %4 remotes")
                     .arg(records.formulae.size())
                     .arg(records.casks.size())
                     .arg(records.taps.size())
                     .arg(records.tapRemotes.size()));
        sink += records.formulae.size();
    };
    const auto [readTimes, recordTimes] = interleaved(repetitions, readFiles, readRecords);

    const double readMedian = median(readTimes);
    const double recordMedian = median(recordTimes);
    const double ratio = recordMedian / readMedian;
    std::printf("bench_homebrew: %d kegs, %d casks, %d taps over two prefixes, %d repetitions, interleaved\n",
                kegCount, caskCount, tapCount, repetitions);
    std::printf("  read the receipt and config files: %8.2f ms (median)\n", readMedian);
    std::printf("  read Homebrew's records:           %8.2f ms (median)\n", recordMedian);
    std::printf("  ratio:                             %8.2fx (goal: at most %.0fx)\n", ratio, goal);
    if (sink == 0)
        return 2;
    return ratio <= goal ? 0 : 1;
}
