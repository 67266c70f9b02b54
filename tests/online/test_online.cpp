/*
 * Drives the online code against an HTTP server started by the test itself and checks both ends of
 * the exchange: the request targets that arrived, and what the caller made of the reply. The
 * service addresses travel through environment variables, which init() sets from a fresh server
 * before a test body runs, so client objects are created after that point. Rows in the _data
 * functions carry prepared Reply values; the matching test hands one to the server, makes the
 * call, and compares outcome, console text or alert. Time limits are checked with a running clock,
 * and the cancellation and background tests make their request while the test goes on.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "TestHttpServer.h"
#include "online/BackgroundUpdateCheck.h"
#include "online/HttpCancellation.h"
#include "online/HttpClient.h"
#include "online/ServerList.h"
#include "online/UpdateCheck.h"
#include "online/UrlEscaping.h"
#include "online/WebAddresses.h"

#include <plist/plist.h>

#include <memory>
#include <optional>
#include <thread>

using Reply = TestHttpServer::Reply;
using Behaviour = TestHttpServer::Behaviour;

namespace {

// The root is pasted in without escaping or checking. Callers supply ready-made XML, and one row
// passes an unclosed dictionary on purpose.
QByteArray xmlPlist(const QByteArray& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           root + "\n</plist>\n";
}

// Builds the dictionary through libplist, so the bytes are what a real writer of the binary format
// would produce. Values are stored as strings, whatever they look like.
QByteArray binaryPlist(const QList<std::pair<const char*, const char*>>& entries) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : entries)
        plist_dict_set_item(dict, key, plist_new_string(value));
    // plist_to_bin allocates this buffer and leaves it to the caller. QByteArray makes its own
    // copy, so the buffer can be freed straight after; freeing the dictionary also frees the
    // string nodes, which plist_dict_set_item handed over to it.
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(dict, &data, &length);
    QByteArray bytes(data, length);
    free(data);
    plist_free(dict);
    return bytes;
}

// Fields other than body and status keep the defaults of Reply, so a row that needs extra headers
// or no length sets them on the returned value.
Reply answer(const QByteArray& body, int status = 200) {
    Reply reply;
    reply.body = body;
    reply.status = status;
    return reply;
}

// For rows where no usable HTTP answer comes back: the connection is closed at once, or held open
// without a word, as the behaviour says.
Reply silence(Behaviour behaviour) {
    Reply reply;
    reply.behaviour = behaviour;
    return reply;
}

// A short leash for the cases where the service never answers, so the test does not wait 10 s.
HttpClient impatientClient() {
    // Both limits lie far below the 3000 ms that silentServiceGivesNoReplyWithinTheTimeOut allows,
    // which leaves room for a slow machine.
    HttpClient http;
    http.setTimeouts(std::chrono::milliseconds(300), std::chrono::milliseconds(600));
    return http;
}

// Begins with a line break and ends without one, so the result that follows lands on the same
// line. The sign-on and sign-off tests expect it as a console call of its own, before the result.
const QString announcement = QStringLiteral("\nConnecting to the main MRV server... ");

} // namespace

// Qt Test finds the slots by name: a slot ending in _data fills the table for the slot of the same
// name without the ending, which then runs once for each row. Renaming one of a pair without the
// other breaks the link.
class TestOnline : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;

    // The update address is made by plain joining, so base should end in a slash when the update
    // check is used. The sign-off test passes a base without one, but asks for the server list
    // alone.
    void pointServicesAt(const QByteArray& base) {
        qputenv("MORVANE_SERVER_LIST_URL", base);
        qputenv("MORVANE_UPDATE_URL", base + "updates/version.plist");
    }

private Q_SLOTS:
    // Runs once, before the first init(), so it is in force before any server is created or
    // request made.
    void initTestCase() { TestHttpServer::keepRequestsLocal(); }

    // Runs before every data row, not just every function. A new server starts with no recorded
    // requests, which is what lets tests compare the whole list of targets, and its address has to
    // be published again each time.
    void init() {
        server = std::make_unique<TestHttpServer>();
        pointServicesAt(server->baseUrl());
    }

    // Also runs after a failed comparison has left the test early. Resetting is harmless where the
    // test has already dropped the server itself.
    void cleanup() { server.reset(); }

    void escapesOnLatin1Bytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("escaped");
        QTest::newRow("letters and digits") << "azAZ09" << QByteArray("azAZ09");
        QTest::newRow("unreserved marks") << "-_.!~*'()" << QByteArray("-_.!~*'()");
        // Characters with a meaning in URLs pass through unchanged. The sign-on row with equals
        // and plus signs inside its values follows from this.
        QTest::newRow("reserved characters") << ";/?:@&=+$," << QByteArray(";/?:@&=+$,");
        QTest::newRow("space") << "a b" << QByteArray("a%20b");
        QTest::newRow("delimiters") << "\"#%<>" << QByteArray("%22%23%25%3C%3E");
        QTest::newRow("unwise") << "[]{}\\^`|" << QByteArray("%5B%5D%7B%7D%5C%5E%60%7C");
        // The control characters below the space and DEL at 0x7F are both escaped, with upper-case
        // hexadecimal digits and a leading zero: a tab, 0x09, gives %09.
        QTest::newRow("controls") << QStringLiteral("\t\n\r") + QChar(0x7F) << QByteArray("%09%0A%0D%7F");
        // One Latin-1 byte, E9, gives one escape. UTF-8 would have given two, %C3%A9.
        QTest::newRow("e acute") << QStringLiteral("Caf\u00E9") << QByteArray("Caf%E9");
        QTest::newRow("top of Latin-1") << QStringLiteral("\u00A0\u00FF") << QByteArray("%A0%FF");
        // The euro sign has no Latin-1 byte and becomes a question mark, which is then escaped to
        // %3F. A question mark typed in the text stays as it is, as the row of reserved characters
        // shows.
        QTest::newRow("beyond Latin-1") << QStringLiteral("5\u20AC") << QByteArray("5%3F");
        // QString holds U+1D11E as two UTF-16 units. Converting unit by unit would give %3F%3F;
        // the expected text has a single replacement between x and y.
        QTest::newRow("beyond the BMP is one character")
            << QStringLiteral("x\U0001D11Ey") << QByteArray("x%3Fy");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void escapesOnLatin1Bytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, escaped);
        QCOMPARE(escapeUrlText(text), escaped);
    }

    // The expected targets fix the order of the parameters as well as their escaping, since the
    // test compares the bytes of the whole target.
    void signOnRequest_data() {
        QTest::addColumn<QString>("serverId");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<QString>("adminName");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("port");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("typical configuration")
            << "4711"
            << "Linux power server"
            << "Vellamy"
            << "Earth, Universe" << 12203
            << QByteArray("/mrvservers/submit.php?mode=signon&id=4711&hostname=Linux%20power%20server"
                          "&adminname=Vellamy&gametype=mrvsrv&location=Earth,%20Universe&netport=12203");
        // An empty id still sends its parameter, as "id=", rather than leaving it out.
        QTest::newRow("first sign-on has an empty id")
            << ""
            << "Box"
            << "Al"
            << "Here" << 1
            << QByteArray("/mrvservers/submit.php?mode=signon&id=&hostname=Box&adminname=Al&gametype=mrvsrv"
                          "&location=Here&netport=1");
        QTest::newRow("accent in the location")
            << "7"
            << "Box"
            << "Al" << QStringLiteral("Caf\u00E9") << 12203
            << QByteArray("/mrvservers/submit.php?mode=signon&id=7&hostname=Box&adminname=Al&gametype=mrvsrv"
                          "&location=Caf%E9&netport=12203");
        // The port is written as a signed decimal number with no range check on the way, so -5
        // arrives as netport=-5.
        QTest::newRow("equals and plus stay inside values")
            << "a=b"
            << "1+1=2"
            << "x+y"
            << "p=q" << -5
            << QByteArray(
                   "/mrvservers/submit.php?mode=signon&id=a=b&hostname=1+1=2&adminname=x+y&gametype=mrvsrv"
                   "&location=p=q&netport=-5");
        // "100%" must become "100%25". A second pass of escaping, for instance by a URL class
        // given the finished text, would turn it into "100%2525".
        QTest::newRow("percent in a value is escaped once")
            << ""
            << "100%"
            << "Al"
            << "Here" << 2
            << QByteArray(
                   "/mrvservers/submit.php?mode=signon&id=&hostname=100%25&adminname=Al&gametype=mrvsrv"
                   "&location=Here&netport=2");
    }
    void signOnRequest() {
        QFETCH(QString, serverId);
        QFETCH(QString, serverName);
        QFETCH(QString, adminName);
        QFETCH(QString, location);
        QFETCH(int, port);
        QFETCH(QByteArray, target);
        ServerSettings settings;
        settings.serverName = serverName;
        settings.adminName = adminName;
        settings.serverLocation = location;
        settings.netPort = port;
        // The reply does not matter here, so the server hangs up once it has the request and the
        // call comes back without waiting for a time-out.
        server->setStandingReply(silence(Behaviour::CloseAtOnce));
        ServerList().mrvServerSignOn(serverId, settings, [](const QString&) {});
        // Comparing the complete list also proves that a closed connection does not lead to a
        // second attempt.
        QCOMPARE(server->requestTargets(), QList<QByteArray>{target});
    }

    // An ID stored before IDs were bounded is not sent back: the request goes out as a first sign-on.
    void storedIdTooLongIsNotSent_data() {
        // The two rows sit on either side of the limit: 128 characters are sent back, 129 are
        // replaced by an empty id.
        QTest::addColumn<qsizetype>("length");
        QTest::addColumn<bool>("sent");
        QTest::newRow("at its longest") << qsizetype(128) << true;
        QTest::newRow("one too long") << qsizetype(129) << false;
    }
    void storedIdTooLongIsNotSent() {
        QFETCH(qsizetype, length);
        QFETCH(bool, sent);
        const QString id(length, u'5');
        server->setStandingReply(silence(Behaviour::CloseAtOnce));
        ServerList().mrvServerSignOn(id, ServerSettings(), [](const QString&) {});
        // Checked before constFirst(), which must not be called on an empty list. On a mismatch
        // QCOMPARE leaves the function.
        QCOMPARE(server->requestTargets().size(), 1);
        // The "&hostname=" at the end of the prefix matters. Without it the row with 129
        // characters would expect just "id=" and would match even if the long id had been sent.
        QCOMPARE(server->requestTargets().constFirst().startsWith(
                     "/mrvservers/submit.php?mode=signon&id=" + (sent ? id.toLatin1() : QByteArray()) +
                     "&hostname="),
                 true);
    }

    // Covers two things at once: sign-off differs from sign-on in its mode parameter alone, and a
    // base address without its closing slash still gives a path with exactly one. The names,
    // location and port expected here are the defaults of ServerSettings, so changing a default
    // changes this text.
    void signOffRequestAndBaseWithoutSlash() {
        QByteArray base = server->baseUrl();
        base.chop(1);
        pointServicesAt(base);
        server->setStandingReply(silence(Behaviour::CloseAtOnce));
        ServerList().mrvServerSignOff(QStringLiteral("9"), ServerSettings(), [](const QString&) {});
        QCOMPARE(
            server->requestTargets(),
            QList<QByteArray>{"/mrvservers/submit.php?mode=signoff&id=9&hostname=Linux%20power%20server"
                              "&adminname=Vellamy&gametype=mrvsrv&location=Earth,%20Universe&netport=12203"});
    }

    // idChanges is kept apart from newId because no new id and an empty new id mean different
    // things. An accepted reply without an id reports none, so the stored one stays; a refusal
    // reports an empty one, which replaces it.
    void signOnReply_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("idChanges");
        QTest::addColumn<QString>("newId");
        QTest::addColumn<QString>("result");
        const auto dict = [](const QByteArray& inner) { return xmlPlist("<dict>" + inner + "</dict>"); };
        const int accepted = int(ServerListReply::Accepted);
        const int refused = int(ServerListReply::Refused);
        const int none = int(ServerListReply::NoReply);
        const QString ok = QStringLiteral("successful!\n\n");
        const QString failed = QStringLiteral("failed!\n\n");
        const QString noReply = QStringLiteral("no reply from the server!\n\n");

        QTest::newRow("accepted with id")
            << answer(dict("<key>success</key><string>yes</string><key>id</key><string>42</string>"))
            << accepted << true << "42" << ok;
        QTest::newRow("accepted, binary plist")
            << answer(binaryPlist({{"success", "yes"}, {"id", "bin7"}})) << accepted << true << "bin7" << ok;
        QTest::newRow("accepted without id keeps the old one")
            << answer(dict("<key>success</key><string>yes</string>")) << accepted << false << "" << ok;
        // An id of the wrong type counts as absent and leaves the acceptance standing, unlike an
        // id that is too long, which spoils the whole reply.
        QTest::newRow("accepted with a number as id keeps the old one")
            << answer(dict("<key>success</key><string>yes</string><key>id</key><integer>5</integer>"))
            << accepted << false << "" << ok;
        QTest::newRow("refused") << answer(dict("<key>success</key><string>no</string>")) << refused << true
                                 << "" << failed;
        // The comparison is exact: only lower-case "yes" is an acceptance.
        QTest::newRow("refused, other case")
            << answer(dict("<key>success</key><string>YES</string>")) << refused << true << "" << failed;
        // A success entry that is present but not a string is a refusal, and the id beside it is
        // ignored: the new id is empty, not "1".
        QTest::newRow("refused, success not a text")
            << answer(dict("<key>success</key><true/><key>id</key><string>1</string>")) << refused << true
            << "" << failed;
        // Without a success entry the dictionary says nothing either way, so it counts as no reply
        // and the stored id survives. A refusal would have emptied it.
        QTest::newRow("empty dictionary") << answer(dict("")) << none << false << "" << noReply;
        QTest::newRow("no property list") << answer("success=yes&id=3") << none << false << "" << noReply;
        QTest::newRow("array root") << answer(xmlPlist("<array><string>yes</string></array>")) << none
                                    << false << "" << noReply;
        QTest::newRow("empty body") << answer("") << none << false << "" << noReply;
        // Twenty bytes keep the "bplist00" mark at the front, so the data is still recognised as
        // binary, but lose the trailer at the end that a reader needs to find the objects.
        QTest::newRow("truncated binary plist")
            << answer(binaryPlist({{"success", "yes"}, {"id", "1"}}).left(20)) << none << false << ""
            << noReply;
        // The last nine characters are the closing plist tag and its line break, so both the
        // dictionary and the document around it are left open.
        QTest::newRow("unclosed XML") << answer(xmlPlist("<dict><key>success</key><string>yes").chopped(9))
                                      << none << false << "" << noReply;
        // The body would be accepted with status 200; the status alone turns it into no reply.
        QTest::newRow("error status")
            << answer(dict("<key>success</key><string>yes</string><key>id</key><string>1</string>"), 500)
            << none << false << "" << noReply;
        QTest::newRow("connection closed")
            << silence(Behaviour::CloseAtOnce) << none << false << "" << noReply;
        // Everything but the length of the id is valid, so the outcome of the rows below depends
        // on that length alone.
        const auto withId = [&dict](qsizetype length) {
            return answer(dict("<key>success</key><string>yes</string><key>id</key><string>" +
                               QByteArray(length, '7') + "</string>"));
        };
        QTest::newRow("id at its longest") << withId(128) << accepted << true << QString(128, u'7') << ok;
        QTest::newRow("id too long is a bad answer") << withId(129) << none << false << "" << noReply;
        // 900 * 1024 is 921,600 bytes, still under the 1,048,576 byte cap that httpClientLimits
        // tests. The body therefore gets through the HTTP client, and it is the limit on the id
        // that refuses it.
        QTest::newRow("id of 900 kB is a bad answer") << withId(900 * 1024) << none << false << "" << noReply;
    }
    void signOnReply() {
        QFETCH(Reply, reply);
        QFETCH(int, outcome);
        QFETCH(bool, idChanges);
        QFETCH(QString, newId);
        QFETCH(QString, result);
        server->setStandingReply(reply);
        QStringList console;
        // The callback stores each call as its own list entry, so the comparison below checks how
        // the text is divided into calls as well as its wording.
        const ServerListOutcome got =
            ServerList().mrvServerSignOn(QStringLiteral("old"), ServerSettings(),
                                         [&console](const QString& text) { console.append(text); });
        QCOMPARE(int(got.reply), outcome);
        // Comes before the value is read: if the presence is wrong, QCOMPARE returns and the empty
        // optional is not dereferenced.
        QCOMPARE(got.newServerId.has_value(), idChanges);
        if (idChanges)
            QCOMPARE(*got.newServerId, newId);
        QCOMPARE(console, QStringList({announcement, result}));
    }

    // Joins the pieces the way a console would. The earlier output has no line break of its own,
    // so the one that opens the announcement has to end that line, and the two after the result
    // close the line and leave one empty.
    void acceptedSignOnReadsAsOneLineAndOneEmptyLine() {
        server->setStandingReply(answer(
            xmlPlist("<dict><key>success</key><string>yes</string><key>id</key><string>1</string></dict>")));
        QString console = QStringLiteral("earlier output");
        ServerList().mrvServerSignOn(QString(), ServerSettings(),
                                     [&console](const QString& text) { console += text; });
        QCOMPARE(console,
                 QStringLiteral("earlier output\nConnecting to the main MRV server... successful!\n\n"));
    }

    // Sign-off treats the id differently from sign-on: an accepted reply keeps the stored id even
    // when it carries another, here "9". A refusal empties it in both cases.
    void signOffReply_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<bool>("idChanges");
        QTest::addColumn<QString>("result");
        QTest::newRow("accepted keeps the id")
            << answer(xmlPlist(
                   "<dict><key>success</key><string>yes</string><key>id</key><string>9</string></dict>"))
            << false << "successful!\n\n";
        QTest::newRow("refused empties the id")
            << answer(xmlPlist("<dict><key>success</key><string>no</string></dict>")) << true
            << "failed!\n\n";
        QTest::newRow("no answer keeps the id")
            << silence(Behaviour::CloseAtOnce) << false << "no reply from the server!\n\n";
    }
    void signOffReply() {
        QFETCH(Reply, reply);
        QFETCH(bool, idChanges);
        QFETCH(QString, result);
        server->setStandingReply(reply);
        QStringList console;
        const ServerListOutcome got =
            ServerList().mrvServerSignOff(QStringLiteral("old"), ServerSettings(),
                                          [&console](const QString& text) { console.append(text); });
        QCOMPARE(got.newServerId.has_value(), idChanges);
        if (idChanges)
            QCOMPARE(*got.newServerId, QString());
        QCOMPARE(console, QStringList({announcement, result}));
    }

    void silentServiceGivesNoReplyWithinTheTimeOut() {
        server->setStandingReply(silence(Behaviour::NeverAnswer));
        QStringList console;
        QElapsedTimer clock;
        clock.start();
        const ServerListOutcome got =
            ServerList(impatientClient())
                .mrvServerSignOn(QStringLiteral("old"), ServerSettings(),
                                 [&console](const QString& text) { console.append(text); });
        // Far above the 600 ms of the impatient client but below the ordinary 10 s, so it fails if
        // the time-outs handed to ServerList are not the ones used.
        QVERIFY2(clock.elapsed() < 3000, QByteArray::number(clock.elapsed()));
        QCOMPARE(int(got.reply), int(ServerListReply::NoReply));
        QVERIFY(!got.newServerId);
        QCOMPARE(console, QStringList({announcement, QStringLiteral("no reply from the server!\n\n")}));
    }

    void unreachableServiceGivesNoReply() {
        // Copied first, because the address cannot be asked for once the server has gone.
        const QByteArray base = server->baseUrl();
        server.reset(); // nothing listens on that port any more
        QVERIFY(!impatientClient().get(base));
    }

    // A silent service holds a request for its whole time-out; a cancellation from another thread
    // ends it at once, and one that came first keeps it from being made.
    void cancelledRequestEndsAtOnce_data() {
        QTest::addColumn<bool>("cancelFirst");
        QTest::newRow("while waiting for the reply") << false;
        QTest::newRow("before it begins") << true;
    }
    void cancelledRequestEndsAtOnce() {
        QFETCH(bool, cancelFirst);
        server->setStandingReply(silence(Behaviour::NeverAnswer));
        HttpCancellation cancellation;
        if (cancelFirst)
            cancellation.cancel();
        // Starts with a value, so that finding it empty at the end proves get() returned nothing,
        // not merely that the thread failed to assign it.
        std::optional<QByteArray> body{"unset"};
        // The thread works on the test's own variables by reference, so body may be read only
        // after join(). An ordinary client is used here: without the cancellation it would hold
        // the request for its full time-out.
        std::thread request([&] { body = HttpClient().get(server->baseUrl(), &cancellation); });
        // Waits until the server has seen the request, so the cancellation below really falls in
        // the middle of the wait. The other row must skip this, as no request is due there.
        if (!cancelFirst)
            QTRY_COMPARE(server->requestTargets().size(), 1);
        QElapsedTimer sinceCancel;
        sinceCancel.start();
        // In the row that cancelled beforehand this is the second call, which must change nothing.
        cancellation.cancel();
        request.join();
        QVERIFY2(sinceCancel.elapsed() < 500, QByteArray::number(sinceCancel.elapsed()));
        QVERIFY(!body);
        // Zero shows that a cancellation given beforehand stops the request before it reaches the
        // server, rather than merely discarding its reply.
        QCOMPARE(server->requestTargets().size(), cancelFirst ? 0 : 1);
    }

    // One standing reply with version 2.0 serves both checks. Asked from 1.5 it is another
    // version, asked from 2.0 it is the same one.
    void backgroundUpdateCheckAnswersLater() {
        server->setStandingReply(answer(xmlPlist("<dict><key>mrvsrv</key><string>2.0</string></dict>")));
        BackgroundUpdateCheck check;
        // Connected before start(), so no answer can be missed; its wait() runs the event loop in
        // which the answer arrives.
        QSignalSpy finished(&check, &BackgroundUpdateCheck::finished);
        QVERIFY(check.start(QStringLiteral("1.5")));
        QVERIFY(check.isUnderWay());
        QVERIFY(!check.start(QStringLiteral("1.5"))); // one at a time
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.size(), 1);
        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(int(result.status), int(UpdateStatus::OtherVersion));
        QCOMPARE(result.version, QStringLiteral("2.0"));
        QVERIFY(!check.isUnderWay());
        // The next check may start once the last has answered.
        QVERIFY(check.start(QStringLiteral("2.0")));
        QVERIFY(finished.wait(5000));
        // The spy goes on collecting, so the second answer is at index 1.
        QCOMPARE(int(finished.at(1).at(0).value<UpdateCheckResult>().status), int(UpdateStatus::SameVersion));
        // Two accepted starts, two requests: the start() turned down while the first check was
        // under way sent nothing.
        QCOMPARE(server->requestTargets().size(), 2);
    }

    // The program can end while the makers' site is silent: the check is called off at once.
    void backgroundUpdateCheckEndsWithoutWaitingForASilentSite() {
        server->setStandingReply(silence(Behaviour::NeverAnswer));
        // Lives outside the block because it measures what happens at the closing brace, where the
        // check is destroyed with its request still open.
        QElapsedTimer ending;
        {
            BackgroundUpdateCheck check;
            QSignalSpy finished(&check, &BackgroundUpdateCheck::finished);
            QVERIFY(check.start(QStringLiteral("1.5")));
            QTRY_COMPARE(server->requestTargets().size(), 1);
            // Lets the check settle into waiting for the silent server before it is destroyed.
            QTest::qWait(100);
            // Last in the block, so the time covers the destructors and not the waiting above.
            ending.start();
        }
        QVERIFY2(ending.elapsed() < 500, QByteArray::number(ending.elapsed()));
        QCoreApplication::processEvents(); // nothing queued for the object that has gone
    }

    // The cap is 1 MiB, 1,048,576 bytes: a body of exactly that size is returned, and one byte
    // more yields nothing at all instead of a shortened body.
    void httpClientLimits_data() {
        QTest::addColumn<QList<Reply>>("replies");
        QTest::addColumn<bool>("answered");
        Reply big = answer(QByteArray(1024 * 1024 + 1, 'x'));
        Reply bigUnannounced = big;
        // With no announced length the client cannot refuse from the headers and has to count the
        // bytes as they come in.
        bigUnannounced.sendContentLength = false;
        Reply toFile = answer("", 302);
        // The raw header text needs its own line ending. A redirect may lead to another page over
        // http, but not out of the web to a local file.
        toFile.extraHeaders = "Location: file:///etc/passwd\r\n";
        Reply toSecondPage = answer("", 302);
        toSecondPage.extraHeaders = "Location: /second\r\n";
        QTest::newRow("body at the cap") << QList<Reply>{answer(QByteArray(1024 * 1024, 'x'))} << true;
        QTest::newRow("body over the cap") << QList<Reply>{big} << false;
        QTest::newRow("body over the cap without length") << QList<Reply>{bigUnannounced} << false;
        QTest::newRow("not found") << QList<Reply>{answer("gone", 404)} << false;
        // Two replies for one get(): the first answers "/first" with the redirect, the second
        // answers the request that follows it.
        QTest::newRow("redirect within http") << QList<Reply>{toSecondPage, answer("here")} << true;
        QTest::newRow("redirect to a file") << QList<Reply>{toFile, answer("here")} << false;
    }
    void httpClientLimits() {
        QFETCH(QList<Reply>, replies);
        QFETCH(bool, answered);
        for (const Reply& reply : replies)
            server->queueReply(reply);
        server->setStandingReply(silence(Behaviour::CloseAtOnce));
        // The short time-outs keep a failing row from holding up the run.
        const std::optional<QByteArray> body = impatientClient().get(server->baseUrl() + "first");
        QCOMPARE(body.has_value(), answered);
        // After a redirect the body must be that of the final page, so the last reply is the one
        // to compare with.
        if (answered)
            QCOMPARE(*body, replies.last().body);
    }

    void everyPageHasItsOwnAddressOnTheSite() {
        // Nothing is fetched in this test; the addresses are just built, so it does not matter
        // whether anything listens there.
        qputenv("MORVANE_WEBSITE_URL", "http://127.0.0.1:9/site");
        const QList<QUrl> pages{websiteUrl(), downloadPageUrl(), donationPageUrl()};
        for (const QUrl& page : pages) {
            QVERIFY2(page.isValid(), qPrintable(page.toString()));
            QVERIFY2(page.toString().startsWith(QStringLiteral("http://127.0.0.1:9/site")),
                     qPrintable(page.toString()));
            // Counting a page in its own list gives 1 only if no other page has the same address.
            QCOMPARE(pages.count(page), 1);
        }
        // Out of the box every address is spoken over https.
        for (const char* name : {"MORVANE_WEBSITE_URL", "MORVANE_SERVER_LIST_URL", "MORVANE_UPDATE_URL"})
            qunsetenv(name);
        // The same functions must now give other results, so they have to read the environment on
        // every call and not keep the first value. The next init() sets the two service variables
        // again.
        for (const QUrl& address :
             {websiteUrl(), serverListBaseUrl(), updateDocumentUrl(), downloadPageUrl()})
            QCOMPARE(address.scheme(), QStringLiteral("https"));
    }

    // Help works offline: every topic opens its own section of the manual that ships with the
    // program, a local file holding that section's anchor, whatever the web site's address.
    void everyHelpTopicHasItsSectionInTheManual() {
        // Set to a web address on purpose: the help pages checked below must stay local files in
        // spite of it.
        qputenv("MORVANE_WEBSITE_URL", "http://127.0.0.1:9/site");
        const QString manual = helpManualPath();
        QVERIFY(!manual.isEmpty());
        QFile file(manual);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QStringList anchors;
        // Relies on the topics being numbered without gaps and SavingFiles being the last. A topic
        // added after it would escape this check until the bound is moved.
        for (int topic = int(HelpTopic::General); topic <= int(HelpTopic::SavingFiles); ++topic) {
            const QUrl page = helpPageUrl(static_cast<HelpTopic>(topic));
            QVERIFY2(page.isLocalFile(), qPrintable(page.toString()));
            QCOMPARE(page.toLocalFile(), manual);
            // The fragment is the part after "#" in the page address; the manual must hold an
            // element with exactly that id, or the page would open at the top.
            QVERIFY2(html.contains(QStringLiteral("id=\"%1\"").arg(page.fragment())),
                     qPrintable(page.fragment()));
            // Linked from the manual's list of alerts, so a reader finds it from the beginning.
            if (topic != int(HelpTopic::General))
                QVERIFY2(html.contains(QStringLiteral("href=\"#%1\"").arg(page.fragment())),
                         qPrintable(page.fragment()));
            anchors.append(page.fragment());
        }
        anchors.removeDuplicates();
        // After duplicates are removed the count still has to equal the number of topics, so no
        // two share a section. The + 1 counts from a first topic of value 0.
        QCOMPARE(anchors.size(), int(HelpTopic::SavingFiles) + 1);
        qunsetenv("MORVANE_WEBSITE_URL");

        // Where nothing opens the manual, the alert says where it is and what else shows it.
        const UnopenedPageText local = unopenedPageText(helpPageUrl(HelpTopic::BanList));
        QVERIFY(local.message.contains(manual));
        QVERIFY(local.message.contains(QStringLiteral("ban-list")));
        QVERIFY(local.message.contains(QStringLiteral("man morvane")));
        // A web page has no local copy to point to, so the message gives its address instead.
        QVERIFY(unopenedPageText(donationPageUrl()).message.contains(donationPageUrl().toString()));
    }

    // A reply whose binary property list names its containers twice over would make a tree of
    // 2^40 nodes; it is refused as no reply, at once.
    void sharedReferenceReplyIsRefusedQuickly() {
        QFile fixture(QStringLiteral(MORVANE_TEST_DATA "/settings/shared-references.mrvsrv"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        server->setStandingReply(answer(fixture.readAll()));
        // Started before both calls, so the one second covers the update check and the sign-on
        // together; each parses the same body for itself.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(UpdateCheck().check(QStringLiteral("1.5")).status, UpdateStatus::NoValue);
        const ServerListOutcome outcome =
            ServerList().mrvServerSignOn(QStringLiteral("old"), ServerSettings(), [](const QString&) {});
        QCOMPARE(outcome.reply, ServerListReply::NoReply);
        QVERIFY(!outcome.newServerId);
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    // silentSpeaks is true just in the rows where another version is found. The silent check keeps
    // quiet about being up to date and about failures, while the menu check has an alert for every
    // outcome.
    void updateCheck_data() {
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("beep");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("silentSpeaks");
        // A second entry comes before the wanted one, so the version has to be looked up by its
        // key and not taken from the first value.
        const auto document = [](const QByteArray& version) {
            return answer(xmlPlist("<dict><key>other</key><string>9</string><key>mrvsrv</key><string>" +
                                   version + "</string></dict>"));
        };
        const QStringList tryLater{QStringLiteral("I'll try later")};
        const QStringList yesNo{QStringLiteral("Yes"), QStringLiteral("No")};
        QTest::newRow("same version")
            << document("1.5") << int(UpdateStatus::SameVersion) << false << "No updates found"
            << "You already have the latest version (1.5) of Morvane." << QStringList{"OK"} << false;
        // Versions are not ordered: 1.4 is offered to a program at 1.5 because it differs, not
        // because it is newer.
        QTest::newRow("older version")
            << document("1.4") << int(UpdateStatus::OtherVersion) << false << "Software update found"
            << "Would you like to download version 1.4?" << yesNo << true;
        // The comparison is on text. As numbers 1.50 and 1.5 would be equal, but here they count
        // as different versions.
        QTest::newRow("same number written otherwise")
            << document("1.50") << int(UpdateStatus::OtherVersion) << false << "Software update found"
            << "Would you like to download version 1.50?" << yesNo << true;
        QTest::newRow("binary document")
            << answer(binaryPlist({{"mrvsrv", "2.0"}})) << int(UpdateStatus::OtherVersion) << false
            << "Software update found"
            << "Would you like to download version 2.0?" << yesNo << true;
        QTest::newRow("no mrvsrv entry")
            << answer(xmlPlist("<dict><key>other</key><string>1.5</string></dict>"))
            << int(UpdateStatus::NoValue) << true << "Could not check for updates"
            << "The software server is not responding." << tryLater << false;
        // A version stored as a number is not converted, even when its value equals the current
        // version.
        QTest::newRow("mrvsrv not a text")
            << answer(xmlPlist("<dict><key>mrvsrv</key><real>1.5</real></dict>"))
            << int(UpdateStatus::NoValue) << true << "Could not check for updates"
            << "The software server is not responding." << tryLater << false;
        QTest::newRow("no property list")
            << answer("mrvsrv=1.6") << int(UpdateStatus::NoValue) << true << "Could not check for updates"
            << "The software server is not responding." << tryLater << false;
        QTest::newRow("version at its longest")
            << document(QByteArray(64, '9')) << int(UpdateStatus::OtherVersion) << false
            << "Software update found"
            << "Would you like to download version " + QString(64, u'9') + "?" << yesNo << true;
        // The limit is 64 characters; at 65 the version is dropped and the result is the same as
        // for a silent service, not a shortened version in the alert.
        QTest::newRow("version too long is a bad answer")
            << document(QByteArray(65, '9')) << int(UpdateStatus::NoValue) << true
            << "Could not check for updates"
            << "The software server is not responding." << tryLater << false;
        // As with the id of this size, the document fits under the body cap, so the limit on the
        // version is what rejects it.
        QTest::newRow("version of 900 kB is a bad answer")
            << document(QByteArray(900 * 1024, '9')) << int(UpdateStatus::NoValue) << true
            << "Could not check for updates"
            << "The software server is not responding." << tryLater << false;
        QTest::newRow("no answer") << silence(Behaviour::CloseAtOnce) << int(UpdateStatus::NoValue) << true
                                   << "Could not check for updates"
                                   << "The software server is not responding." << tryLater << false;
    }
    void updateCheck() {
        QFETCH(Reply, reply);
        QFETCH(int, status);
        QFETCH(bool, beep);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QStringList, buttons);
        QFETCH(bool, silentSpeaks);
        server->setStandingReply(reply);
        const UpdateCheckResult result = UpdateCheck().check(QStringLiteral("1.5"));
        // The update check makes one request, straight to the document's address, with no
        // parameters and so without the current version.
        QCOMPARE(server->requestTargets(), QList<QByteArray>{"/updates/version.plist"});
        QCOMPARE(int(result.status), status);

        // Both alerts are worked out from the result alone, with no further request, so one check
        // can be tested for the menu and the silent case.
        const UpdateAlert alert =
            UpdateCheck::menuCheckAlert(result, QStringLiteral("Morvane"), QStringLiteral("1.5"));
        QCOMPARE(alert.beepFirst, beep);
        QCOMPARE(alert.title, title);
        QCOMPARE(alert.message, message);
        QCOMPARE(alert.buttons, buttons);
        // Derived from the status instead of having a column: the download page belongs to the
        // alerts that offer Yes and No.
        QCOMPARE(alert.opensDownloadPage, result.status == UpdateStatus::OtherVersion);

        const std::optional<UpdateAlert> silent = UpdateCheck::silentCheckAlert(result);
        QCOMPARE(silent.has_value(), silentSpeaks);
        if (silent) {
            QCOMPARE(silent->title, title);
            QCOMPARE(silent->message, message);
            // An alert nobody asked for must not beep. Rows that beep from the menu are the failed
            // checks, for which no silent alert exists.
            QVERIFY(!silent->beepFirst);
        }
    }
};

// Supplies a QCoreApplication and no GUI, so the tests run without a display yet still have the
// event loop that the signal spies need. The moc output is included below because the Q_OBJECT
// class is defined in a source file.
QTEST_GUILESS_MAIN(TestOnline)
#include "test_online.moc"
