#include "base/Errors.h"
#include "camctl/SnapshotFetcher.h"
#include "camctl/UrlCredentials.h"
#include "base/SnapshotNaming.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

class TestSnapshotFetcher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    static QByteArray jpeg(const QSize &size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        return buffer.data();
    }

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
        QTest::newRow("a picture") << jpeg(QSize(64, 48)) << true;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("html page") << QByteArray("<html>hello</html>") << false;
        QTest::newRow("start marker then rubbish") << QByteArray("\xff\xd8\xff\xe0 rubbish rubbish", 20) << false;
        QTest::newRow("picture cut before its frame header") << jpeg(QSize(64, 48)).left(10) << false;
        QTest::newRow("picture cut before its end marker") << jpeg(QSize(64, 48)).chopped(2) << false;
        QTest::newRow("picture followed by a line break") << jpeg(QSize(64, 48)) + "\r\n" << true;
    }

    void jpegCheck()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, jpeg);
        QCOMPARE(SnapshotFetcher::isJpeg(bytes), jpeg);
    }

    void displayAddressHidesCredentials()
    {
        const QString shown = UrlCredentials::displayUrl(QUrl(QStringLiteral("http://admin:secret@127.0.0.1:81/x.cgi?a=1")));
        QVERIFY(!shown.contains(QLatin1String("secret")));
        QVERIFY(!shown.contains(QLatin1String("admin")));
        QVERIFY(shown.contains(QLatin1String("127.0.0.1:81/x.cgi")));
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
};

QTEST_GUILESS_MAIN(TestSnapshotFetcher)
#include "tst_snapshotfetcher.moc"
