#include "camctl/UrlCredentials.h"

#include <QTest>

class TestUrlCredentials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFormOfThePasswordIsMasked_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("secret");
        const QString slash = QStringLiteral("http://admin:pa%2Fss@cam/v");
        QTest::newRow("encoded as typed") << slash << QStringLiteral("GET http://admin:pa%2Fss@cam/v") << "pa%2Fss";
        QTest::newRow("encoded in lower case") << slash << QStringLiteral("at admin:pa%2fss@cam") << "pa%2fss";
        QTest::newRow("decoded") << slash << QStringLiteral("password pa/ss refused") << "pa/ss";
        QTest::newRow("a placeholder-like password") << QStringLiteral("http://u:x%251y@cam/")
                                                     << QStringLiteral("sent x%1y to cam") << "x%1y";
        QTest::newRow("Basic credentials line")
            << slash << QStringLiteral("Authorization: Basic ") + QString::fromLatin1(QByteArray("admin:pa/ss").toBase64())
            << QString::fromLatin1(QByteArray("admin:pa/ss").toBase64());
        QTest::newRow("non-Latin password") << QStringLiteral("http://u:%D0%BF%D0%B0@cam/")
                                            << QStringLiteral("bad \u043f\u0430 and %D0%BF%D0%B0") << "\u043f\u0430";
    }

    void everyFormOfThePasswordIsMasked()
    {
        QFETCH(QString, address);
        QFETCH(QString, message);
        QFETCH(QString, secret);
        const QString shown = UrlCredentials::redacted(message, QUrl(address, QUrl::TolerantMode));
        QVERIFY2(!shown.contains(secret, Qt::CaseInsensitive), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("%D0"), Qt::CaseInsensitive), qPrintable(shown));
        QVERIFY(shown.contains(QLatin1String("***")));
    }
};

QTEST_MAIN(TestUrlCredentials)
#include "tst_urlcredentials.moc"
