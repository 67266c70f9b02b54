/*
 * Checks the built-in map lists, the scan of game folders for maps in archives, the direct reading
 * of zip directories and the rotation editor. Archives are written to temporary folders, by libzip
 * or byte by byte, and read back through the scan, with libzip's own listing as the measure for
 * most odd shapes. The editor tests drive real widgets through a fixture: they pick rows and
 * click, then compare the map lists, the selection, the counted edits and the recorded beeps and
 * alerts. Slots ending in _data supply the rows for the slot of the same name. Folders and
 * fixtures are built afresh inside the tests, so the tests do not depend on each other's order.
 */
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "TestDialogs.h"
#include "ZipBytes.h"
#include "ZipWriting.h"
#include "maps/GameTypes.h"
#include "maps/MapDiscovery.h"
#include "maps/ZipDirectory.h"
#include "ui/RotationEditor.h"
#include "ui/TitledListModel.h"

namespace {

// The order matters, because lists are compared whole and tests address maps by row: row 2 is
// dm/MP_Brest_DM. The nine names also account for the 9 in the expected titles.
const QStringList stockDmMaps{
    "dm/MP_Bahnhof_DM",  "dm/MP_Bazaar_DM",     "dm/MP_Brest_DM",      "dm/MP_Holland_DM", "dm/MP_Stadt_DM",
    "dm/MP_Gewitter_DM", "dm/MP_Unterseite_DM", "dm/MP_Verschneit_DM", "dm/MP_Malta_DM",
};
// These are offered as available but are not part of the default rotation. They follow the nine
// stock maps, so they take rows 9 to 15 and bring the available list to 16.
const QStringList originalDmMaps{"dm/mohdm1", "dm/mohdm2", "dm/mohdm3", "dm/mohdm4",
                                 "dm/mohdm5", "dm/mohdm6", "dm/mohdm7"};

// Counts from 0: numbered("dm/r", 3) gives dm/r0, dm/r1 and dm/r2, and a count of 0 gives an empty
// list.
QStringList numbered(const QString& prefix, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(prefix + QString::number(i));
    return list;
}

// A game folder in a temporary directory, with archive folders made on demand.
class GameFolder {
public:
    QString path() const { return dir.path(); }
    // mkpath also succeeds when the folder exists, so several archives can go into one folder. A
    // failed QVERIFY marks the test as failed but returns only from this helper; the calling test
    // runs on.
    void addArchive(const QString& folder, const QString& name, const QStringList& entries) {
        QVERIFY(QDir(dir.path()).mkpath(folder));
        QVERIFY(writeZipArchive(dir.path() + "/" + folder + "/" + name, entries));
    }
    // Puts arbitrary bytes under an archive's name, for files that libzip would not write. The
    // file is closed when the QFile goes out of scope, so the bytes are on disk once the helper
    // returns.
    void addFile(const QString& folder, const QString& name, const QByteArray& bytes) {
        QVERIFY(QDir(dir.path()).mkpath(folder));
        QFile file(dir.path() + "/" + folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    // Deletes the folder and all archives in it when the GameFolder is destroyed.
    QTemporaryDir dir;
};

// The rotation editor on widgets made by the test, as the settings window holds them.
struct EditorFixture {
    // The tables are on screen, as when the administrator edits the rotation, unless the test
    // wants them as on a tab not yet opened.
    enum class Tables { Shown, NotYetShown };

    // The editor works on pointers to the fixture's own widgets and asks for the game folder
    // through a lambda that captures this, so archives added later are found by the next scan. The
    // spy is attached after the editor is built and counts only what is emitted from then on. The
    // tables are shown last, because the editor gives them their models when they first show.
    explicit EditorFixture(Tables tables = Tables::Shown)
        : editor(RotationEditor::Widgets{&availableMaps, &selectedMaps, &addButton, &removeButton, &upButton,
                                         &downButton, &defaultButton, &refreshButton, &gameType},
                 dialogs, [this] { return folder.path(); }),
          edits(&editor, &RotationEditor::edited) {
        if (tables == Tables::Shown) {
            availableMaps.show();
            selectedMaps.show();
        }
    }

    // The title is read from the table's header, so the table must have its model already: with
    // NotYetShown, call this only after show().
    QString selectedTitle() const { return selectedMaps.model()->headerData(0, Qt::Horizontal).toString(); }
    QString availableTitle() const { return availableMaps.model()->headerData(0, Qt::Horizontal).toString(); }
    // Replaces the selection with whole rows, in any order given. Each row is added with Select,
    // since a selecting call that clears would leave only the last row picked.
    void select(QTableView& table, const QList<int>& rows) {
        table.clearSelection();
        for (const int row : rows)
            table.selectionModel()->select(table.model()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // selectedRows() promises no order, so the rows are sorted to make them comparable: picking 5,
    // 2, 9 reads back as 2, 5, 9.
    QList<int> selection(QTableView& table) const {
        QList<int> rows;
        for (const QModelIndex& index : table.selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // The order of these members is needed: they are built from top to bottom, so the folder, the
    // dialogs and the widgets exist before the editor that uses them, and the editor before the
    // spy that listens to it. Destruction runs the other way, so the editor goes before its
    // widgets.
    GameFolder folder;
    TestDialogs dialogs;
    QTableView availableMaps;
    QTableView selectedMaps;
    QPushButton addButton;
    QPushButton removeButton;
    QPushButton upButton;
    QPushButton downButton;
    QPushButton defaultButton;
    QPushButton refreshButton;
    QComboBox gameType;
    RotationEditor editor;
    // Holds one entry per edited signal, so count() is the number of edits reported since the
    // start or since the last clear().
    QSignalSpy edits;
};

} // namespace

// Qt Test runs each private slot as a test, and one that has a _data slot once per row of it. The
// member scratch lives as long as the test object and serves the archive that libzip writes for
// the entry name rows; damagedArchivesContributeNothing uses a local directory of the same name
// instead.
class TestMaps : public QObject {
    Q_OBJECT
    QTemporaryDir scratch;

private Q_SLOTS:
    // A tag is the index in the pop-up plus one, so indexes 0 to 5 have tags 1 to 6. That leaves 0
    // free to mean no game type.
    void gameTypes() {
        QCOMPARE(gameTypeCount(), 6);
        for (int i = 0; i < gameTypeCount(); ++i) {
            QCOMPARE(gameTypeTag(i), i + 1);
            QVERIFY(!gameTypeTitle(i).isEmpty());
        }
        // The nearest indexes outside the range on both sides, 6 and -1, must give 0 rather than a
        // tag.
        QCOMPARE(gameTypeTag(6), 0);
        QCOMPARE(gameTypeTag(-1), 0);
    }

    // The two lists differ only for tags 1 to 3, where the available maps are the rotation plus
    // the original maps. For the other tags both are the same or empty.
    void builtInLists_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("rotation");
        QTest::addColumn<QStringList>("available");
        for (int tag = 1; tag <= 3; ++tag)
            QTest::addRow("dm %d", tag) << tag << stockDmMaps << stockDmMaps + originalDmMaps;
        const QStringList obj{"obj/obj_team1", "obj/obj_team2", "obj/obj_team3", "obj/obj_team4"};
        QTest::newRow("obj") << 4 << obj << obj;
        const QStringList tow{"obj/mp_ardennes_tow", "obj/mp_berlin_tow", "obj/mp_druckkammern_tow",
                              "obj/mp_flughafen_tow"};
        QTest::newRow("tow") << 5 << tow << tow;
        // This type is valid but has no built-in maps, so whatever it offers must come from
        // archives on disk. Its empty lists look the same as those of the tags 0 and 7, which name
        // no type.
        QTest::newRow("lib") << 6 << QStringList() << QStringList();
        QTest::newRow("no type") << 0 << QStringList() << QStringList();
        QTest::newRow("unknown type") << 7 << QStringList() << QStringList();
    }
    // The second argument chooses the list: false gives the default rotation, true gives all
    // built-in maps on offer.
    void builtInLists() {
        QFETCH(int, tag);
        QFETCH(QStringList, rotation);
        QFETCH(QStringList, available);
        QCOMPARE(defaultMapArray(tag, false), rotation);
        QCOMPARE(defaultMapArray(tag, true), available);
    }

    // Archives named like the game's own are left out of the scan, in whatever letter case and in
    // either folder. Their entries would otherwise pass the filters: dm/hidden would be appended
    // for tag 1 and lib/mp_stock_lib for tag 6, so the bare built-in lists show that they were
    // skipped.
    void onlyGameArchivesGiveBuiltIns() {
        GameFolder folder;
        folder.addArchive("main", "pak0.pk3", {"maps/dm/mohdm1.bsp", "maps/lib/mp_stock_lib.bsp"});
        folder.addArchive("main", "PAK5.PK3", {"maps/dm/hidden.bsp", "maps/lib/hidden_lib.bsp"});
        folder.addArchive("mainta", "Pak1.pk3", {"maps/dm/other.bsp"});
        QCOMPARE(getMapsFromDisk(folder.path(), 1), stockDmMaps + originalDmMaps);
        QCOMPARE(getMapsFromDisk(folder.path(), 6), QStringList());
    }

    // The found column holds only what the archive adds; the test puts the built-in maps in front
    // of it.
    void archiveEntries_data() {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("tag");
        QTest::addColumn<QStringList>("found");
        // The same entries serve two types: tag 4 takes both maps, tag 5 only the one ending in
        // _tow.
        const QStringList objEntries{"maps/obj/mp_x_tow.bsp", "maps/obj/mp_y.bsp"};
        // One entry meets both conditions for tag 6, the lib folder and the _lib ending. The other
        // two miss one condition each, so a filter that checked only one of them would let a wrong
        // map through.
        const QStringList libEntries{"maps/lib/mp_z_lib.bsp", "maps/lib/mp_z.bsp", "maps/obj/mp_w_lib.bsp"};
        for (int tag = 1; tag <= 3; ++tag)
            QTest::addRow("letter case kept, tag %d", tag)
                << QStringList{"MAPS/DM/MyMap.BSP"} << tag << QStringList{"DM/MyMap"};
        QTest::newRow("obj takes all obj maps") << objEntries << 4 << QStringList{"obj/mp_x_tow", "obj/mp_y"};
        QTest::newRow("tow takes _tow only") << objEntries << 5 << QStringList{"obj/mp_x_tow"};
        // Folder and ending are matched without regard to letter case, but the name is listed as
        // the archive spells it.
        QTest::newRow("tow ending in capitals")
            << QStringList{"maps/OBJ/MP_Q_TOW.bsp"} << 5 << QStringList{"OBJ/MP_Q_TOW"};
        QTest::newRow("lib takes lib/_lib only") << libEntries << 6 << QStringList{"lib/mp_z_lib"};
        QTest::newRow("lib maps are not obj maps") << libEntries << 4 << QStringList{"obj/mp_w_lib"};
        QTest::newRow("lib maps are not dm maps") << libEntries << 1 << QStringList();
        QTest::newRow("dm maps are not obj maps") << QStringList{"maps/dm/a.bsp"} << 4 << QStringList();
        // The path has to begin with maps/; the last entry contains maps/dm/ further inside and
        // still does not count.
        QTest::newRow("outside maps/")
            << QStringList{"sound/x.bsp", "mp.bsp", "textures/maps/dm/x.bsp"} << 1 << QStringList();
        QTest::newRow("not a .bsp") << QStringList{"maps/dm/", "maps/dm/a.txt", "maps/dm/a.bsp.bak"} << 1
                                    << QStringList();
        QTest::newRow("no map folder") << QStringList{"maps/a.bsp"} << 1 << QStringList();
        // Exactly one folder may stand between maps/ and the file, so dm/sub/x is passed over and
        // the entry after it is still found.
        QTest::newRow("deeper than the map folder")
            << QStringList{"maps/dm/sub/x.bsp", "maps/dm/b.bsp"} << 1 << QStringList{"dm/b"};
        // Nothing is left between the folder and the ending, and an empty map name is not listed.
        QTest::newRow("no name") << QStringList{"maps/dm/.bsp"} << 1 << QStringList();
        // Names come out as the directory stores them; sorting them would give a, m, z and fail
        // here.
        QTest::newRow("order of the archive")
            << QStringList{"maps/dm/z.bsp", "maps/dm/a.bsp", "maps/dm/m.bsp"} << 2
            << QStringList{"dm/z", "dm/a", "dm/m"};
        QTest::newRow("type without maps")
            << QStringList{"maps/dm/a.bsp", "maps/lib/b_lib.bsp"} << 0 << QStringList();
    }
    // The archive's name ends in .PK3, so every row also relies on the extension being matched in
    // capitals. The found maps are appended after the built-in ones.
    void archiveEntries() {
        QFETCH(QStringList, entries);
        QFETCH(int, tag);
        QFETCH(QStringList, found);
        GameFolder folder;
        folder.addArchive("main", "mymaps.PK3", entries);
        QCOMPARE(getMapsFromDisk(folder.path(), tag), defaultMapArray(tag, true) + found);
    }

    // The scan reads a plain archive's central directory itself and leaves every other archive
    // to libzip; either way it lists exactly what libzip lists.
    void entryNamesAsLibzipGivesThem_data() {
        // readDirectly says whether the direct reader returns a list at all. False means that it
        // declines the archive, not that the archive is broken: libzip can still list many of
        // these.
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<bool>("readDirectly");
        const RawEntry dm{.name = "maps/dm/a.bsp"};
        const RawEntry tow{.name = "maps/obj/b_tow.bsp"};
        // Nine bytes in all: two for the id, two for the length 5, then one byte and a 32-bit
        // value. Rows below append bytes to it to upset the end of the extra data.
        const QByteArray timeField = extraField(0x5455, "\x03" + le32(1700000000));
        // Puts the entry under test behind an ordinary one, so its record is the second in the
        // directory and reading has to get past a good record first.
        const auto plain = [&](RawEntry entry) { return rawZipBytes({.entries = {dm, entry}}); };

        // An archive from libzip's own writer, with a folder entry and a file that is no map: the
        // entry listing must return these too, since picking out maps is a later step.
        QVERIFY(writeZipArchive(scratch.filePath("libzip.pk3"), {"maps/dm/a.bsp", "maps/", "sound/b.wav"}));
        QFile written(scratch.filePath("libzip.pk3"));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QTest::newRow("written by libzip") << written.readAll() << true;
        QTest::newRow("plain") << rawZipBytes({.entries = {dm, tow}}) << true;
        // With no entries and no comment the file is just the 22-byte end record, the smallest
        // archive there is.
        QTest::newRow("no entries") << rawZipBytes({}) << true;
        QTest::newRow("archive comment") << rawZipBytes({.entries = {dm}, .comment = "made by hand"}) << true;
        // The comment length is a 16-bit field, so 65535 is the most it can state. The end record
        // then starts 22 + 65535 = 65557 bytes before the end of the file, and the directory lies
        // before that.
        QTest::newRow("longest archive comment, directory before the searched end")
            << rawZipBytes({.entries = {dm, tow}, .comment = QByteArray(65535, 'c')}) << true;
        // The 70000 bytes of data make the file longer than the 65557 bytes that an end record
        // with the longest comment can take up, so its end is only a part of it.
        QTest::newRow("long archive, end searched in its last part")
            << rawZipBytes({.entries = {{.name = "maps/dm/big.bsp", .data = QByteArray(70000, 'd')}, tow}})
            << true;
        // One MiB of data after the local header makes the file large, while its directory record
        // stays as small as any other. The rows with it repeat shapes that small archives are
        // tested with too.
        const RawEntry large{.name = "maps/dm/large.bsp", .data = QByteArray(1 << 20, 'd')};
        QTest::newRow("large archive with a comment")
            << rawZipBytes({.entries = {large, tow}, .comment = "made by hand"}) << true;
        QTest::newRow("large archive, bytes between directory and end record")
            << rawZipBytes({.entries = {large, tow}, .beforeEndRecord = "junk"}) << true;
        // The signature and 18 zero bytes make 22 bytes, a complete end record of an empty
        // archive. Two records could then be the real one, and the direct reader leaves the choice
        // to libzip.
        QTest::newRow("large archive, a second end record in the comment")
            << rawZipBytes({.entries = {large}, .comment = "PK\x05\x06" + QByteArray(18, '\0')}) << false;
        // The 4 bytes of signature and 16 zeros are as long as a Zip64 locator and stand right
        // before the end record, where such a locator belongs.
        QTest::newRow("large archive, Zip64 locator before the end record")
            << rawZipBytes({.entries = {large}, .beforeEndRecord = "PK\x06\x07" + QByteArray(16, '\0')})
            << false;
        QTest::newRow("extra fields and an entry comment")
            << plain({.name = "maps/dm/c.bsp",
                      .extra = timeField + extraField(0x7875, "\x01\x04"),
                      .comment = "note"})
            << true;
        // Three bytes are fewer than the four of a field's id and length, so they cannot be
        // another field. Zeros are accepted as padding; the row with a single 1 byte at the same
        // place is declined.
        QTest::newRow("zero padding after the extra fields")
            << plain({.name = "maps/dm/c.bsp", .extra = timeField + QByteArray(3, '\0')}) << true;
        // A tab is accepted although it is a control character; the vertical tab in a row below is
        // not.
        QTest::newRow("tab in a name") << plain({.name = "maps/dm/c\t.bsp"}) << true;
        QTest::newRow("bytes between directory and end record")
            << rawZipBytes({.entries = {dm}, .beforeEndRecord = "junk"}) << true;

        QTest::newRow("other bytes after the extra fields")
            << plain({.name = "maps/dm/c.bsp", .extra = timeField + "\x01"}) << false;
        // The field claims 9 bytes of data but only 3 follow, so reading by the stated length
        // would run past the extra data into what comes next.
        QTest::newRow("extra field longer than its room")
            << plain({.name = "maps/dm/c.bsp", .extra = le16(0x5455) + le16(9) + "abc"}) << false;
        QTest::newRow("control character in a name, taken for CP437")
            << plain({.name = "maps/dm/c\x0b.bsp"}) << false;
        QTest::newRow("name in CP437") << plain({.name = "maps/dm/caf\x82.bsp"}) << false;
        // The same two bytes for the accented letter appear with and without the flag. Both rows
        // are declined, so the direct reader leaves the question of encoding to libzip.
        QTest::newRow("name in UTF-8 without the flag")
            << plain({.name = "maps/dm/caf\xc3\xa9.bsp"}) << false;
        QTest::newRow("name in UTF-8 with the flag")
            << plain({.name = "maps/dm/caf\xc3\xa9.bsp", .flags = 0x800}) << false;
        // The name itself is plain ASCII here; the flag together with the comment is enough to
        // leave the archive to libzip.
        QTest::newRow("UTF-8 comment under the flag")
            << plain({.name = "maps/dm/c.bsp", .flags = 0x800, .comment = "caf\xc3\xa9"}) << false;
        // The byte 0xff cannot occur in UTF-8, so the name contradicts its own flag.
        QTest::newRow("no UTF-8 under the flag")
            << plain({.name = "maps/dm/\xff.bsp", .flags = 0x800}) << false;
        const QByteArray stored = "maps/dm/cafe.bsp";
        // The field carries a version byte, the CRC of the stored name and another name in UTF-8.
        // The CRC has to match the stored name for the field to apply, which is why it is computed
        // from stored and not written as a constant.
        QTest::newRow("Unicode path field")
            << plain(
                   {.name = stored,
                    .extra = extraField(0x7075, "\x01" + le32(crc32Of(stored)) + "maps/dm/caf\xc3\xa9.bsp")})
            << false;
        // The length is given because a plain literal would end at the NUL: 13 characters of the
        // name, the NUL and the x make 15.
        QTest::newRow("NUL in a name") << plain({.name = QByteArray("maps/dm/c.bsp\0x", 15)}) << false;
        // The value 0xffffffff in the 32-bit sizes says that the real ones are in the Zip64 field,
        // here two 64-bit zeros. The next row has the same marker with no field to look in.
        QTest::newRow("Zip64 sizes") << plain({.name = "maps/dm/c.bsp",
                                               .extra = extraField(0x0001, le64(0) + le64(0)),
                                               .directorySize = 0xffffffff})
                                     << false;
        QTest::newRow("Zip64 marker without its field")
            << plain({.name = "maps/dm/c.bsp", .directorySize = 0xffffffff}) << false;
        QTest::newRow("WinZip AES without its field")
            << plain({.name = "maps/dm/c.bsp", .method = 99}) << false;
        // The directory holds two records while the end record counts one. The row after it counts
        // three, so a disagreement in either direction is declined.
        QTest::newRow("more records than counted")
            << rawZipBytes({.entries = {dm, tow}, .countedEntries = 1}) << false;
        QTest::newRow("fewer records than counted")
            << rawZipBytes({.entries = {dm, tow}, .countedEntries = 3}) << false;
        QTest::newRow("split archive") << rawZipBytes({.entries = {dm}, .disk = 1}) << false;
        QTest::newRow("a second end record in the comment")
            << rawZipBytes({.entries = {dm}, .comment = "PK\x05\x06" + QByteArray(18, '\0')}) << false;
        // With one entry the local header takes 30 + 13 = 43 bytes, so the directory starts at
        // offset 43. This row states 44 and the next one 42.
        QTest::newRow("directory said to start later")
            << rawZipBytes({.entries = {dm}, .directoryOffsetShift = 1}) << false;
        QTest::newRow("directory said to start earlier")
            << rawZipBytes({.entries = {dm}, .directoryOffsetShift = -1}) << false;
        QTest::newRow("Zip64 locator before the end record")
            << rawZipBytes({.entries = {dm}, .beforeEndRecord = "PK\x06\x07" + QByteArray(16, '\0')})
            << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // Only the four bytes of the signature, without the 18 that have to follow; reading the
        // fields behind it would go past the end of the file.
        QTest::newRow("shorter than an end record") << QByteArray("PK\x05\x06") << false;
        QTest::newRow("not an archive") << QByteArray(100, 'x') << false;
    }
    // Compares three listings of the same file: libzip's, the direct reader's and the one the scan
    // uses. The route is checked as well as the names, because a reader that always declined would
    // otherwise pass unnoticed.
    void entryNamesAsLibzipGivesThem() {
        QFETCH(QByteArray, archive);
        QFETCH(bool, readDirectly);
        QTemporaryDir dir;
        const QString path = dir.filePath("addon.pk3");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(archive), archive.size());
        // Flushes the buffered bytes, so that libzip and the reader, which open the file by its
        // path, see all of it.
        file.close();
        const QStringList fromLibzip = libzipEntryNames(path);
        const std::optional<QStringList> direct = ZipDirectory::plainEntryNames(path);
        QCOMPARE(direct.has_value(), readDirectly);
        if (direct)
            QCOMPARE(*direct, fromLibzip);
        // Must match by either route. For files that libzip cannot open, both lists are empty.
        QCOMPARE(archiveEntryNames(path), fromLibzip);
    }

    // A large archive is read as a plain reader reads it: its last bytes for the end record, then
    // its central directory with the record; a comment makes it search the end as libzip does.
    void largeArchiveReadsOnlyItsEndAndDirectory_data() {
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<qint64>("mostRead");
        const QList<RawEntry> entries{{.name = "maps/dm/a.bsp", .data = QByteArray(1 << 20, 'a')},
                                      {.name = "maps/obj/b_tow.bsp", .data = QByteArray(1 << 20, 'b')}};
        // A directory record has 46 fixed bytes and then the name; the names are 13 and 18
        // characters long, which gives 92 + 31 = 123 bytes.
        const qint64 directory = 2 * 46 + 13 + 18;
        // 42 bytes from the end, then the directory with the 22-byte end record: 42 + 123 + 22 =
        // 187 bytes of a file of more than two MiB.
        QTest::newRow("no comment") << QByteArray() << 42 + directory + 22;
        // The search for the end record adds 65536 bytes, so the limit is 42 + 65536 + 42 + 123 =
        // 65743. That is still far below the size of either entry's data.
        QTest::newRow("comment") << QByteArray("made by hand") << 42 + 65536 + 42 + directory;
    }
    void largeArchiveReadsOnlyItsEndAndDirectory() {
        QFETCH(QByteArray, comment);
        QFETCH(qint64, mostRead);
        const QByteArray archive =
            rawZipBytes({.entries = {{.name = "maps/dm/a.bsp", .data = QByteArray(1 << 20, 'a')},
                                     {.name = "maps/obj/b_tow.bsp", .data = QByteArray(1 << 20, 'b')}},
                         .comment = comment});
        // Sums the lengths asked for, so a range read twice counts twice.
        qint64 read = 0;
        // This overload takes the size and a function that delivers bytes, which lets the test
        // watch each read without a file.
        const std::optional<QStringList> names =
            ZipDirectory::plainEntryNames(archive.size(), [&](qint64 offset, qint64 length) {
                read += length;
                return archive.mid(offset, length);
            });
        QCOMPARE(names, std::optional<QStringList>({"maps/dm/a.bsp", "maps/obj/b_tow.bsp"}));
        // The second argument is printed on failure, so the log shows how many bytes were asked
        // for.
        QVERIFY2(read <= mostRead, qPrintable(QString::number(read)));
    }

    // An end record inside a large archive's file data, as an empty archive stored last in it
    // leaves, is not where a reader from the end looks: the archive's own record is taken, as
    // the game's engine takes it (libzip takes the first it finds and sees an empty archive).
    void endRecordInFileDataIsNotTaken() {
        // The inner record sits directly before the directory, which takes 46 + 13 + 46 + 9 = 114
        // bytes. It therefore starts only 22 + 114 + 22 = 158 bytes before the end of the file,
        // well within reach of a search there.
        const QByteArray archive =
            rawZipBytes({.entries = {{.name = "maps/dm/a.bsp", .data = QByteArray(70000, 'a')},
                                     {.name = "inner.zip", .data = "PK\x05\x06" + QByteArray(18, '\0')}}});
        QTemporaryDir dir;
        const QString path = dir.filePath("addon.pk3");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(archive), archive.size());
        file.close();
        // Compared with a written list and not with libzipEntryNames, since the two are meant to
        // differ for this archive.
        QCOMPARE(archiveEntryNames(path), (QStringList{"maps/dm/a.bsp", "inner.zip"}));
    }

    // The folders are filled in the reverse of the expected order, so a scan that followed their
    // creation would fail. The result has to be main, mainta, maintt.
    void foldersInOrderDuplicatesKept() {
        GameFolder folder;
        folder.addArchive("maintt", "c.pk3", {"maps/dm/third.bsp"});
        folder.addArchive("mainta", "b.pk3", {"maps/dm/second.bsp"});
        folder.addArchive("main", "a.pk3", {"maps/dm/first.bsp", "maps/dm/MP_Malta_DM.bsp"});
        folder.addArchive("main", "a2.pk3", {"maps/dm/first.bsp"});
        // Skips the 9 + 7 = 16 built-in maps. Five are left: three from the archives of main and
        // one from each of the other folders.
        QStringList found = getMapsFromDisk(folder.path(), 1).mid(16);
        QCOMPARE(found.size(), 5);
        // The two archives of main may come in either listing order; the folders may not.
        QCOMPARE(found.count("dm/first"), 2);
        QVERIFY(found.indexOf("dm/MP_Malta_DM") < 3);
        QCOMPARE(found.mid(3), QStringList({"dm/second", "dm/third"}));
    }

    // Each bad file is passed over by itself: the good archive in the next folder must still
    // deliver its map.
    void damagedArchivesContributeNothing() {
        GameFolder folder;
        folder.addFile("main", "garbage.pk3", QByteArray("this is not a zip archive at all"));
        folder.addFile("main", "empty.pk3", QByteArray());
        QTemporaryDir scratch;
        QVERIFY(writeZipArchive(scratch.filePath("whole.pk3"), {"maps/dm/lost.bsp"}));
        QFile whole(scratch.filePath("whole.pk3"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        // The local header has 30 bytes and the name 16, so 40 bytes end in the middle of the
        // name, and no directory or end record is left.
        folder.addFile("main", "truncated.pk3", whole.readAll().left(40));
        // A folder whose name ends like an archive, to show that a matching name alone adds
        // nothing.
        QVERIFY(QDir(folder.path()).mkpath("main/folder.pk3"));
        folder.addArchive("mainta", "good.pk3", {"maps/dm/kept.bsp"});
        QCOMPARE(getMapsFromDisk(folder.path(), 1), stockDmMaps + originalDmMaps + QStringList{"dm/kept"});
    }

    // Without archives, or without the game folder itself, the result is the built-in list and not
    // an empty one.
    void emptyAndMissingFolders() {
        GameFolder folder;
        QVERIFY(QDir(folder.path()).mkpath("main"));
        QCOMPARE(getMapsFromDisk(folder.path(), 4), defaultMapArray(4, true));
        QCOMPARE(getMapsFromDisk(folder.path() + "/missing", 1), stockDmMaps + originalDmMaps);
    }

    // Maps are joined by single spaces with no space at either end; a map that occurs twice is
    // written twice.
    void joinedList_data() {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<QString>("joined");
        QTest::newRow("empty") << QStringList() << QString();
        QTest::newRow("one map") << QStringList{"dm/a"} << "dm/a";
        QTest::newRow("a map twice") << QStringList{"dm/a", "obj/b", "dm/a"} << "dm/a obj/b dm/a";
    }
    void joinedList() {
        QFETCH(QStringList, maps);
        QFETCH(QString, joined);
        QCOMPARE(joinMapList(maps), joined);
    }

    // The editor

    void editorStartsWithGameTypes() {
        // No scan has run and no rotation is set, so both titles count 0 although the six game
        // types are already in the pop-up.
        EditorFixture f;
        QCOMPARE(f.gameType.count(), 6);
        // Each item carries its tag as data, so the type can be read from the item without relying
        // on its title.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(f.gameType.itemData(i).toInt(), i + 1);
        QCOMPARE(f.selectedTitle(), QString("Maps in rotation (0)"));
        QCOMPARE(f.availableTitle(), QString("Available maps (0)"));
        QCOMPARE(f.selectedMaps.model()->columnCount(), 1);
        QCOMPARE(f.selectedMaps.selectionMode(), QAbstractItemView::ExtendedSelection);
    }

    void tablesGetTheirModelsWhenFirstShown() {
        // Until the Maps tab is opened the tables have no models; the editor keeps its lists,
        // and each table shows them, titled, when it first shows.
        EditorFixture f(EditorFixture::Tables::NotYetShown);
        // Both calls are made while the tables have no models, so the results can only be held by
        // the editor itself.
        f.editor.getMapsFromDisk();
        f.editor.setDefaultRotation();
        QVERIFY(!f.availableMaps.model());
        QVERIFY(!f.selectedMaps.model());
        QCOMPARE(f.editor.selectedMapArray(), stockDmMaps);
        f.availableMaps.show();
        f.selectedMaps.show();
        QCOMPARE(f.availableTitle(), QString("Available maps (%1)").arg(f.editor.availableMapArray().size()));
        QCOMPARE(f.selectedTitle(), QString("Maps in rotation (9)"));
        QCOMPARE(f.selectedMaps.model()->rowCount(), 9);
        // Moving a row shows that a model attached late is fully connected: the second map becomes
        // the first, and the selection moves with it to row 0.
        f.select(f.selectedMaps, {1});
        f.upButton.click();
        QCOMPARE(f.editor.selectedMapArray().first(), stockDmMaps.at(1));
        QCOMPARE(f.selection(f.selectedMaps), QList<int>({0}));
    }

    // 49 maps and three picked ones would make 52. One fits below the limit of 50 and each of the
    // two refused maps gives a beep, yet the click counts as a single edit.
    void addBeyondFifty() {
        EditorFixture f;
        f.editor.getMapsFromDisk();
        f.editor.setRotation(numbered("dm/r", 49));
        // Setting the rotation from code is not an edit by the user and emits nothing.
        QCOMPARE(f.edits.count(), 0);
        f.select(f.availableMaps, {5, 2, 9});
        f.addButton.click();
        QCOMPARE(f.editor.selectedMapArray().size(), 50);
        // Maps are added in row order and not in the order of picking: row 2 gets the last place,
        // although row 5 was picked first.
        QCOMPARE(f.editor.selectedMapArray().last(), QString("dm/MP_Brest_DM"));
        QCOMPARE(f.dialogs.beeps, 2);
        QVERIFY(!f.addButton.isEnabled());
        QCOMPARE(f.selectedTitle(), QString("Maps in rotation (50)"));
        QCOMPARE(f.edits.count(), 1);
        QCOMPARE(f.selection(f.availableMaps), QList<int>({2, 5, 9}));
    }

    // Pressing Add with nothing picked changes nothing, so it must neither report an edit nor
    // beep.
    void addWithoutSelectionOnlyRepublishes() {
        EditorFixture f;
        f.editor.getMapsFromDisk();
        f.addButton.click();
        QCOMPARE(f.editor.selectedMapArray(), QStringList());
        QCOMPARE(f.edits.count(), 0);
        QCOMPARE(f.dialogs.beeps, 0);
    }

    // The rotation may not become empty through Remove. With all four rows picked three go, the
    // last one stays with one beep, and the button is disabled as long as a single map is left.
    void removeKeepsTheLast() {
        EditorFixture f;
        f.editor.setRotation({"dm/a", "dm/b", "dm/c", "dm/d"});
        QVERIFY(f.removeButton.isEnabled());
        f.select(f.selectedMaps, {0, 1, 2, 3});
        f.removeButton.click();
        QCOMPARE(f.editor.selectedMapArray(), QStringList{"dm/d"});
        QCOMPARE(f.dialogs.beeps, 1);
        QVERIFY(!f.removeButton.isEnabled());
        QCOMPARE(f.editor.mapRotation(), QString("dm/d"));
        QCOMPARE(f.edits.count(), 1);
    }

    void removeSomeRows() {
        EditorFixture f;
        f.editor.setRotation({"dm/a", "dm/b", "dm/c", "dm/d", "dm/e"});
        // Rows 3 and 1 are dm/d and dm/b. If row 1 were removed first without allowing for the
        // shift, row 3 would by then hold dm/e and the wrong map would go.
        f.select(f.selectedMaps, {3, 1});
        f.removeButton.click();
        QCOMPARE(f.editor.selectedMapArray(), QStringList({"dm/a", "dm/c", "dm/e"}));
        QCOMPARE(f.dialogs.beeps, 0);
    }

    // A picked block moves by one row and the neighbour it passes lands on its other side: moving
    // rows 2 and 3 down puts m4 before m2. The selection column expects the same maps to stay
    // picked in their new rows.
    void moves_data() {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("selection");
        QTest::addColumn<bool>("edited");
        const QStringList start{"m0", "m1", "m2", "m3", "m4"};
        QTest::newRow("down") << true << QList<int>{2, 3} << QStringList{"m0", "m1", "m4", "m2", "m3"}
                              << QList<int>{3, 4} << true;
        QTest::newRow("up") << false << QList<int>{1, 2} << QStringList{"m1", "m2", "m0", "m3", "m4"}
                            << QList<int>{0, 1} << true;
        QTest::newRow("one row down")
            << true << QList<int>{0} << QStringList{"m1", "m0", "m2", "m3", "m4"} << QList<int>{1} << true;
        // A block already at the edge stays as it is. Its maps must not change places with each
        // other, and no edit is reported.
        QTest::newRow("down at the bottom") << true << QList<int>{3, 4} << start << QList<int>{3, 4} << false;
        QTest::newRow("up at the top") << false << QList<int>{0, 1} << start << QList<int>{0, 1} << false;
        QTest::newRow("down, nothing selected") << true << QList<int>{} << start << QList<int>{} << false;
        QTest::newRow("up, nothing selected") << false << QList<int>{} << start << QList<int>{} << false;
    }
    void moves() {
        QFETCH(bool, down);
        QFETCH(QList<int>, rows);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, selection);
        QFETCH(bool, edited);
        EditorFixture f;
        f.editor.setRotation({"m0", "m1", "m2", "m3", "m4"});
        f.select(f.selectedMaps, rows);
        (down ? f.downButton : f.upButton).click();
        QCOMPARE(f.editor.selectedMapArray(), order);
        QCOMPARE(f.selection(f.selectedMaps), selection);
        QCOMPARE(f.edits.count(), edited ? 1 : 0);
        QCOMPARE(f.editor.mapRotation(), order.join(' '));
    }

    // A type without maps is the one case here in which the rotation becomes empty. Remove is
    // disabled then, while Add stays enabled.
    void gameTypeWithoutMaps() {
        EditorFixture f;
        f.editor.getMapsFromDisk();
        f.editor.setDefaultRotation();
        QCOMPARE(f.editor.selectedMapArray(), stockDmMaps);
        // Drops the signals of the preparation, so that the count at the end belongs to the change
        // of type.
        f.edits.clear();
        f.gameType.setCurrentIndex(5);
        // setCurrentIndex() does not emit activated(), which Qt sends only for a choice made by
        // the user, so the test emits it to play that part.
        emit f.gameType.activated(5);
        QCOMPARE(f.editor.selectedMapArray(), QStringList());
        QCOMPARE(f.selectedTitle(), QString("Maps in rotation (0)"));
        QCOMPARE(f.availableTitle(), QString("Available maps (0)"));
        QVERIFY(!f.removeButton.isEnabled());
        QVERIFY(f.addButton.isEnabled());
        QCOMPARE(f.editor.mapRotation(), QString());
        QCOMPARE(f.editor.availableMapList(), QString());
        QVERIFY(f.edits.count() >= 1);
    }

    // Index 4 is tag 5, which takes only maps ending in _tow. The archive therefore adds one of
    // its two maps, and 4 built-in maps + 1 = 5 are available.
    void gameTypeRebuildsBothLists() {
        EditorFixture f;
        f.folder.addArchive("main", "tow.pk3", {"maps/obj/mp_new_tow.bsp", "maps/obj/mp_plain.bsp"});
        f.gameType.setCurrentIndex(4);
        emit f.gameType.activated(4);
        QCOMPARE(f.editor.selectedMapArray(), defaultMapArray(5, false));
        QCOMPARE(f.editor.availableMapArray(), defaultMapArray(5, true) + QStringList{"obj/mp_new_tow"});
        QCOMPARE(f.availableTitle(), QString("Available maps (5)"));
        QCOMPARE(f.editor.availableMapList(), f.editor.availableMapArray().join(' '));
    }

    // A picked row stays picked only while it holds the same map: after a new game type the old
    // rows would point at maps nobody chose, and Add or Remove would act on them.
    void selectionFollowsTheMapsNotTheRows() {
        EditorFixture f;
        f.editor.getMapsFromDisk();
        f.editor.setDefaultRotation();
        f.select(f.availableMaps, {0, 2});
        f.select(f.selectedMaps, {1, 3});
        f.folder.addArchive("main", "new.pk3", {"maps/dm/fresh.bsp"});
        f.refreshButton.click(); // same maps in the same rows, one more at the end
        QCOMPARE(f.selection(f.availableMaps), QList<int>({0, 2}));

        // Index 3 is tag 4, with other maps in both tables. The rotation was still the stock one,
        // so the change goes through without a question.
        f.gameType.setCurrentIndex(3);
        emit f.gameType.activated(3);
        QCOMPARE(f.selection(f.availableMaps), QList<int>());
        QCOMPARE(f.selection(f.selectedMaps), QList<int>());
        const QStringList rotation = f.editor.selectedMapArray();
        // With nothing picked in either table both buttons must leave the rotation alone; a
        // leftover row would be added or removed here.
        f.addButton.click();
        f.removeButton.click();
        QCOMPARE(f.editor.selectedMapArray(), rotation);

        // The same rule for a rotation set from code: row 0 held obj/obj_team1 and now holds
        // obj/other, so it does not stay picked.
        f.select(f.selectedMaps, {0});
        f.editor.setRotation({"obj/other", "obj/obj_team2"});
        QCOMPARE(f.selection(f.selectedMaps), QList<int>());
    }

    // The administrator's choice of game type: the type already chosen keeps the rotation, another
    // replaces it, asking first when the rotation holds maps of someone's choosing.
    void choosingAGameType_data() {
        QTest::addColumn<QStringList>("rotation"); // empty: the stock maps of Free-For-All
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("replaced");
        // Two maps, which is where the 2 in the expected question comes from.
        const QStringList edited{"dm/MP_Stadt_DM", "dm/mine"};
        // An empty answer stands for no question expected. Choosing index 0 again is the type
        // already set, so even an edited rotation is kept without asking.
        QTest::newRow("same type, stock rotation") << QStringList{} << 0 << QString() << false << false;
        QTest::newRow("same type, edited rotation") << edited << 0 << QString() << false << false;
        QTest::newRow("other type, stock rotation") << QStringList{} << 3 << QString() << false << true;
        QTest::newRow("other type, edited, replaced")
            << edited << 3 << QStringLiteral("Replace Rotation") << true << true;
        QTest::newRow("other type, edited, cancelled")
            << edited << 3 << QStringLiteral("Cancel") << true << false;
    }
    // An empty rotation column means that the default rotation is set, which does not count as
    // edited; any other list is set as given and does. That difference decides whether the
    // question appears.
    void choosingAGameType() {
        QFETCH(QStringList, rotation);
        QFETCH(int, chosen);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(bool, replaced);
        EditorFixture f;
        if (rotation.isEmpty())
            f.editor.setDefaultRotation();
        else
            f.editor.setRotation(rotation);
        // Taken before the choice, so the rows that keep the rotation can compare with exactly
        // what was there.
        const QStringList before = f.editor.selectedMapArray();
        f.edits.clear();
        // The answer has to be in place before activated() is emitted, because the question is
        // asked and answered while that signal is handled.
        if (!answer.isEmpty())
            f.dialogs.setNextAnswer(answer);
        f.gameType.setCurrentIndex(chosen);
        emit f.gameType.activated(chosen);

        QCOMPARE(f.dialogs.alerts.size(), asked ? 1 : 0);
        if (asked) {
            const TestDialogs::Alert& alert = f.dialogs.alerts.constFirst();
            QCOMPARE(alert.title, QStringLiteral("Replace the map rotation?"));
            QCOMPARE(alert.message,
                     QStringLiteral("Objective comes with its own stock maps. They replace all 2 "
                                    "maps of the edited rotation; Cancel keeps the rotation "
                                    "and Free-For-All."));
            QCOMPARE(alert.buttons, (QStringList{"Replace Rotation", "Cancel"}));
            QCOMPARE(alert.kind, AlertKind::Question);
        }
        QCOMPARE(f.editor.selectedMapArray(),
                 replaced ? defaultMapArray(gameTypeTag(chosen), false) : before);
        // An edit is reported exactly when the rotation was replaced; cancelling or choosing the
        // same type reports none.
        QCOMPARE(f.edits.isEmpty(), !replaced);
        // Cancel puts the game type back; the rotation and the pop-up always agree.
        QCOMPARE(f.gameType.currentIndex(), replaced ? chosen : 0);
        // The rotation still counts as edited only if it was edited before and kept. After a
        // replacement it holds stock maps again, and the next change of type need not ask.
        QCOMPARE(f.editor.rotationEdited(), !rotation.isEmpty() && !replaced);
    }

    // Setting the index from code, without activated(), does not touch the rotation and reports no
    // edit, so a game type can be set next to a rotation that is already there.
    void documentGameTypeKeepsRotation() {
        EditorFixture f;
        f.editor.setRotation({"dm/kept"});
        f.gameType.setCurrentIndex(3);
        QCOMPARE(f.editor.selectedMapArray(), QStringList{"dm/kept"});
        QCOMPARE(f.edits.count(), 0);
    }

    // A new scan changes only the available maps: one archive raises the count from 16 to 17, with
    // the new map at the end, while the rotation stays the same and no edit is reported.
    void refreshRescansWithoutEdit() {
        EditorFixture f;
        f.editor.setDefaultRotation();
        f.editor.getMapsFromDisk();
        QCOMPARE(f.availableTitle(), QString("Available maps (16)"));
        f.folder.addArchive("main", "new.pk3", {"maps/dm/fresh.bsp"});
        f.edits.clear();
        f.refreshButton.click();
        QCOMPARE(f.availableTitle(), QString("Available maps (17)"));
        QCOMPARE(f.editor.availableMapArray().last(), QString("dm/fresh"));
        QCOMPARE(f.editor.selectedMapArray(), stockDmMaps);
        QCOMPARE(f.edits.count(), 0);
        f.editor.clearAvailable();
        QCOMPARE(f.availableTitle(), QString("Available maps (0)"));
        QCOMPARE(f.editor.availableMapList(), QString());
    }

    void rotationString_data() {
        QTest::addColumn<QList<int>>("adds");
        QTest::addColumn<QString>("rotation");
        QTest::newRow("one map") << QList<int>{0} << "dm/MP_Bahnhof_DM";
        QTest::newRow("a map twice") << QList<int>{0, 0} << "dm/MP_Bahnhof_DM dm/MP_Bahnhof_DM";
        // Row 15 is the last of the 16 available maps, dm/mohdm7. It is added before row 1, so the
        // string has to follow the order of adding and not that of the rows.
        QTest::newRow("two maps") << QList<int>{15, 1} << "dm/mohdm7 dm/MP_Bazaar_DM";
    }
    void rotationString() {
        QFETCH(QList<int>, adds);
        QFETCH(QString, rotation);
        EditorFixture f;
        f.editor.getMapsFromDisk();
        f.editor.setRotation({});
        // Picks and adds one row at a time, since a single click would add several picked rows in
        // table order and could not add the same map twice.
        for (const int row : adds) {
            f.select(f.availableMaps, {row});
            f.addButton.click();
        }
        QCOMPARE(f.editor.mapRotation(), rotation);
    }

    // The editor's enabled state outranks the rules for single buttons: two maps would normally
    // enable Remove, but not while the editor is off.
    void disabledEditorStaysDisabled() {
        EditorFixture f;
        f.editor.setEditorEnabled(false);
        const QList<QWidget*> controls{&f.addButton,     &f.removeButton,  &f.upButton, &f.downButton,
                                       &f.defaultButton, &f.refreshButton, &f.gameType};
        for (QWidget* control : controls)
            QVERIFY(!control->isEnabled());
        f.editor.setRotation({"dm/a", "dm/b"});
        QVERIFY(!f.addButton.isEnabled());
        QVERIFY(!f.removeButton.isEnabled());
        // Back to one map before enabling, so the buttons must be worked out again from the
        // present rotation: all controls come on except Remove, which would take the last map.
        f.editor.setRotation({"dm/a"});
        f.editor.setEditorEnabled(true);
        for (QWidget* control : controls)
            QCOMPARE(control->isEnabled(), control != &f.removeButton);
    }
};

// Supplies main() with the application object that the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMaps)
#include "test_maps.moc"
