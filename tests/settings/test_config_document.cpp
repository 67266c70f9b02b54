/*
 * Checks that server settings survive the trip into a property list document and back, and that
 * unfit documents and failing writes are refused without harm to what was there. The helpers build
 * input as XML text or as binary lists put together byte by byte; the tests pass it to
 * readConfigDocument, lay the result over a ServerSettings with applyDocument and compare fields.
 * Slots ending in _data supply the rows for the slot of the same name. Write tests work on real
 * files in temporary folders of their own, so the slots do not depend on each other's order. The
 * umask, the file size limit and a signal handler belong to the whole process and are put back
 * after the write under test.
 */
#include <QTest>

#include "settings/ConfigDocument.h"
#include "settings/FormRules.h"
#include "settings/PropertyListGuard.h"
#include "settings/SettingsDefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <plist/plist.h>

#include <QScopeGuard>

#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Check = std::function<void(const ServerSettings&)>;
// Qt Test stores column values by their meta type, and loading_data has a column of functions. The
// macro specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(Check)

namespace {

// Handed to applyDocument as the number of valid game types: indices 0 to 5 are taken over, while
// "6" and "-1" give 0, as the loading rows show.
constexpr int gameTypeCount = 6;

// A document made of the given dictionary entries, as another program might have written it.
QByteArray documentWith(const QByteArray& entries) {
    // The entries go in unescaped, so the caller must pass well-formed XML. An empty argument
    // still gives a document that loads, with an empty root dictionary in which every key counts
    // as absent.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

// Neither part is escaped: a value with & or < would break the document.
QByteArray entry(const QByteArray& key, const QByteArray& value) {
    return "<key>" + key + "</key><string>" + value + "</string>\n";
}

// A configuration that differs from the defaults everywhere a document can show it.
ServerSettings unusualSettings() {
    // Quotes, angle brackets and the ampersand have to be escaped by the writer, and the umlauts
    // take two bytes each in UTF-8.
    ServerSettings s = newConfiguration("pässwörd\"<&>'");
    s.serverName = QString::fromUtf8("Zürich & <Genève> \"Spielhölle\" \u20AC");
    // Blanks and tabs at the edges show whether writer or reader trims a value on the way.
    s.serverLocation = "  leading and trailing blanks  ";
    s.serverHours = "\ttabbed";
    // The last character lies outside the 16-bit range: two units in a QString, four bytes in
    // UTF-8. A conversion unit by unit would spoil it.
    s.adminName = QString::fromUtf8("\u6771\u4EAC \U0001F600");
    // An empty text must be written as an entry of its own, because a missing key leaves the
    // form's value as it was.
    s.adminEmail = "";
    s.enableIPv6 = true;
    s.servMessTime = "07";
    s.servMessWait = "abc";
    // Standard XML parsing turns CR LF into a lone LF, so this text reveals a round trip that
    // loses the carriage return.
    s.servMessText = "First line\n\nThird line with CR\r\nLast line without feed";
    s.enableServMess = false;
    s.leadMessEnabled = false;
    // Each label and its number must agree here, because loading works the number out from the
    // label: "250" gives 250, "3 s" gives 3 and an empty label gives 0. A pair that disagreed
    // could not compare equal after the round trip.
    s.maxPingLabel = "250";
    s.maxPing = 250;
    s.netPortLabel = "12300";
    s.netPort = 12300;
    s.minPingLabel = "-20";
    s.minPing = -20;
    s.setGameSpy = false;
    s.isOnlineServer = false;
    s.onlineServer1 = "master.example";
    // The sequence ]]> ends a CDATA section and may not stand bare in XML text, so it comes back
    // whole only if the writer escapes it.
    s.onlineServer3 = "third]]>master";
    s.respawnTimeLabel = "3 s";
    s.respawnTime = 3;
    s.setDiffMapVersion = true;
    s.enableAutoKick = false;
    // The addresses are not in numeric order, so a round trip that sorted them would fail the
    // comparison.
    s.banEntries =
        BanEntries::fromPlainAddresses({"192.168.1.20", "10.0.0.1", "192.168.1.3"}, QDateTime(), QString());
    s.captureLimitLabel = "";
    s.captureLimit = 0;
    s.gravityLabel = "600";
    s.botsLabel = "5";
    s.setAllowVoting = false;
    s.setForceBalance = true;
    s.setFriendlyFire = true;
    s.setSpectateOwn = false;
    s.setAllowCheating = true;
    s.teamKillKick = "9";
    s.dropHealthPack = false;
    s.enableRealism = false;
    // One map appears twice and the order is not alphabetical: the list must keep both repetition
    // and sequence.
    s.selectedMapArray = {"obj/obj_team4", "obj/obj_team1", "obj/obj_team4"};
    // The highest index that gameTypeCount allows.
    s.gameType = 5;
    return s;
}

// Depth counts open elements: plist is 1, the root dictionary 2, its keys 3. A key in a ban
// entry's dictionary sits inside an array as well and reaches depth 5, so it is left out.
QStringList keysInOrder(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QStringList keys;
    int depth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            // plist > dict > key: only the keys of the root dictionary
            if (reader.name() == u"key" && depth == 3)
                keys.append(reader.readElementText());
            // readElementText has already moved on to the closing tag, so the branch below never
            // sees it and the depth must drop here. Otherwise it would stay one too high after the
            // first key and no later key would match.
            if (reader.isEndElement())
                --depth;
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
    return keys;
}

// Parses the XML with libplist and writes the same tree out in binary form, so that one source
// text can test both formats.
QByteArray toBinary(const QByteArray& xml) {
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // The constructor copies the bytes, which lets libplist's buffer be released before returning.
    // The buffer and the tree belong to the caller and each has its own release function.
    QByteArray bytes(bin, static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    plist_free(root);
    return bytes;
}

// A file that cannot be opened reads as empty, so a test comparing against a fixture should check
// first that it got something.
QByteArray fileContents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Writes a document with the rights of an ordinary user: the superuser, whom the tests may run as,
// writes into read-only folders. Returns whether the write reported success.
bool writeAsOrdinaryUser(const QString& path) {
    if (geteuid() != 0)
        return writeConfigDocument(path, unusualSettings(), "1.5").written;
    // Giving up superuser rights cannot be undone, so a child process does it and the test itself
    // keeps its rights for the clean-up.
    const pid_t child = fork();
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // The group must change first: once the user has changed, the process no longer has the
        // right to change its group. Exit code 2 counts as a reported success below, so a failed
        // switch fails the test instead of passing it.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(2);
        // The code is turned round: 1 for a write that succeeded, 0 for one that failed as
        // expected. _exit leaves out exit handlers and destructors, which belong to the parent,
        // such as the removal of its temporary folder.
        _exit(writeConfigDocument(path, unusualSettings(), "1.5") ? 1 : 0);
    }
    int status = 0;
    // No child, a failed wait or a child ended by a signal also answers true. The caller expects
    // false, so trouble in the helper cannot look like a refused write.
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return true;
    return WEXITSTATUS(status) != 0;
}

// Opening for writing empties an existing file. The QFile closes on return, which flushes its
// buffer before a caller reads the file back. Empty content succeeds, since 0 bytes written equals
// size 0.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A binary property list put together object by object, as a hostile program could write one.
// Objects are given as their bytes and name each other by index; references take refSize bytes.
QByteArray binaryList(const QList<QByteArray>& objects, int refSize = 1) {
    // The result is the 8-byte header, the objects, a table of their offsets and a 32-byte
    // trailer. Nothing is checked, so references may point in circles or past the end, which is
    // what the damaged rows need.
    QByteArray bytes = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        // Taken before the object is appended, so it marks the object's first byte; the first
        // object starts at 8, right after the header.
        offsets.append(static_cast<quint32>(bytes.size()));
        bytes += object;
    }
    const quint64 table = static_cast<quint64>(bytes.size());
    // Each offset is written as four bytes, highest first: 8 becomes 00 00 00 08.
    for (const quint32 offset : offsets)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char((offset >> shift) & 0xFF);
    // Byte 6 holds the width of an offset and byte 7 that of a reference. Bytes 8 to 15 hold the
    // object count and 24 to 31 the start of the offset table, highest byte first. Bytes 16 to 23
    // stay zero, which makes object 0 the root, so callers must list the root first.
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = char(refSize);
    for (int i = 0; i < 8; ++i) {
        trailer[8 + i] = char((quint64(objects.size()) >> (56 - 8 * i)) & 0xFF);
        trailer[24 + i] = char((table >> (56 - 8 * i)) & 0xFF);
    }
    return bytes + trailer;
}

// Highest byte first: index 300 in 4 bytes is 00 00 01 2C. Higher bits are cut off without notice,
// so one-byte references reach no further than object 255.
QByteArray reference(int index, int refSize) {
    QByteArray bytes;
    for (int shift = 8 * (refSize - 1); shift >= 0; shift -= 8)
        bytes += char((index >> shift) & 0xFF);
    return bytes;
}

// An array or (with twice the references, keys first) a dictionary of count entries.
QByteArray container(char kind, int count, const QList<int>& references, int refSize = 1) {
    // The kind sits in the upper four bits, 0xA0 for an array and 0xD0 for a dictionary, and a
    // count up to 14 in the lower four. An array of 999 begins AF 12 00 00 03 E7. The count is not
    // compared with the references given; for a dictionary there must be twice as many.
    QByteArray bytes;
    if (count < 15) {
        bytes += char(kind | count);
    } else {
        bytes += char(kind | 0x0F);
        bytes += char(0x12); // a 4-byte count follows
        bytes += reference(count, 4);
    }
    for (const int index : references)
        bytes += reference(index, refSize);
    return bytes;
}

// The same scheme for texts: "banList" has 7 characters and begins with 57, while a text of 1000
// begins 5F 12 00 00 03 E8. One byte stands for one character, so the text must be plain ASCII.
QByteArray ascii(const QByteArray& text) {
    return text.size() < 15 ? char(0x50 | text.size()) + text
                            : QByteArray(1, char(0x5F)) + char(0x12) + reference(int(text.size()), 4) + text;
}

// A root dictionary {"banList": level 0}, each level an array that names the next level twice,
// the last one the text "x": 2^levels texts in all, from a few dozen bytes.
QByteArray doublingList(int levels) {
    // Object 0 is the root, 1 the key, and 2 + level the array of that level, whose two references
    // both name object 3 + level. With 2 levels, object 2 is [3, 3], object 3 is [4, 4] and object
    // 4 is "x", which makes 4 texts. References of one byte limit levels to 253.
    QList<QByteArray> objects{container(char(0xD0), 1, {1, 2}), ascii("banList")};
    for (int level = 0; level < levels; ++level)
        objects.append(container(char(0xA0), 2, {3 + level, 3 + level}));
    objects.append(ascii("x"));
    return binaryList(objects);
}

// A root dictionary {"banList": [t, t, ... t]}: one text named count times.
QByteArray repeatedText(int count, const QByteArray& text) {
    // The text is stored once as object 3 and the array holds count references to it, so the file
    // grows by 4 bytes for each mention, however long the text is.
    return binaryList({container(char(0xD0), 1, {1, 2}, 4), ascii("banList"),
                       container(char(0xA0), count, QList<int>(count, 3), 4), ascii(text)},
                      4);
}

// A small file system of its own, for a disk that fills up; only the superuser may mount one.
class SmallFileSystem {
public:
    // Without superuser rights, or if the mount fails, the object exists but isMounted stays
    // false; callers must ask before they rely on the size limit.
    explicit SmallFileSystem(const QString& sizeOption) {
        if (geteuid() != 0 || !dir.isValid())
            return;
        mounted = ::mount("tmpfs", QFile::encodeName(dir.path()).constData(), "tmpfs", 0,
                          sizeOption.toLatin1().constData()) == 0;
    }
    ~SmallFileSystem() {
        // MNT_DETACH takes the mount out of the tree at once, even while something still uses it.
        if (mounted)
            ::umount2(QFile::encodeName(dir.path()).constData(), MNT_DETACH);
    }
    bool isMounted() const { return mounted; }
    QString filePath(const QString& name) const { return dir.filePath(name); }
    // Takes up all the room that is left.
    void fill() const {
        // Unbuffered, so that a full disk shows in the result of write itself. With a buffer,
        // write would report success for bytes that never reach the disk.
        QFile filler(filePath("filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'f');
        // Ends at the first short or failed write, when less than a whole block is left.
        while (filler.write(block) == block.size()) {
        }
    }

private:
    // Destroyed after the destructor's body has run, so the folder is removed once nothing is
    // mounted on it.
    QTemporaryDir dir;
    bool mounted = false;
};

} // namespace

// QVERIFY and QCOMPARE return from the function they stand in. A failure therefore ends a slot for
// the current row but skips any later statement there, which is why process-wide settings are
// restored before results are checked.
class TestConfigDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void savedDocumentGivesEveryValueBack() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("server.mrvsrv");
        const ServerSettings saved = unusualSettings();
        QVERIFY(writeConfigDocument(path, saved, "1.5"));

        const std::optional<LoadedDocument> loaded = readConfigDocumentFile(path);
        QVERIFY(loaded);
        QVERIFY(versionMatches(*loaded, "1.5"));
        // Starts from plain defaults, from which the saved values differ, so a key that the writer
        // forgot or the reader missed shows up as a difference.
        ServerSettings form; // what the form held before
        applyDocument(*loaded, form, gameTypeCount);
        QCOMPARE(form, saved);
    }

    // Every text field's value longer than its limit is cut to it with the field's one console
    // line; a value of exactly the limit stays whole and says nothing.
    void longValuesAreCutWithTheirLine() {
        // The field is a pointer to member, so one loop covers each field in the table, and a
        // field added to textFieldLimits is tested without a change here.
        for (const TextFieldLimit& limit : textFieldLimits()) {
            const QString title = QString::fromLatin1(limit.title);
            ServerSettings saved;
            const QString full = QString(limit.maximumLength, u'7');
            // Seven characters too long. The cut must fall right before the 8, and nothing of the
            // tail may remain.
            saved.*limit.field = full + QStringLiteral("8;say X");
            ServerSettings form;
            QStringList lines =
                applyDocument(*readConfigDocument(configDocumentBytes(saved, "1.5")), form, gameTypeCount);
            QCOMPARE(form.*limit.field, full);
            // Exactly one line: the other fields hold defaults and must not add lines of their
            // own.
            QCOMPARE(lines, QStringList{documentValueCutLine(limit)});
            QVERIFY2(lines.first().contains(title), qPrintable(title));

            saved.*limit.field = full;
            lines =
                applyDocument(*readConfigDocument(configDocumentBytes(saved, "1.5")), form, gameTypeCount);
            QCOMPARE(form.*limit.field, full);
            QVERIFY(lines.isEmpty());
        }
        // A slider reads the text it is left with.
        ServerSettings saved;
        // Twelve characters against a limit of eleven: the cut removes the 4 and leaves a text
        // that reads as 2. Had the number been read before the cut, maxPlayers would be 24.
        saved.maxPlayersLabel = QStringLiteral("000000000024");
        ServerSettings form;
        (void)applyDocument(*readConfigDocument(configDocumentBytes(saved, "1.5")), form, gameTypeCount);
        QCOMPARE(form.maxPlayersLabel, QStringLiteral("00000000002"));
        QCOMPARE(form.maxPlayers, 2);
    }

    void fullBanListLoads() {
        ServerSettings saved = unusualSettings();
        QStringList addresses;
        for (int i = 0; i < 999; ++i)
            addresses.append(QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250));
        saved.banEntries = BanEntries::fromPlainAddresses(addresses, QDateTime(), QString());
        const std::optional<LoadedDocument> loaded = readConfigDocument(configDocumentBytes(saved, "1.5"));
        QVERIFY(loaded);
        ServerSettings form;
        applyDocument(*loaded, form, gameTypeCount);
        QCOMPARE(form.banEntries, saved.banEntries);
    }

    void writerPutsTheKeysInItsOrder() {
        const QByteArray xml = configDocumentBytes(unusualSettings(), "1.5");
        const QStringList keys = documentKeys();
        // The number is fixed on purpose of comparison: a key added to or taken from documentKeys
        // has to be matched here and in the fixture.
        QCOMPARE(keys.size(), 51);
        QCOMPARE(keys.first(), "mrvversion");
        QCOMPARE(keys.last(), "gameType");
        QCOMPARE(keysInOrder(xml), keys);
        QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
        // Every single value is a string; the only other elements are the three arrays and the
        // ban entries' dictionaries.
        QVERIFY(!xml.contains("<integer>"));
        QVERIFY(!xml.contains("<true/>"));
        QVERIFY(!xml.contains("<false/>"));
        QCOMPARE(xml.count("<array>"), 3);
        QVERIFY(xml.contains("<key>respawnTimeLabel</key>"));
    }

    void defaultConfigurationMatchesItsFixture() {
        ServerSettings s = newConfiguration("Fixture2024pw");
        // The fixture is compared byte for byte, so key order, line breaks and indentation count
        // as well as values. The maps are set here to those the fixture holds.
        s.selectedMapArray = {"obj/obj_team2", "obj/obj_team4"};
        const QByteArray expected =
            fileContents(QStringLiteral(MORVANE_TEST_DATA "/settings/default.mrvsrv"));
        // A missing fixture reads as empty; this tells that case apart from a wrong document.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(configDocumentBytes(s, "1.5"), expected);
    }

    void loading_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<Check>("check");
        // A switch is on for the exact text "1" and nothing else: "yes", a 1 with a blank before
        // it, a missing key and a true element all read as off.
        const Check autoKickOff = [](const ServerSettings& s) { QVERIFY(!s.enableAutoKick); };
        QTest::newRow("auto-kick 1") << documentWith(entry("enableAutoKick", "1"))
                                     << Check([](const ServerSettings& s) { QVERIFY(s.enableAutoKick); });
        QTest::newRow("auto-kick 0") << documentWith(entry("enableAutoKick", "0")) << autoKickOff;
        QTest::newRow("auto-kick yes") << documentWith(entry("enableAutoKick", "yes")) << autoKickOff;
        QTest::newRow("auto-kick \" 1\"") << documentWith(entry("enableAutoKick", " 1")) << autoKickOff;
        QTest::newRow("auto-kick absent") << documentWith("") << autoKickOff;
        QTest::newRow("auto-kick as true")
            << documentWith("<key>enableAutoKick</key><true/>\n") << autoKickOff;

        // The held values come from the form that loading prepares. Texts without a key keep them,
        // whereas lists, switches and the game type fall back to empty, off and 0.
        QTest::newRow("absent texts and numbers keep the form's")
            << documentWith(entry("serverName", "Only the name")) << Check([](const ServerSettings& s) {
                   QCOMPARE(s.serverName, "Only the name");
                   QCOMPARE(s.serverLocation, "held location");
                   QCOMPARE(s.maxPlayersLabel, "12");
                   QCOMPARE(s.maxPlayers, 12);
                   QCOMPARE(s.gravityLabel, "500");
                   QCOMPARE(s.setRconPass, "held password");
                   // the lists, switches and game type have no "kept" state
                   QVERIFY(s.banEntries.isEmpty());
                   QVERIFY(s.selectedMapArray.isEmpty());
                   QVERIFY(!s.isOnlineServer);
                   QCOMPARE(s.gameType, 0);
               });
        // A value of the wrong type does not spoil the document; the field behaves as if its key
        // were missing. In the map list the integer and the inner array drop out, and the two
        // texts around them move together.
        QTest::newRow("non-string values read as absent")
            << documentWith("<key>serverName</key><integer>42</integer>\n"
                            "<key>maxPlayersLabel</key><real>3.5</real>\n"
                            "<key>serverLocation</key><dict><key>a</key><string>b</string></dict>\n"
                            "<key>adminName</key><date>2003-01-01T00:00:00Z</date>\n"
                            "<key>isOnlineServer</key><integer>1</integer>\n"
                            "<key>gameType</key><integer>3</integer>\n"
                            "<key>banList</key><string>1.2.3.4</string>\n"
                            "<key>selectedMaps</key><array><string>dm/mohdm1</string><integer>5</integer>"
                            "<array><string>x</string></array><string>dm/mohdm2</string></array>\n")
            << Check([](const ServerSettings& s) {
                   QCOMPARE(s.serverName, "held name");
                   QCOMPARE(s.serverLocation, "held location");
                   QCOMPARE(s.adminName, "held admin");
                   QCOMPARE(s.maxPlayersLabel, "12");
                   QVERIFY(!s.isOnlineServer);
                   QCOMPARE(s.gameType, 0);
                   QVERIFY(s.banEntries.isEmpty());
                   QCOMPARE(s.selectedMapArray, QStringList({"dm/mohdm1", "dm/mohdm2"}));
               });
        // Leading blanks are skipped and reading stops at the first character that is no digit, so
        // " 12345abc" gives 12345; a text without a number gives 0. The label keeps the text as
        // written in both cases.
        QTest::newRow("slider takes text and its reading")
            << documentWith(entry("netPortLabel", " 12345abc") + entry("maxPingLabel", "x"))
            << Check([](const ServerSettings& s) {
                   QCOMPARE(s.netPortLabel, " 12345abc");
                   QCOMPARE(s.netPort, 12345);
                   QCOMPARE(s.maxPingLabel, "x");
                   QCOMPARE(s.maxPing, 0);
               });
        // Present but empty replaces "held name", unlike a missing key.
        QTest::newRow("empty text is a value")
            << documentWith(entry("serverName", ""))
            << Check([](const ServerSettings& s) { QCOMPARE(s.serverName, ""); });
        QTest::newRow("unknown keys ignored")
            << documentWith(entry("somethingNew", "1") + entry("adminName", "Bob"))
            << Check([](const ServerSettings& s) { QCOMPARE(s.adminName, "Bob"); });
        // Loading passes list entries on as they are, so code that uses them cannot assume valid
        // addresses or known maps.
        QTest::newRow("lists in order, unchecked")
            << documentWith("<key>banList</key><array><string>not an address</string><string>1.2.3.4</string>"
                            "</array>\n<key>selectedMaps</key><array><string>zz/unknown</string></array>\n")
            << Check([](const ServerSettings& s) {
                   QCOMPARE(s.banEntries.addresses(), QStringList({"not an address", "1.2.3.4"}));
                   QCOMPARE(s.selectedMapArray, QStringList({"zz/unknown"}));
               });
        // The index is captured by value, because the check runs later in loading, long after this
        // call has returned.
        auto gameTypeRow = [](const char* name, const QByteArray& value, int index) {
            QTest::newRow(name) << documentWith(entry("gameType", value))
                                << Check([index](const ServerSettings& s) { QCOMPARE(s.gameType, index); });
        };
        gameTypeRow("game type 3", "3", 3);
        gameTypeRow("game type last", "5", 5);
        gameTypeRow("game type out of range", "6", 0);
        gameTypeRow("game type negative", "-1", 0);
        // Too large for a 32-bit int; it must end up as 0 and not as whatever a wrapped number
        // would give.
        gameTypeRow("game type huge", "99999999999", 0);
        gameTypeRow("game type text", "deathmatch", 0);
        // Read like a slider's text: the blank is skipped and the rest after the 2 is ignored.
        gameTypeRow("game type with text after", " 2 (obj)", 2);
        QTest::newRow("game type absent")
            << documentWith("") << Check([](const ServerSettings& s) { QCOMPARE(s.gameType, 0); });
        // Documents from before the IPv6 setting: off, whatever the form held.
        QTest::newRow("IPv6 absent") << documentWith("")
                                     << Check([](const ServerSettings& s) { QVERIFY(!s.enableIPv6); });
        QTest::newRow("IPv6 1") << documentWith(entry("enableIPv6", "1"))
                                << Check([](const ServerSettings& s) { QVERIFY(s.enableIPv6); });
    }
    void loading() {
        QFETCH(QByteArray, document);
        QFETCH(Check, check);
        // The held values are what the rows expect to be kept or reset. Changing one means
        // changing the checks that name it; enableIPv6 and gameType must stay different from off
        // and 0, or the rows for absent keys would prove nothing.
        ServerSettings form;
        form.serverName = "held name";
        form.serverLocation = "held location";
        form.adminName = "held admin";
        form.maxPlayersLabel = "12";
        form.maxPlayers = 12;
        form.gravityLabel = "500";
        form.setRconPass = "held password";
        form.banEntries = BanEntries::fromPlainAddresses({"9.9.9.9"}, QDateTime(), QString());
        form.selectedMapArray = {"dm/mohdm6"};
        form.gameType = 4;
        form.enableIPv6 = true;

        // Each row runs twice, as XML and as the same tree in binary, since both formats must give
        // the same settings.
        for (const QByteArray& bytes : {document, toBinary(document)}) {
            const std::optional<LoadedDocument> loaded = readConfigDocument(bytes);
            QVERIFY(loaded);
            // A fresh copy for each pass, so that values set by the XML pass cannot hide a fault
            // in the binary one.
            ServerSettings settings = form;
            applyDocument(*loaded, settings, gameTypeCount);
            check(settings);
            // A failed QCOMPARE inside the check leaves only the lambda, so the failure has to be
            // asked for here to stop the row.
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The version is compared as text, not as a number: "1.5.0" does not match "1.5", and a real
    // 1.5 is no string and counts as absent.
    void version_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("matches");
        QTest::newRow("same") << documentWith(entry("mrvversion", "1.5")) << true;
        QTest::newRow("older") << documentWith(entry("mrvversion", "1.4")) << false;
        QTest::newRow("newer") << documentWith(entry("mrvversion", "2.0")) << false;
        QTest::newRow("longer") << documentWith(entry("mrvversion", "1.5.0")) << false;
        QTest::newRow("absent") << documentWith(entry("serverName", "x")) << false;
        QTest::newRow("not a string") << documentWith("<key>mrvversion</key><real>1.5</real>") << false;
    }
    void version() {
        QFETCH(QByteArray, document);
        QFETCH(bool, matches);
        const std::optional<LoadedDocument> loaded = readConfigDocument(document);
        // A foreign version still loads; whether it matches is a separate question for the caller.
        QVERIFY(loaded);
        QCOMPARE(versionMatches(*loaded, "1.5"), matches);
    }

    void damaged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain text") << QByteArray("serverName = My server\nport 12203\n");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("root array") << QByteArray(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
            "<array><string>a</string></array></plist>");
        QTest::newRow("root string") << QByteArray(
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>a</string>"
            "</plist>");
        QTest::newRow("binary root array") << toBinary("<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                                       "<string>a</string></array></plist>");
        // Begins like a binary list but is 19 bytes long, too short to hold the 32-byte trailer.
        QTest::newRow("broken binary") << QByteArray("bplist00\xff\xff\xff\x01garbage");
        // Each dictionary is the value of key a in the one around it, 300 deep. Few nodes and
        // little text, so it is the depth that must be limited.
        const QByteArray deepDictionaries = QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">") +
                                            QByteArray("<dict><key>a</key>").repeated(300) +
                                            "<string>x</string>" + QByteArray("</dict>").repeated(300) +
                                            "</plist>";
        QTest::newRow("deep dictionaries") << deepDictionaries;
        // A failed conversion would give no bytes, and the next row would merely repeat the
        // "empty" one.
        QVERIFY(!toBinary(deepDictionaries).isEmpty());
        QTest::newRow("deep dictionaries, binary") << toBinary(deepDictionaries);
        // Each repeat opens one real array and adds a closing tag inside a comment. A depth count
        // that did not skip comments would stay near its start while the arrays went 100000 deep.
        QTest::newRow("deep arrays behind comments")
            << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>") +
                   QByteArray("<array><!-- </array> -->").repeated(100000) +
                   QByteArray("</array>").repeated(100000) + "</dict></plist>";
        // No array is ever closed, so the depth must be refused while reading on, without waiting
        // for an end.
        QTest::newRow("unclosed arrays") << QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">") +
                                                QByteArray("<array>").repeated(100000);
        QTest::newRow("shared references, 2^40 texts") << doublingList(40);
        // Counting each mention, 17 levels make 131071 arrays and 131072 texts, while the 15
        // levels that must load make 32767 and 32768. The node limit has to lie between the two.
        QTest::newRow("shared references, just too many nodes") << doublingList(17);
        // 40000 mentions of 1000 characters come to 40 million characters from a file of about 161
        // KB. That is fewer nodes than the 2^15 row that loads, so the amount of text needs a
        // limit besides the node count.
        QTest::newRow("one long text named too often") << repeatedText(40000, QByteArray(1000, 't'));
        // Objects 2 and 3 are arrays that name each other, so following the references never ends
        // unless something stops it.
        QTest::newRow("references in a circle")
            << binaryList({container(char(0xD0), 1, {1, 2}), ascii("banList"), container(char(0xA0), 1, {3}),
                           container(char(0xA0), 1, {2})});
        // Three objects exist, 0 to 2, and the array names number 9.
        QTest::newRow("reference past the objects") << binaryList(
            {container(char(0xD0), 1, {1, 2}), ascii("banList"), container(char(0xA0), 1, {9})});
        // Flat and without text, so neither depth nor text size stands in the way: one element
        // more than the node limit must be enough for a refusal.
        QTest::newRow("XML of too many elements")
            << documentWith("<key>banList</key><array>" +
                            QByteArray("<string/>").repeated(maximumPropertyListNodes + 1) + "</array>\n");
    }
    void damaged() {
        QFETCH(QByteArray, bytes);
        QElapsedTimer timer;
        timer.start();
        // The same bytes go in twice, directly here and through a file below, because both
        // entrances must refuse them.
        QVERIFY(!readConfigDocument(bytes));
        // Refused by measuring, before a tree is built.
        QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));

        QTemporaryDir dir;
        const QString path = dir.filePath("damaged.mrvsrv");
        QVERIFY(writeFile(path, bytes));
        QVERIFY(!readConfigDocumentFile(path));
    }

    // The same objects named more than once are what binary lists are made of, and fine while the
    // tree they make stays small.
    void sharedReferencesWithinTheLimitsLoad_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("banned"); // the ban list's texts; arrays in it are left out
        // The ban list of this document holds two arrays and no text directly, hence 0, although
        // the tree contains 2^15 texts further down.
        QTest::newRow("2^15 texts in arrays") << doublingList(15) << 0;
        QTest::newRow("one text named 999 times") << repeatedText(999, "10.0.0.1") << 999;
    }
    void sharedReferencesWithinTheLimitsLoad() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, banned);
        const std::optional<LoadedDocument> loaded = readConfigDocument(bytes);
        QVERIFY(loaded);
        QCOMPARE(loaded->stringArray("banList").value_or(QStringList()).size(), banned);
    }

    // The fixture is 216 bytes whose tree would have 2^40 nodes.
    void sharedReferenceFileIsRefusedQuickly() {
        const QString path = QStringLiteral(MORVANE_TEST_DATA "/settings/shared-references.mrvsrv");
        QVERIFY(QFileInfo(path).size() < 300);
        // A tree of that size could not be built in half a second, so the time shows that the file
        // was measured first.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!readConfigDocumentFile(path));
        QVERIFY(timer.elapsed() < 500);
    }

    void notAFileIsRefused() {
        QTemporaryDir dir;
        QVERIFY(!readConfigDocumentFile(dir.path()));
        QVERIFY(!readConfigDocumentFile(dir.filePath("missing.mrvsrv")));
        // Reading a FIFO waits for a writer, and none comes here, so the reader has to look at the
        // kind of file before it reads.
        const QString fifo = dir.filePath("fifo.mrvsrv");
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(!readConfigDocumentFile(fifo)); // would block forever if it were read
    }

    void oversizedDocumentIsRefusedQuickly() {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.mrvsrv");
        {
            // A valid start followed by 100 MB; sparse, so the test writes almost nothing.
            QFile file(path);
            // The file closes at the end of this block, so its content is on disk before the
            // reader is timed. The front part is a valid document; it is the size that must lead
            // to the refusal.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(documentWith(entry("serverName", "huge")));
            QVERIFY(file.resize(100 * 1024 * 1024));
        }
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!readConfigDocumentFile(path));
        QVERIFY(timer.elapsed() < 1000);

        QVERIFY(!readConfigDocument(QByteArray(maximumDocumentSize + 1, ' ')));
    }

    void failedWriteLeavesTheOldFile_data() {
        QTest::addColumn<QString>("situation");
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("name too long for a temporary file") << "longname";
        QTest::newRow("path is a folder") << "folder";
    }
    void failedWriteLeavesTheOldFile() {
        QFETCH(QString, situation);
        QTemporaryDir dir;
        QString folder = dir.filePath("docs");
        QVERIFY(QDir().mkpath(folder));
        QString path = folder + "/server.mrvsrv";
        const QByteArray old = "old contents, not a document";
        if (situation == "readonly") {
            QVERIFY(writeFile(path, old));
            const QFile::Permissions readable = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
            // QTemporaryDir makes its folder for the owner alone. Without passage for others, the
            // ordinary user could not reach the document at all, and the write would fail for
            // another reason than the one tested.
            QVERIFY(QFile::setPermissions(dir.path(), readable | QFile::WriteOwner));
            // The file itself stays writable, so only the folder stands in the way.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::WriteGroup | QFile::ReadOther |
                                                    QFile::WriteOther));
            // Comes last, since the file inside had to be created while the folder was still
            // writable.
            QVERIFY(QFile::setPermissions(folder, readable));
        } else if (situation == "longname") {
            path = folder + "/" + QString(248, 'n') + ".mrvsrv"; // 255: the longest name, no room left
            QVERIFY(writeFile(path, old));
        } else {
            // A folder stands where the document should go, and a file cannot take its place.
            QVERIFY(QDir().mkpath(path));
        }
        // Hidden entries are listed too, so a temporary file left behind shows up even if its name
        // starts with a dot.
        const QStringList before =
            QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        if (situation == "readonly")
            QVERIFY(!writeAsOrdinaryUser(path));
        else
            QVERIFY(!writeConfigDocument(path, unusualSettings(), "1.5"));

        // Write permission comes back before the checks, which may return early; without it the
        // temporary folder could not be emptied by an ordinary user.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        // In the folder case there are no contents to compare; the listing above covers it.
        if (QFileInfo(path).isFile())
            QCOMPARE(fileContents(path), old);
    }

    // A write that fails on the way, not at its start: the old document stays whole, no temporary
    // file is left behind, and the result names the system's reason.
    void writeErrorKeepsTheOldFileAndSaysWhy_data() {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full file system") << "full" << qt_error_string(ENOSPC);
        QTest::newRow("file size limit") << "limit" << qt_error_string(EFBIG);
    }
    void writeErrorKeepsTheOldFileAndSaysWhy() {
        QFETCH(QString, situation);
        QFETCH(QString, reason);
        SmallFileSystem small(QStringLiteral("size=64k"));
        QTemporaryDir plain;
        const bool full = situation == QLatin1String("full");
        // The row for the size limit needs no mount, so it runs for an ordinary user as well.
        if (full && !small.isMounted())
            QSKIP("Mounting a small file system needs the superuser.");
        const QString path = full ? small.filePath("server.mrvsrv") : plain.filePath("server.mrvsrv");
        ServerSettings old = unusualSettings();
        QVERIFY(writeConfigDocument(path, old, "1.5"));
        const QByteArray oldBytes = fileContents(path);
        // The document must be clearly larger than the 1024 bytes allowed below, so that the write
        // breaks off midway and not at its start.
        QVERIFY(oldBytes.size() > 2048);

        ServerSettings next = old;
        next.serverName = "The new name";
        FileWriteResult result;
        if (full) {
            // Filled after the old document is in place, so there is no room left for a second
            // copy beside it.
            small.fill();
            result = writeConfigDocument(path, next, "1.5");
        } else {
            // Any process may lower its own limit on the size of the files it writes.
            rlimit saved{};
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            // Going over the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored, the write call fails with EFBIG instead, and that is the reason the
            // row expects.
            const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
            // Only the soft limit drops. The hard limit stays, because an ordinary process could
            // not raise it again afterwards.
            const rlimit lowered{1024, saved.rlim_max};
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
            result = writeConfigDocument(path, next, "1.5");
            ::setrlimit(RLIMIT_FSIZE, &saved);
            // Limit and signal are restored before the checks, which may leave the function and
            // would otherwise pass the lowered limit on to later tests.
            std::signal(SIGXFSZ, previousSignal);
        }
        QVERIFY(!result);
        QCOMPARE(result.reason, reason);
        QCOMPARE(fileContents(path), oldBytes);
        const QDir folder = QFileInfo(path).dir();
        const QStringList left = folder.entryList(QDir::Files | QDir::Hidden);
        // The listing is sorted by name and includes hidden files. The filler is the test's own;
        // anything else would be a leftover of the failed write.
        QCOMPARE(left, full ? QStringList({"filler", "server.mrvsrv"}) : QStringList({"server.mrvsrv"}));
    }

    // The start-up script is private whatever mode an earlier one had; a document reached through
    // a link is written where the link points, and the link stays.
    void writerReplacesModesWhenToldAndFollowsLinks() {
        QTemporaryDir dir;
        const QString script = dir.filePath("mrvsrv.cfg");
        QVERIFY(writeFile(script, "earlier"));
        QVERIFY(::chmod(QFile::encodeName(script).constData(), 0644) == 0);
        QVERIFY(writeFileAtomically(script, "set a 1\n", 0600, ExistingFileMode::Replace));
        QCOMPARE(fileContents(script), QByteArray("set a 1\n"));
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(script).constData(), &info) == 0);
        // The mask keeps the permission bits and drops those that give the kind of file.
        QCOMPARE(static_cast<int>(info.st_mode & 07777), 0600);

        const QString target = dir.filePath("real.mrvsrv");
        const QString link = dir.filePath("link.mrvsrv");
        QVERIFY(writeFile(target, "earlier"));
        QVERIFY(QFile::link(target, link));
        QVERIFY(writeFileAtomically(link, "new", 0600));
        // Renaming a new file onto the link's path would replace the link itself, so the writer
        // has to find the target first and write there.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(fileContents(target), QByteArray("new"));
    }

    void writeReplacesAnEarlierDocument() {
        QTemporaryDir dir;
        const QString path = dir.filePath("server.mrvsrv");
        QVERIFY(writeFile(path, "an earlier, longer text that must not survive at the end of the new file"));
        ServerSettings s;
        s.serverName = "Second";
        QVERIFY(writeConfigDocument(path, s, "1.5"));
        QCOMPARE(fileContents(path), configDocumentBytes(s, "1.5"));
        // Nothing but the document may remain, hidden files included.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"server.mrvsrv"}));
    }

    // The document carries the rcon password in clear: a new one is for its owner's eyes only,
    // whatever the umask; an existing one keeps the mode its owner chose.
    void newDocumentIsPrivate_data() {
        QTest::addColumn<int>("earlierMode");
        QTest::addColumn<int>("mode");
        // An earlier mode of 0 means that no file exists before the write.
        QTest::newRow("new document") << 0 << 0600;
        QTest::newRow("existing, shared by its owner") << 0644 << 0644;
        QTest::newRow("existing, private") << 0600 << 0600;
    }
    void newDocumentIsPrivate() {
        QFETCH(int, earlierMode);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath("server.mrvsrv");
        if (earlierMode != 0) {
            QVERIFY(writeFile(path, "earlier"));
            QVERIFY(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(earlierMode)) == 0);
        }
        // Under this mask a file created with the usual 0666 would become 0644, so 0600 appears
        // only if the writer asks for it. The old mask returns before the first check, which could
        // leave the function.
        const mode_t oldMask = ::umask(022);
        const bool written = writeConfigDocument(path, ServerSettings{}, "1.5").written;
        ::umask(oldMask);
        QVERIFY(written);
        struct stat info {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &info) == 0);
        QCOMPARE(static_cast<int>(info.st_mode & 07777), mode);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The class with Q_OBJECT lives
// in this source file, which is why its moc output is included after it.
QTEST_GUILESS_MAIN(TestConfigDocument)
#include "test_config_document.moc"
