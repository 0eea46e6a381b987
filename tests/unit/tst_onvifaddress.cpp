#include "onvif/OnvifAddress.h"

#include <QTest>

class TestOnvifAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withCredentials_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "rtsp://192.0.2.1:554/s0?a=1&b=2" << "admin" << "pw"
                               << "rtsp://admin:pw@192.0.2.1:554/s0?a=1&b=2";
        QTest::newRow("characters that end the fields")
            << "rtsp://192.0.2.1/s0" << "us:er" << "p@ss:w/rd?#%" << "rtsp://us%3Aer:p%40ss%3Aw%2Frd%3F%23%25@192.0.2.1/s0";
        QTest::newRow("the device's own credentials replaced") << "http://x:y@192.0.2.1/snap" << "admin" << "pw"
                                                               << "http://admin:pw@192.0.2.1/snap";
        QTest::newRow("an @ in the path is not user information")
            << "rtsp://192.0.2.1/live@main" << "u" << "p" << "rtsp://u:p@192.0.2.1/live@main";
        QTest::newRow("no password") << "rtsp://192.0.2.1/s0" << "u" << "" << "rtsp://u@192.0.2.1/s0";
        QTest::newRow("no user: unchanged") << "rtsp://192.0.2.1/s0" << "" << "p" << "rtsp://192.0.2.1/s0";
        QTest::newRow("not an address: unchanged") << "nonsense" << "u" << "p" << "nonsense";
        QTest::newRow("non-ASCII") << "rtsp://192.0.2.1/" << "jörg" << "pä" << "rtsp://j%C3%B6rg:p%C3%A4@192.0.2.1/";
    }
    void withCredentials()
    {
        QFETCH(QString, address);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QTEST(OnvifAddress::withCredentials(address, user, password), "expected");
    }

    void rewriteHost_data()
    {
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("used");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same host: as reported") << "http://192.0.2.1:8000/onvif/Media" << "http://192.0.2.1/"
                                                << "http://192.0.2.1:8000/onvif/Media";
        QTest::newRow("other host: http takes host and port")
            << "http://192.168.1.64:80/onvif/Media" << "http://cam.example:8081/" << "http://cam.example:8081/onvif/Media";
        QTest::newRow("other host, default port used") << "http://192.168.1.64:8080/snap?x=1" << "http://203.0.113.5/"
                                                      << "http://203.0.113.5/snap?x=1";
        QTest::newRow("rtsp keeps its port") << "rtsp://192.168.1.64:8554/s0" << "http://203.0.113.5:8080/"
                                             << "rtsp://203.0.113.5:8554/s0";
        QTest::newRow("rtsp on port 80 means 554") << "rtsp://192.0.2.1:80/s0" << "http://192.0.2.1/"
                                                   << "rtsp://192.0.2.1:554/s0";
        QTest::newRow("rtsp on port 80 at another host") << "rtsp://10.0.0.9:80/s0" << "http://192.0.2.1/"
                                                         << "rtsp://192.0.2.1:554/s0";
        QTest::newRow("host case does not count") << "http://CAM.example/x" << "http://cam.example/" << "http://CAM.example/x";
        QTest::newRow("IPv6 host used") << "rtsp://192.168.1.64/s0" << "http://[2001:db8::5]:80/" << "rtsp://[2001:db8::5]/s0";
        QTest::newRow("not an address: as reported") << "::" << "http://192.0.2.1/" << "::";
    }
    void rewriteHost()
    {
        QFETCH(QString, reported);
        QFETCH(QString, used);
        QTEST(OnvifAddress::rewriteHost(reported, QUrl(used)), "expected");
    }
};

QTEST_GUILESS_MAIN(TestOnvifAddress)
#include "tst_onvifaddress.moc"
