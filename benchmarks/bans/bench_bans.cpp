// The ban list at its largest.
//
//   bench_bans
//
// The poll: the auto-kick's pass over 64 players (KickCommands::autoKicks through a BanMatcher,
// what the run does after every answered poll) against 10,000 bans (single IPv4 addresses, IPv4
// ranges of /16 to /28 and IPv6 ranges) beside the same pass against 10 bans; two players are
// banned in both. The document: 10,000 entries, each with a reason, saved (written atomically) and
// loaded (read, applied to a configuration), beside a document of the plain list that versions
// before the entries wrote: the same keys with 10,000 addresses in "banList" and no "banEntries",
// saved the way they saved it (one dictionary of strings, one array) and loaded by the present
// reader, which takes such a document as it is.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "admin/KickCommands.h"
#include "bans/BanMatcher.h"
#include "settings/AtomicFileWrite.h"
#include "settings/ConfigDocument.h"
#include "settings/PropertyListGuard.h"
#include "settings/SettingsDefaults.h"

namespace {

const QDateTime made = QDateTime::currentDateTimeUtc();

BanEntries bansOf(int count) {
    BanEntries bans;
    // The two banned players first, so both lists hold them.
    bans.add(QStringLiteral("10.20.0.0/16"), QStringLiteral("range"), made, QStringLiteral("Vellamy"));
    bans.add(QStringLiteral("2001:db8:7::/48"), QStringLiteral("range"), made, QStringLiteral("Vellamy"));
    for (int i = 0; bans.size() < count; ++i) {
        QString address;
        switch (i % 10) {
        case 0:
            address = QStringLiteral("172.%1.%2.0/%3").arg(16 + i % 16).arg((i / 16) % 256).arg(24 + i % 5);
            break;
        case 1:
            address = QStringLiteral("2001:db8:%1:%2::/64").arg(i % 65536, 0, 16).arg(i / 7, 0, 16);
            break;
        case 2:
            address = QStringLiteral("100.%1.0.0/16").arg(64 + i % 64);
            break;
        default:
            address = QStringLiteral("%1.%2.%3.%4")
                          .arg(11 + i % 150)
                          .arg((i / 7) % 256)
                          .arg((i / 3) % 256)
                          .arg(1 + i % 254);
        }
        bans.add(address, QStringLiteral("ban number %1, for cheating on the server").arg(i), made.addSecs(i),
                 QStringLiteral("Vellamy"), i % 3 == 0 ? std::optional(made.addDays(30)) : std::nullopt);
    }
    return bans;
}

QList<PlayerRecord> pollOf64() {
    QList<PlayerRecord> records;
    for (int i = 0; i < 64; ++i) {
        QString address = QStringLiteral("198.51.%1.%2:12203").arg(i / 200).arg(1 + i % 200);
        if (i == 10)
            address = QStringLiteral("10.20.3.4:12203");
        if (i == 40)
            address = QStringLiteral("[2001:db8:7::99]:12203");
        if (i % 5 == 1)
            address = QStringLiteral("[2001:db8:ffff::%1]:12203").arg(i, 0, 16);
        records.append({QString::number(i).rightJustified(3), QStringLiteral("  50"), QStringLiteral("   10"),
                        QStringLiteral("Player%1").arg(i), address});
    }
    return records;
}

double medianOf(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median microseconds of f over rounds rounds, after a warm-up.
double timeOf(const std::function<void()>& f, int rounds) {
    for (int i = 0; i < 3; ++i)
        f();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        timer.start();
        f();
        times.push_back(double(timer.nsecsElapsed()) / 1000.0);
    }
    return medianOf(times);
}

// The document as versions before the entries saved it: every key a string, the ban list an
// array of strings.
QByteArray plainDocumentBytes(const ServerSettings& settings, const QStringList& addresses) {
    ServerSettings withoutBans = settings;
    withoutBans.banEntries = BanEntries();
    PropertyListTree root = parsePropertyList(configDocumentBytes(withoutBans, QStringLiteral("1.5")));
    plist_dict_remove_item(root.get(), "banEntries");
    plist_t array = plist_new_array();
    for (const QString& address : addresses)
        plist_array_append_item(array, plist_new_string(address.toUtf8().constData()));
    plist_dict_set_item(root.get(), "banList", array);
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    QByteArray bytes(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    volatile qsizetype sink = 0;

    const QList<PlayerRecord> poll = pollOf64();
    const BanEntries large = bansOf(10000);
    const BanEntries small = bansOf(10);
    QElapsedTimer buildTimer;
    buildTimer.start();
    const BanMatcher largeMatcher(large);
    const double buildMs = double(buildTimer.nsecsElapsed()) / 1e6;
    const BanMatcher smallMatcher(small);
    const double largePoll =
        timeOf([&] { sink = sink + KickCommands::autoKicks(largeMatcher, poll, true).size(); }, 20001);
    const double smallPoll =
        timeOf([&] { sink = sink + KickCommands::autoKicks(smallMatcher, poll, true).size(); }, 20001);
    std::printf(
        "poll of 64 players: %.1f us against 10,000 bans, %.1f us against 10 (%.2fx); %lld kicks each; "
        "the matcher of 10,000 bans is built in %.1f ms\n",
        largePoll, smallPoll, largePoll / smallPoll,
        static_cast<long long>(KickCommands::autoKicks(largeMatcher, poll).size()), buildMs);

    QTemporaryDir dir;
    ServerSettings settings = newConfiguration(QStringLiteral("benchmark"));
    settings.banEntries = large;
    QStringList addresses;
    for (int i = 0; i < 10000; ++i)
        addresses.append(QStringLiteral("%1.%2.%3.%4")
                             .arg(11 + i % 150)
                             .arg((i / 7) % 256)
                             .arg((i / 3) % 256)
                             .arg(1 + i % 254));
    const QString entriesPath = dir.filePath(QStringLiteral("entries.mrvsrv"));
    const QString plainPath = dir.filePath(QStringLiteral("plain.mrvsrv"));
    constexpr int rounds = 31;
    const double entriesSave =
        timeOf([&] { (void)writeConfigDocument(entriesPath, settings, QStringLiteral("1.5")); }, rounds);
    const double plainSave = timeOf(
        [&] { (void)writeFileAtomically(plainPath, plainDocumentBytes(settings, addresses), 0600); }, rounds);
    const auto load = [&](const QString& path) {
        ServerSettings read = newConfiguration(QStringLiteral("other"));
        applyDocument(*readConfigDocumentFile(path), read, 6);
        sink = sink + read.banEntries.size();
    };
    const double entriesLoad = timeOf([&] { load(entriesPath); }, rounds);
    const double plainLoad = timeOf([&] { load(plainPath); }, rounds);
    std::printf("document save: %.1f ms for 10,000 entries (%lld bytes), %.1f ms for 10,000 plain addresses "
                "(%lld bytes) (%.2fx)\n",
                entriesSave / 1000, static_cast<long long>(QFile(entriesPath).size()), plainSave / 1000,
                static_cast<long long>(QFile(plainPath).size()), entriesSave / plainSave);
    std::printf("document load: %.1f ms for 10,000 entries, %.1f ms for 10,000 plain addresses (%.2fx)\n",
                entriesLoad / 1000, plainLoad / 1000, entriesLoad / plainLoad);
    return sink < 0 ? 1 : 0;
}
