#include "camctl/FfmpegLog.h"
#include "camctl/MemoryBudgetPrivate.h"
#include "camctl/CameraClientPrivate.h"
#include "camctl/StreamEngine.h"
#include "support/QuickTimings.h"
#include "support/RtspSimProcess.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

// RTSP cameras through the stream engine, against GStreamer's RTSP server.
class TestRtspStream : public QObject
{
    Q_OBJECT

private:
    static StreamTimings timings()
    {
        StreamTimings t = quickTimings();
        t.byteStallMs = 1500;  // an RTSP start takes a few round trips
        t.pictureStallMs = 3000;
        return t;
    }

private Q_SLOTS:
    void showsPicturesAtDrawnSize_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("codec");
        QTest::newRow("h264") << "h264" << "h264 704x576";
        QTest::newRow("h265") << "h265" << "hevc 704x576";
        QTest::newRow("motion-jpeg over rtp") << "mjpeg" << "mjpeg 704x576";
        // Fisheye and panoramic cameras: no pixel cap, only the budget.
        QTest::newRow("twelve megapixels") << "big" << "h264 4000x3000";
    }
    void showsPicturesAtDrawnSize()
    {
        QFETCH(QString, path);
        QFETCH(QString, codec);
        RtspSimProcess server;
        QVERIFY(server.isRunning());
        StreamEngine engine;
        engine.setTimings(timings());
        engine.setTargetSize(QSize(176, 144));
        QSignalSpy frames(&engine, &StreamEngine::frameReady);
        engine.setUrl(server.url(path));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 15000);
        QCOMPARE(frames.last().at(0).value<QImage>().size(), QSize(176, 144));
        QVERIFY2(engine.stats().source.startsWith(codec), qPrintable(engine.stats().source));
        QCOMPARE(engine.stats().reconnects, 0u);
    }

    // Each camera gives no picture, a clear reason, and is asked again no
    // faster than the backoff allows.
    void badCameraIsRetriedWithBackoff_data()
    {
        QTest::addColumn<QStringList>("serverArgs");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no video") << QStringList() << "audio" << "the camera sends no video";
        QTest::newRow("unknown codec") << QStringList() << "vp8" << "unsupported video codec: VP8";
        QTest::newRow("wrong password") << QStringList{"--user", "ocel", "--password", "s3cret"} << "h264" << "401";
        QTest::newRow("silent server") << QStringList{"--fault", "silent"} << "h264" << "no data for 1500 ms";
        QTest::newRow("not sdp") << QStringList{"--fault", "garbage-sdp"} << "h264" << "not a session description";
        QTest::newRow("rtp garbage") << QStringList{"--fault", "garbage-rtp"} << "h264" << "";
        // Packets keep coming, so the camera is never silent; no picture ever forms.
        QTest::newRow("undecodable slices") << QStringList{"--fault", "undecodable"} << "h264"
                                            << "no picture for 3000 ms";
    }
    void badCameraIsRetriedWithBackoff()
    {
        QFETCH(QStringList, serverArgs);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        RtspSimProcess server(serverArgs);
        QVERIFY(server.isRunning());
        StreamEngine engine;
        engine.setTimings(timings());
        QSignalSpy frames(&engine, &StreamEngine::frameReady);
        const QString password = QStringLiteral("wr%2Fong");
        engine.setUrl(server.url(path, QStringLiteral("ocel:") + password));
        QElapsedTimer clock;
        clock.start();
        QTRY_VERIFY_WITH_TIMEOUT(engine.stats().reconnects >= 1, 30000);
        const StreamStats stats = engine.stats();
        QVERIFY2(stats.lastError.contains(reason), qPrintable(stats.lastError));
        QVERIFY(!stats.lastError.contains(QLatin1String("wr")));
        QCOMPARE(frames.size(), 0);
        // 40, 80, 160, 160 ... ms between attempts, each one at least an
        // RTSP round trip: never more attempts than that allows.
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(server.connections() <= 3 + elapsed / 160, qPrintable(QString::number(server.connections())));
        engine.stop();
        QVERIFY(!engine.isConnected());
        QTRY_COMPARE_WITH_TIMEOUT(CameraClientPrivate::runningThreads(), 0, 5000);
    }

    // Its decoder's memory, read from the parameter set, does not fit: the
    // camera is refused before anything is decoded.
    void cameraPastTheMemoryBudgetIsRefused()
    {
        MemoryBudgetPrivate::setLimit(16 * 1024 * 1024);
        const auto restore = qScopeGuard([] { MemoryBudgetPrivate::setLimit(0); });
        RtspSimProcess server;
        QVERIFY(server.isRunning());
        StreamEngine engine;
        engine.setTimings(timings());
        QSignalSpy frames(&engine, &StreamEngine::frameReady);
        engine.setUrl(server.url(QStringLiteral("big")));
        QTRY_VERIFY_WITH_TIMEOUT(engine.stats().reconnects >= 1, 30000);
        QVERIFY2(engine.stats().lastError.contains("memory budget"), qPrintable(engine.stats().lastError));
        QCOMPARE(frames.size(), 0);
        QCOMPARE(engine.stats().decodeErrors, 0u);
    }

    void comesBackWhenTheServerReturns()
    {
        RtspSimProcess server;
        QVERIFY(server.isRunning());
        StreamEngine engine;
        engine.setTimings(timings());
        QSignalSpy frames(&engine, &StreamEngine::frameReady);
        engine.setUrl(server.url(QStringLiteral("h264")));
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 1, 15000);
        server.stop();
        QTRY_VERIFY_WITH_TIMEOUT(engine.stats().reconnects >= 1, 15000);
        QVERIFY(server.restart());
        frames.clear();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 3, 20000);
    }

    // Should an FFmpeg line ever name an address, its user information goes.
    void ffmpegLinesCarryNoCredentials_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        QTest::newRow("address with a password") << "[rtsp] rtsp://ocel:p%40ss@cam/x failed"
                                                 << "[rtsp] rtsp://***@cam/x failed";
        QTest::newRow("any other address") << "opening rtsp://u:v@10.0.0.9:554/s" << "opening rtsp://***@10.0.0.9:554/s";
        QTest::newRow("no address") << "decode_slice_header error" << "decode_slice_header error";
    }
    void ffmpegLinesCarryNoCredentials()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(FfmpegLog::masked(line), expected);
    }
};

QTEST_GUILESS_MAIN(TestRtspStream)
#include "tst_rtspstream.moc"
