#include "app/Errors.h"
#include "bar/SnapshotFetcher.h"
#include "bar/SnapshotNaming.h"
#include "support/StillServer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshotFetcher : public QObject
{
    Q_OBJECT

    StillServer m_server;
    QTemporaryDir m_dir;

    QString target() const { return m_dir.filePath(QStringLiteral("IPimage1.jpg")); }

    // Runs one fetch to its end and returns its error text.
    QString fetch(SnapshotFetcher &fetcher, const QString &address)
    {
        QSignalSpy done(&fetcher, &SnapshotFetcher::finished);
        if (!fetcher.fetch(address, target()))
            return QStringLiteral("refused to start");
        if (!done.wait(10000))
            return QStringLiteral("never finished");
        return done.at(0).at(0).toString();
    }

private Q_SLOTS:
    void init() { QFile::remove(target()); }

    void fileNames()
    {
        QCOMPARE(SnapshotNaming::fileName(1), QStringLiteral("IPimage1.jpg"));
        QCOMPARE(SnapshotNaming::fileName(120), QStringLiteral("IPimage120.jpg"));
    }

    void firstFreeNumberSkipsEarlierFiles_data()
    {
        QTest::addColumn<QList<int>>("existing");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("number");
        QTest::newRow("empty folder starts where asked") << QList<int>{} << 1 << 1;
        QTest::newRow("earlier run's first file is kept") << QList<int>{1} << 1 << 2;
        QTest::newRow("a run of files is skipped") << QList<int>{1, 2, 3, 5} << 1 << 4;
        QTest::newRow("files below the counter do not matter") << QList<int>{1, 2} << 3 << 3;
    }

    void firstFreeNumberSkipsEarlierFiles()
    {
        QFETCH(QList<int>, existing);
        QFETCH(int, from);
        QFETCH(int, number);
        QTemporaryDir dir;
        for (int n : existing) {
            QFile file(dir.filePath(SnapshotNaming::fileName(n)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(SnapshotNaming::firstFreeNumber(dir.path(), from), number);
    }

    void jpegCheck_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("jpeg");
        QTest::newRow("a picture") << StillServer::jpeg(QSize(64, 48)) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("html page") << QByteArray("<html>hello</html>") << false;
        QTest::newRow("start marker then rubbish") << QByteArray("\xff\xd8\xff\xe0 rubbish rubbish", 20) << false;
        QTest::newRow("picture cut before its frame header") << StillServer::jpeg(QSize(64, 48)).left(10) << false;
    }

    void jpegCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, jpeg);
        QCOMPARE(SnapshotFetcher::isJpeg(bytes), jpeg);
    }

    void displayAddressHidesCredentials()
    {
        const QString shown = SnapshotFetcher::displayAddress(QStringLiteral("http://admin:secret@127.0.0.1:81/x.cgi?a=1"));
        QVERIFY(!shown.contains(QLatin1String("secret")));
        QVERIFY(!shown.contains(QLatin1String("admin")));
        QVERIFY(shown.contains(QLatin1String("127.0.0.1:81/x.cgi")));
    }

    void pictureIsWrittenWhole()
    {
        SnapshotFetcher fetcher;
        QCOMPARE(fetch(fetcher, m_server.url(QStringLiteral("/cgi-bin/jpg/image.cgi?resolution=320x240&camera=4"))),
                 QString());
        QFile file(target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), StillServer::jpeg(QSize(320, 240), 4));
        QVERIFY(!fetcher.isBusy());
    }

    // Each failure writes no file and says what went wrong, without the
    // address's password.
    void failuresWriteNoFile_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("userInfo");
        QTest::addColumn<QString>("says");
        QTest::newRow("server error") << "fault=status:500" << "" << "HTTP status 500";
        QTest::newRow("not found") << "fault=status:404" << "" << "HTTP status 404";
        QTest::newRow("html instead of a picture") << "fault=html" << "" << "did not send a JPEG picture";
        QTest::newRow("too large") << "fault=huge" << "" << "too large";
        QTest::newRow("no credentials") << "auth=basic" << "" << "user name or password";
        QTest::newRow("wrong password") << "auth=basic" << "admin:wrong" << "user name or password";
        QTest::newRow("too slow") << "fault=delay:5000" << "" << "did not send its picture within 0.3 seconds";
    }

    void failuresWriteNoFile()
    {
        QFETCH(QString, query);
        QFETCH(QString, userInfo);
        QFETCH(QString, says);
        SnapshotFetcher fetcher;
        fetcher.setTimeout(300);
        const QString error = fetch(fetcher, m_server.url(QStringLiteral("/cgi-bin/jpg/image.cgi?") + query, userInfo));
        QVERIFY2(error.contains(says), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("wrong")));
        QVERIFY(!QFile::exists(target()));
        QVERIFY(!fetcher.isBusy());
    }

    void rightPasswordIsAnswered()
    {
        SnapshotFetcher fetcher;
        QCOMPARE(fetch(fetcher, m_server.url(QStringLiteral("/cgi-bin/jpg/image.cgi?auth=basic"),
                                             QStringLiteral("admin:secret"))),
                 QString());
        QVERIFY(QFile::exists(target()));
    }

    void refusedConnection()
    {
        quint16 closedPort = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        SnapshotFetcher fetcher;
        const QString error = fetch(fetcher, QStringLiteral("http://u:pw@127.0.0.1:%1/image.cgi").arg(closedPort));
        QVERIFY2(error.contains(QLatin1String("refused the connection")), qPrintable(error));
        QVERIFY(!error.contains(QLatin1String("pw")));
        QVERIFY(!QFile::exists(target()));
    }

    void addressesThatAreNotHttp_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("says");
        QTest::newRow("empty line") << "" << "empty";
        QTest::newRow("no scheme") << "127.0.0.1/image.cgi" << "not an http address";
        QTest::newRow("file address") << "file:///etc/passwd" << "not an http address";
    }

    void addressesThatAreNotHttp()
    {
        QFETCH(QString, address);
        QFETCH(QString, says);
        SnapshotFetcher fetcher;
        QSignalSpy done(&fetcher, &SnapshotFetcher::finished);
        QVERIFY(fetcher.fetch(address, target()));
        // Reported after the call, like every other outcome.
        QCOMPARE(done.size(), 0);
        QVERIFY(done.wait(5000));
        QVERIFY2(done.at(0).at(0).toString().contains(says), qPrintable(done.at(0).at(0).toString()));
        QVERIFY(!QFile::exists(target()));
    }

    void secondFetchWhileBusyIsRefused()
    {
        SnapshotFetcher fetcher;
        QSignalSpy done(&fetcher, &SnapshotFetcher::finished);
        QVERIFY(fetcher.fetch(m_server.url(QStringLiteral("/a.cgi?fault=delay:200")), target()));
        QVERIFY(!fetcher.fetch(m_server.url(QStringLiteral("/b.cgi")), m_dir.filePath(QStringLiteral("other.jpg"))));
        QVERIFY(done.wait(5000));
        QCOMPARE(done.at(0).at(0).toString(), QString());
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("other.jpg"))));
    }
};

QTEST_GUILESS_MAIN(TestSnapshotFetcher)
#include "tst_snapshotfetcher.moc"
