#include "ProbeOptions.h"
#ifdef OCELLANE_CAMSIM
#include "support/CamSimProcess.h"
#endif
#include "support/JpegFixture.h"
#include "support/OnvifReplies.h"
#include "support/RtspSimProcess.h"
#include "support/OnvifSimProcess.h"
#include "support/ScriptedHttpServer.h"

#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>

namespace {

const QByteArray kFrame = makeJpeg(64, 48, Qt::yellow);

struct Run
{
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

// Runs the probe while this test's event loop keeps serving.
Run runProbe(const QStringList &args, int timeoutMs = 30000)
{
    QProcess probe;
    QSignalSpy finished(&probe, &QProcess::finished);
    probe.start(QStringLiteral(OCELLANE_PROBE), args);
    Run run;
    if (!finished.wait(timeoutMs)) {
        probe.kill();
        probe.waitForFinished(5000);
        return run;
    }
    run.exitCode = probe.exitCode();
    run.lines = QString::fromLatin1(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromLatin1(probe.readAllStandardError());
    return run;
}

quint16 freePort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

} // namespace

class TestProbe : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void options_data();
    void options();
    void badUsageExitsTwo_data();
    void badUsageExitsTwo();
    void countsPictures();
    void decodesAtRequestedSize();
    void failsWhenPicturesDoNotCome();
    void passwordNeverPrinted();
    void foreignServerFfmpeg();
    void demoCamera();
    void rtspCamera_data();
    void rtspCamera();
    void onvifDevicePrinted();
    void discoverExitsOneWhenNoneAnswers_data();
    void onvifAgainstTheTestDevice_data();
    void onvifAgainstTheTestDevice();
    void discoverFindsTheTestDevice();
    void discoverExitsOneWhenNoneAnswers();
};

void TestProbe::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("frames");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QSize>("size");
    QTest::newRow("defaults") << QStringList{"http://cam/"} << 10 << 10.0 << QSize();
    QTest::newRow("all_options") << QStringList{"--frames", "3", "--seconds", "2.5", "--size", "176x144", "http://cam/"}
                                 << 3 << 2.5 << QSize(176, 144);
    QTest::newRow("address_first") << QStringList{"http://cam/", "--frames", "1"} << 1 << 10.0 << QSize();
}

void TestProbe::options()
{
    QFETCH(QStringList, args);
    QFETCH(int, frames);
    QFETCH(double, seconds);
    QFETCH(QSize, size);
    QString error;
    const auto parsed = parseProbeArguments(args, &error);
    QVERIFY2(parsed, qPrintable(error));
    QCOMPARE(parsed->frames, frames);
    QCOMPARE(parsed->seconds, seconds);
    QCOMPARE(parsed->size, size);
    QCOMPARE(parsed->url, QStringLiteral("http://cam/"));
}

void TestProbe::badUsageExitsTwo_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no_address") << QStringList{};
    QTest::newRow("blank_address") << QStringList{" "};
    QTest::newRow("two_addresses") << QStringList{"http://a/", "http://b/"};
    QTest::newRow("unknown_option") << QStringList{"--fast", "http://a/"};
    QTest::newRow("frames_not_a_number") << QStringList{"--frames", "ten", "http://a/"};
    QTest::newRow("frames_zero") << QStringList{"--frames", "0", "http://a/"};
    QTest::newRow("seconds_negative") << QStringList{"--seconds", "-1", "http://a/"};
    QTest::newRow("size_without_x") << QStringList{"--size", "176", "http://a/"};
    QTest::newRow("size_zero") << QStringList{"--size", "0x144", "http://a/"};
    QTest::newRow("option_without_value") << QStringList{"http://a/", "--frames"};
    QTest::newRow("onvif_without_address") << QStringList{"--onvif"};
    QTest::newRow("discover_and_onvif") << QStringList{"--discover", "--onvif", "http://a/"};
    QTest::newRow("onvif_with_stream_option") << QStringList{"--onvif", "--frames", "3", "http://a/"};
}

void TestProbe::badUsageExitsTwo()
{
    QFETCH(QStringList, args);
    QString error;
    QVERIFY(!parseProbeArguments(args, &error));
    QVERIFY(!error.isEmpty());
    const Run run = runProbe(args);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.errors.contains(QStringLiteral("usage: ocellane-probe")));
}

void TestProbe::countsPictures()
{
    ScriptedHttpServer server([](QTcpSocket *s, const QByteArray &) {
        ScriptedHttpServer::streamParts(s, {kFrame}, 20);
    });
    const Run run = runProbe({"--frames", "4", server.url("/axis-cgi/mjpg/video.cgi")});
    QCOMPARE(run.exitCode, 0);
    const QString frame = QStringLiteral("64x48 %1").arg(kFrame.size());
    QCOMPARE(run.lines, (QStringList{"frame 1 " + frame, "frame 2 " + frame, "frame 3 " + frame, "frame 4 " + frame,
                                     "frames 4 reconnects 0"}));
}

void TestProbe::decodesAtRequestedSize()
{
    ScriptedHttpServer server([](QTcpSocket *s, const QByteArray &) {
        ScriptedHttpServer::streamParts(s, {kFrame}, 20);
    });
    const Run run = runProbe({"--frames", "1", "--size", "32x24", server.url()});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.value(0), QStringLiteral("frame 1 32x24 %1").arg(kFrame.size()));
}

void TestProbe::failsWhenPicturesDoNotCome()
{
    // Two pictures then the camera hangs up, again and again.
    ScriptedHttpServer server([](QTcpSocket *s, const QByteArray &) {
        s->write("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace;boundary=b\r\n\r\n");
        for (int i = 0; i < 2; ++i)
            s->write("--b\r\nContent-Type: image/jpeg\r\n\r\n" + kFrame + "\r\n");
        s->write("--b--\r\n");
        s->disconnectFromHost();
    });
    const Run run = runProbe({"--frames", "50", "--seconds", "2", server.url()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.lines.last().startsWith(QStringLiteral("frames ")));
    QVERIFY(!run.lines.last().startsWith(QStringLiteral("frames 0 ")));
    QVERIFY(!run.lines.last().endsWith(QStringLiteral(" reconnects 0")));
}

void TestProbe::passwordNeverPrinted()
{
    ScriptedHttpServer server([](QTcpSocket *s, const QByteArray &) {
        s->write("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\nContent-Length: 0\r\n\r\n");
    });
    const Run run = runProbe({"--frames", "1", "--seconds", "1.5", server.url("/v", "operator:Hush-9")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.errors.contains(QStringLiteral("last error")));
    const QString all = run.lines.join('\n') + run.errors;
    QVERIFY2(!all.contains(QStringLiteral("Hush-9")) && !all.contains(QStringLiteral("operator")), qPrintable(all));
}

void TestProbe::foreignServerFfmpeg()
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        QSKIP("ffmpeg is not installed");
    const QString url = QStringLiteral("http://127.0.0.1:%1/axis-cgi/mjpg/video.cgi").arg(freePort());
    QProcess server;
    server.start(ffmpeg, {"-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
                          "testsrc2=size=704x576:rate=25", "-t", "30", "-f", "mpjpeg", "-listen", "1", url});
    QVERIFY(server.waitForStarted(5000));
    // The probe retries until ffmpeg listens; ffmpeg serves it and ends.
    const Run run = runProbe({"--seconds", "15", url});
    server.kill();
    server.waitForFinished(5000);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 11);
    QVERIFY(run.lines.first().startsWith(QStringLiteral("frame 1 704x576 ")));
    QVERIFY(run.lines.last().startsWith(QStringLiteral("frames 10 reconnects ")));
}

void TestProbe::demoCamera()
{
#ifdef OCELLANE_CAMSIM
    CamSimProcess camera;
    QVERIFY(camera.isRunning());
    const Run run = runProbe({camera.url("/axis-cgi/mjpg/video.cgi?resolution=704x576")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.size(), 11);
    QVERIFY(run.lines.first().startsWith(QStringLiteral("frame 1 704x576 ")));
    QCOMPARE(run.lines.last(), QStringLiteral("frames 10 reconnects 0"));
#else
    QSKIP("the demo camera is not part of this build");
#endif
}

// How an RTSP camera's video comes and what it sends are told first, then
// its pictures and rate.
void TestProbe::rtspCamera_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stream");
    QTest::newRow("h264") << "h264" << "stream h264 704x576";
    QTest::newRow("h265") << "h265" << "stream hevc 704x576";
    QTest::newRow("motion-jpeg") << "mjpeg" << "stream mjpeg 704x576";
}

void TestProbe::rtspCamera()
{
    QFETCH(QString, path);
    QFETCH(QString, stream);
    RtspSimProcess camera;
    QVERIFY(camera.isRunning());
    const Run run = runProbe({"--frames", "10", "--size", "176x144", camera.url(path)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.value(0), QStringLiteral("transport tcp"));
    QVERIFY2(run.lines.value(1).startsWith(stream), qPrintable(run.lines.value(1)));
    QVERIFY(run.lines.value(2).startsWith(QLatin1String("frame 1 176x144 0")));
    QVERIFY(run.lines.value(run.lines.size() - 2).startsWith(QLatin1String("rate ")));
    QCOMPARE(run.lines.last(), QStringLiteral("frames 10 reconnects 0"));
}

// A device whose every answer is canned, reached with credentials that
// must not be printed.
void TestProbe::onvifDevicePrinted()
{
    using namespace OnvifReplies;
    ScriptedHttpServer device([](QTcpSocket *s, const QByteArray &head) {
        static const QRegularExpression action(QStringLiteral("action=\"[^\"]*/(\\w+)\""));
        const QString call = action.match(QString::fromLatin1(head)).captured(1);
        const QByteArray body = call == u"GetSystemDateAndTime" ? clock(QDateTime::currentDateTimeUtc())
                              : call == u"GetServices"          ? kServicesMediaOnly
                              : call == u"GetDeviceInformation" ? kInformation
                              : call == u"GetProfiles"          ? kProfiles
                              : call == u"GetStreamUri"         ? streamUri("rtsp://192.0.2.1/live")
                                                                : kActionNotSupported;
        s->write("HTTP/1.1 " + QByteArray(body.contains("Fault>") ? "500" : "200") + " X\r\nContent-Length: "
                 + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    });
    const Run run = runProbe({"--onvif", device.url(QString(), "operator:Hush-9")});
    QCOMPARE(run.exitCode, 0);
    const QString rest = run.lines.mid(2).join('\n');
    QCOMPARE(run.lines.value(0), "device " + device.url("/onvif/device_service"));
    QCOMPARE(run.lines.value(1), QStringLiteral("maker \"Acme Vision\" model \"AV-2040\""));
    QCOMPARE(run.lines.mid(2, 5), (QStringList{"profile H264 1920x1080 25 fps \"mainStream\" (main)",
                                               "profile H264 640x360 12.5 fps \"subStream\" (sub)",
                                               "stream rtsp://127.0.0.1/live", "sub-stream rtsp://127.0.0.1/live",
                                               "still -"}));
    QVERIFY2(run.lines.value(7).startsWith(QLatin1String("note no still-picture address: the device answered with a fault")),
             qPrintable(rest));
    const QString all = run.lines.join('\n') + run.errors;
    QVERIFY2(!all.contains(QStringLiteral("Hush-9")) && !all.contains(QStringLiteral("operator")), qPrintable(all));
}

void TestProbe::discoverExitsOneWhenNoneAnswers_data()
{
    QTest::addColumn<bool>("answers");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("last");
    QTest::newRow("a device answers") << true << 0 << "devices 1";
    QTest::newRow("nobody answers") << false << 1 << "devices 0";
}

void TestProbe::discoverExitsOneWhenNoneAnswers()
{
    QFETCH(bool, answers);
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    connect(&device, &QUdpSocket::readyRead, this, [&] {
        while (device.hasPendingDatagrams()) {
            const QNetworkDatagram probe = device.receiveDatagram();
            static const QRegularExpression id(QStringLiteral("MessageID>([^<]+)<"));
            const QByteArray relatesTo = id.match(QString::fromUtf8(probe.data())).captured(1).toUtf8();
            if (answers)
                device.writeDatagram("<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Header><RelatesTo>"
                                     + relatesTo + "</RelatesTo></e:Header><e:Body><ProbeMatches><ProbeMatch><Scopes>"
                                     "onvif://www.onvif.org/mfr/Acme</Scopes><XAddrs>http://192.0.2.4/onvif/device_service"
                                     "</XAddrs></ProbeMatch></ProbeMatches></e:Body></e:Envelope>",
                                     probe.senderAddress(), probe.senderPort());
        }
    });
    const Run run = runProbe({"--discover", QStringLiteral("127.0.0.1:%1").arg(device.localPort())});
    QTEST(run.exitCode, "exitCode");
    QTEST(run.lines.value(run.lines.size() - 1), "last");
    if (answers)
        QCOMPARE(run.lines.constFirst(), QStringLiteral("device http://192.0.2.4/onvif/device_service maker \"Acme\" model \"\" name \"\""));
    else
        QVERIFY(run.errors.contains(QLatin1String("no device answered")));
}

// The ONVIF test device, well and with each fault: a clear line either way,
// the password in none.
void TestProbe::onvifAgainstTheTestDevice_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("a good device") << "" << 0 << "sub-stream rtsp://127.0.0.1:8554/sub1";
    QTest::newRow("reports another host") << "other-host" << 0 << "stream rtsp://127.0.0.1:8554/main";
    QTest::newRow("reports port 80 for RTSP") << "port80" << 0 << "stream rtsp://127.0.0.1:554/main";
    QTest::newRow("clock hours off") << "clock" << 0 << "3 h ahead";
    QTest::newRow("never answers") << "silent" << 1 << "device_service";
    QTest::newRow("answers too late") << "slow" << 1 << "device_service";
    QTest::newRow("SOAP fault") << "soap-fault" << 1 << "fault";
    QTest::newRow("refuses the user") << "not-authorized" << 1 << "refused the user name or password";
    QTest::newRow("megabytes of XML") << "huge" << 1 << "larger than";
    QTest::newRow("XML thousands deep") << "deep" << 1 << "deep";
    QTest::newRow("no profile") << "no-profile" << 1 << "no video profile";
    QTest::newRow("audio only") << "audio-only" << 1 << "no video profile";
}

void TestProbe::onvifAgainstTheTestDevice()
{
    QFETCH(QString, fault);
    QStringList args{"--user", "operator", "--password", "Hush-9"};
    if (!fault.isEmpty())
        args << "--fault" << fault;
    OnvifSimProcess device(args);
    QVERIFY(device.isRunning());
    const Run run = runProbe({"--onvif", QStringLiteral("http://operator:Hush-9@127.0.0.1:%1").arg(device.port())});
    QTEST(run.exitCode, "exitCode");
    const QString all = run.lines.join('\n') + run.errors;
    QFETCH(QString, said);
    QVERIFY2(all.contains(said), qPrintable(all));
    QVERIFY2(!all.contains(QStringLiteral("Hush-9")) && !all.contains(QStringLiteral("SHVzaC05")), qPrintable(all));
}

void TestProbe::discoverFindsTheTestDevice()
{
    quint16 discoveryPort = 0;
    {
        QUdpSocket free;
        QVERIFY(free.bind(QHostAddress::LocalHost, 0));
        discoveryPort = free.localPort();
    }
    OnvifSimProcess device({"--discovery-port", QString::number(discoveryPort)});
    QVERIFY(device.isRunning());
    const Run run = runProbe({"--discover", QStringLiteral("127.0.0.1:%1").arg(discoveryPort)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.lines.value(0).section(' ', 0, 1),
             QStringLiteral("device http://127.0.0.1:%1/onvif/device_service").arg(device.port()));
}

QTEST_GUILESS_MAIN(TestProbe)
#include "tst_probe.moc"
