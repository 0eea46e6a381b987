#include "onvif/OnvifQuery.h"
#include "support/OnvifReplies.h"
#include "support/ScriptedHttpServer.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace OnvifReplies;

namespace {

const QString kUser = QStringLiteral("admin");
const QString kPassword = QStringLiteral("p@ss:w\u00f6rd");

// A device behind the scripted server: answers each call by the action in
// its content type, as a device reads it; `faults` names calls that
// fault ("huge:" ones answer past the answer bound, "hang up:" ones not
// at all), `refuse` one that
// says NotAuthorized.
struct Device
{
    QStringList faults;
    QString refuse;
    bool digest = false;
    bool media2 = true;
    QStringList calls;

    void answer(QTcpSocket *socket, const QByteArray &head)
    {
        static const QRegularExpression action(QStringLiteral("action=\"[^\"]*/(ver\\d\\d)/\\w+/wsdl/(\\w+)\""));
        const auto m = action.match(QString::fromLatin1(head));
        const QString name = m.captured(2);
        if (digest && !head.contains("\r\nAuthorization: Digest username=\"admin\"")) {
            socket->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"onvif\", nonce=\"5f1c\", "
                          "qop=\"auth\"\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        calls << (m.captured(1) == u"ver20" ? QStringLiteral("2:") + name : name);
        QByteArray body;
        int status = 200;
        if (faults.contains(QStringLiteral("hang up:") + name)) {
            socket->disconnectFromHost();
            return;
        }
        if (faults.contains(QStringLiteral("huge:") + name)) {
            body = envelope("<x>" + QByteArray(1024 * 1024, ' ') + "</x>");
        } else if (name == refuse) {
            body = kNotAuthorized;
            status = 400;
        } else if (faults.contains(name)) {
            body = kActionNotSupported;
            status = 500;
        } else if (name == u"GetSystemDateAndTime") {
            body = clock(QDateTime::currentDateTimeUtc().addSecs(3 * 3600));
        } else if (name == u"GetServices") {
            body = media2 ? kServices : kServicesMediaOnly;
        } else if (name == u"GetCapabilities") {
            body = kCapabilities;
        } else if (name == u"GetDeviceInformation") {
            body = kInformation;
        } else if (name == u"GetProfiles") {
            body = m.captured(1) == u"ver20" ? kProfiles2 : kProfiles;
        } else if (name == u"GetStreamUri") {
            const QByteArray token = head.contains("ver20") ? "s" : "Streaming/Channels/1";
            body = streamUri("rtsp://192.0.2.1:80/" + token + "?n=" + QByteArray::number(calls.filter(name).size()));
        } else if (name == u"GetSnapshotUri") {
            body = snapshotUri("http://192.0.2.1:8080/snap.jpg");
        }
        socket->write("HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: application/soap+xml\r\n"
                      "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }
};

} // namespace

class TestOnvifQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeQuery_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("refuse");
        QTest::addColumn<bool>("digest");
        QTest::addColumn<bool>("media2");
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("result");  // "stream sub still" or the error's words

        const QString media = QStringLiteral(
            "GetSystemDateAndTime GetServices GetDeviceInformation GetProfiles GetStreamUri GetStreamUri GetSnapshotUri");
        const QString media2 = QStringLiteral("GetSystemDateAndTime GetServices GetDeviceInformation 2:GetProfiles "
                                              "2:GetStreamUri 2:GetStreamUri 2:GetSnapshotUri");
        // Hosts rewritten to the one reached, port 80 for RTSP read as 554,
        // credentials percent-encoded into every address.
        const QString written = QStringLiteral("rtsp://admin:p%40ss%3Aw%C3%B6rd@127.0.0.1:554/%1?n=1 "
                                               "rtsp://admin:p%40ss%3Aw%C3%B6rd@127.0.0.1:554/%1?n=2 "
                                               "http://admin:p%40ss%3Aw%C3%B6rd@127.0.0.1:PORT/snap.jpg");
        QTest::newRow("Media2 preferred") << QStringList() << "" << false << true << media2 << written.arg("s");
        QTest::newRow("Media only") << QStringList() << "" << false << false << media
                                    << written.arg("Streaming/Channels/1");
        QTest::newRow("GetServices faults: GetCapabilities")
            << QStringList{"GetServices"} << "" << false << true
            << QString(media).replace("GetServices", "GetServices GetCapabilities")
            << written.arg("Streaming/Channels/1");
        QTest::newRow("HTTP Digest") << QStringList() << "" << true << true << media2 << written.arg("s");
        QTest::newRow("still-picture fault is a note")
            << QStringList{"GetSnapshotUri"} << "" << false << true << media2
            << written.arg("s").section(QLatin1Char(' '), 0, 1) + QLatin1Char(' ');
        QTest::newRow("NotAuthorized") << QStringList() << "GetProfiles" << false << true
                                       << media2.section(QLatin1Char(' '), 0, 3)
                                       << "refused the user name or password";
        QTest::newRow("both service calls fault")
            << QStringList{"GetServices", "GetCapabilities"} << "" << false << true
            << "GetSystemDateAndTime GetServices GetCapabilities"
            << "could not be read (GetCapabilities): the device answered with a fault: Optional Action Not Implemented.";
        QTest::newRow("answer past 1 MiB") << QStringList{"huge:GetProfiles"} << "" << false << false
                                           << media.section(QLatin1Char(' '), 0, 3)
                                           << "could not be read (GetProfiles): the answer is larger than 1024 KiB.";
        QTest::newRow("clock refused without a token: a note")
            << QStringList() << "GetSystemDateAndTime" << false << false << media << written.arg("Streaming/Channels/1");
        QTest::newRow("no answer") << QStringList{"hang up:GetSystemDateAndTime"} << "" << false << false
                                   << "GetSystemDateAndTime"
                                   << "No answer from the device at http://127.0.0.1:PORT/onvif/device_service: the "
                                      "camera closed the connection.";
        QTest::newRow("main stream faults") << QStringList{"GetStreamUri"} << "" << false << false
                                            << media.section(QLatin1Char(' '), 0, 4) << "could not be read (GetStreamUri)";
    }

    void wholeQuery()
    {
        Device device;
        QFETCH(QStringList, faults);
        QFETCH(QString, refuse);
        QFETCH(bool, digest);
        QFETCH(bool, media2);
        QFETCH(QString, calls);
        QFETCH(QString, result);
        device = {faults, refuse, digest, media2, {}};
        ScriptedHttpServer server([&](QTcpSocket *s, const QByteArray &head) { device.answer(s, head); });
        result.replace(QLatin1String("PORT"), QString::number(server.port()));

        OnvifQuery query;
        QSignalSpy finished(&query, &OnvifQuery::finished);
        query.start(QUrl(server.url(QString())), kUser, kPassword);
        QVERIFY(finished.wait(30000));
        const auto d = finished.constFirst().constFirst().value<OnvifDevice>();
        const QString error = finished.constFirst().constLast().toString();
        QCOMPARE(device.calls.join(QLatin1Char(' ')), calls);
        for (const QString &secret : {kPassword, QString::fromLatin1(QUrl::toPercentEncoding(kPassword)),
                                      QString::fromLatin1(kPassword.toUtf8().toBase64())})
            QVERIFY(!error.contains(secret) && !d.notes.join(QLatin1Char(' ')).contains(secret));
        if (result.startsWith(QLatin1String("rtsp://"))) {
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(QStringList({d.stream, d.subStream, d.still}).join(QLatin1Char(' ')), result);
            QCOMPARE(d.address.toString(), server.url(QStringLiteral("/onvif/device_service")));
            QCOMPARE(d.maker + QLatin1Char('/') + d.model, QStringLiteral("Acme Vision/AV-2040"));
            QVERIFY(d.mainProfile >= 0 && d.subProfile >= 0 && d.mainProfile != d.subProfile);
            const QString clockNote = refuse.isEmpty() ? QStringLiteral("the clock is 3 h ahead: corrected")
                                                       : QStringLiteral("the device tells its time only to a known user");
            QVERIFY2(d.notes.constFirst().startsWith(clockNote), qPrintable(d.notes.join('\n')));
            QCOMPARE(d.notes.size(), d.still.isEmpty() ? 2 : 1);
        } else {
            QVERIFY2(error.contains(result), qPrintable(error));
            QVERIFY(d.profiles.isEmpty() && d.stream.isEmpty());
        }
    }

    // A device that never answers: the query is dropped at once and says
    // nothing afterwards.
    void cancelNeverWaits()
    {
        ScriptedHttpServer server([](QTcpSocket *, const QByteArray &) {});
        auto query = std::make_unique<OnvifQuery>();
        QSignalSpy finished(query.get(), &OnvifQuery::finished);
        query->start(QUrl(server.url(QString())), kUser, kPassword);
        QTRY_COMPARE_WITH_TIMEOUT(server.requests().size(), 1, 10000);
        QElapsedTimer clock;
        clock.start();
        query->cancel();
        query.reset();
        QVERIFY(clock.elapsed() < 100);
        QTRY_COMPARE_WITH_TIMEOUT(server.open(), 0, 10000);
        QCOMPARE(finished.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOnvifQuery)
#include "tst_onvifquery.moc"
