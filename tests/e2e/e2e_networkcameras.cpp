// Setting up a camera from the network, inside a network namespace of its
// own (run-in-netns.sh): the discovery probe's multicast stays on loopback.
#include "support/CamSimProcess.h"
#include "support/OnvifSimProcess.h"
#include "support/RtspSimProcess.h"
#include "e2e/E2eHarness.h"

#include <QFile>
#include <QTest>

using namespace E2e;

namespace {

const QString BarName = QStringLiteral("^Ocellane 5\\.03$");
// xdotool matches names byte-wise; "é" is two bytes in UTF-8.
const QString WindowName = QStringLiteral("^Cam.+ras r.+seau$");
const QString DialogName = QStringLiteral("^Param.+trage cam.+ras$");
const QString User = QStringLiteral("admin");
const QString Password = QStringLiteral("p@ss:w/rd");
const QColor Camera3(60, 60, 250);

// The window's controls, in its client area.
const QRect CameraBox(104, 8, 81, 21);
const QRect SearchButton(376, 36, 96, 25);
const QRect FirstDevice(10, 70, 300, 14);
const QRect UserBox(104, 158, 120, 21);
const QRect PasswordBox(328, 158, 144, 21);
const QRect AskButton(376, 186, 96, 25);
const QRect StreamBox(104, 248, 368, 21);
const QRect WriteButton(384, 380, 88, 25);
// The settings dialog's, in its client area.
const QRect SaveButton(88, 160, 75, 25);
const QRect OpenButton(168, 160, 75, 25);

void press(const QRect &client, const QRect &control)
{
    const QPoint at = client.topLeft() + control.center();
    click(at.x(), at.y());
}

void pressKeys(const QString &keys)
{
    run(QStringLiteral("xdotool"), QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("120")}
                                       + keys.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// Right click on the bar's menu button, then the keys into Configuration.
QString openFromMenu(const QString &keys, const QString &name)
{
    const QPoint button = barPoint(8 + 10, 4 + 10);
    const QPoint below = button + QPoint(120, 70);
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(button.x(), button.y(), 3);
        if (QTest::qWaitFor([&] { return coverage(screenshot(), QRect(below, QSize(30, 6)), QColor(250, 250, 250), 20) > 0.9; },
                            3000))
            break;
    }
    pressKeys(keys);
    return waitForWindow(name);
}

// Dark text has appeared in a white box.
bool holdsText(const QRect &box)
{
    return coverage(screenshot(), box.adjusted(2, 3, -2, -3), Qt::black, 120) > 0.02;
}

QList<QByteArray> linesOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString saveList(const QString &dialog, const QString &name)
{
    // Right after a file dialog closed, the first press can be lost: press
    // again, a bounded number of times.
    QString chooser;
    for (int attempt = 0; attempt < 3 && chooser.isEmpty(); ++attempt) {
        press(window(dialog).geometry, SaveButton);
        chooser = waitForWindow(QStringLiteral("^Save As$"), 5000);
    }
    if (chooser.isEmpty())
        return {};
    type(chooser, name);
    key(chooser, QStringLiteral("Return"));
    return chooser;
}

} // namespace

class E2eNetworkCameras : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cameraFoundOnTheNetworkShowsItsSubStreamInTheGrid()
    {
        RtspSimProcess rtsp;
        CamSimProcess http;
        OnvifSimProcess device({QStringLiteral("--multicast"), QStringLiteral("--user"), User, QStringLiteral("--password"),
                                Password, QStringLiteral("--rtsp-main"), rtsp.url(QStringLiteral("cam3")),
                                QStringLiteral("--rtsp-sub"), rtsp.url(QStringLiteral("sub3")), QStringLiteral("--snapshot"),
                                http.url(QStringLiteral("/axis-cgi/jpg/image.cgi"))});
        QVERIFY(rtsp.isRunning() && http.isRunning() && device.isRunning());
        Program program;
        program.writeFile(QStringLiteral("config.lst"), http.cameraList());
        program.start();
        QVERIFY(!waitForWindow(BarName).isEmpty());

        // Configuration > Caméras réseau: the second entry of the submenu.
        const QString id = openFromMenu(QStringLiteral("Down Down Right Down Return"), WindowName);
        QVERIFY2(!id.isEmpty(), "the network cameras window never appeared");
        moveWindow(id, 600, 300);
        const QRect client = window(id).geometry;

        // Camera 3, then a search: the device answers the multicast probe.
        press(client, CameraBox);
        pressKeys(QStringLiteral("Down Down Return"));
        press(client, SearchButton);
        QTRY_VERIFY_WITH_TIMEOUT(device.counter("discovery-probes") >= 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(holdsText(FirstDevice.translated(client.topLeft())), 10000);
        press(client, FirstDevice);

        press(client, UserBox);
        type(id, User);
        press(client, PasswordBox);
        type(id, Password);
        press(client, AskButton);
        QTRY_VERIFY_WITH_TIMEOUT(device.counter("call.GetSnapshotUri") >= 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(holdsText(StreamBox.translated(client.topLeft())), 10000);
        screenshot().save(QStringLiteral("e2e_networkcameras.png"));
        press(client, WriteButton);

        // The nine-camera window: cell 3 on the sub-stream, in camera 3's
        // colour; the main stream is not asked for.
        const QPoint nineButton = barPoint(58 + 10, 4 + 10);
        click(nineButton.x(), nineButton.y());
        const QString nine = waitForWindow(QStringLiteral("^Multivision 9$"));
        QVERIFY2(!nine.isEmpty(), "the nine-camera view did not open");
        // Away from the bar and its menu, as a user would put it.
        moveWindow(nine, 700, 0);
        QTRY_VERIFY_WITH_TIMEOUT(rtsp.plays().contains(QStringLiteral("/sub3")), 20000);
        const QRect grid = window(nine).geometry;
        const QSize cell(grid.width() / 3, grid.height() / 3);
        const QPoint sample = grid.topLeft() + QPoint(2 * cell.width() + cell.width() / 10, cell.height() / 2);
        QTRY_VERIFY_WITH_TIMEOUT(similar(screenshot().pixelColor(sample), Camera3, 40), 20000);
        QVERIFY(!rtsp.plays().contains(QStringLiteral("/cam3")));

        // Camera button 3: the single view on the main stream.
        const QPoint three = barPoint(328 + 8, 0 + 8);
        click(three.x(), three.y());
        const QString single = waitForWindow(QStringLiteral("^Ocellane Mode AXIS$"));
        QVERIFY(!single.isEmpty());
        moveWindow(single, 700, 480);
        QTRY_VERIFY_WITH_TIMEOUT(rtsp.plays().contains(QStringLiteral("/cam3")), 20000);

        // Save, open what was saved, save again: the same forty lines.
        const QString dialog = openFromMenu(QStringLiteral("Down Down Right Return"), DialogName);
        QVERIFY2(!dialog.isEmpty(), "the settings dialog never appeared");
        QVERIFY(!saveList(dialog, QStringLiteral("cams")).isEmpty());
        const QString saved = program.path(QStringLiteral("cams.lst"));
        QTRY_VERIFY_WITH_TIMEOUT(linesOf(saved).size() == 40, 10000);
        const QList<QByteArray> lines = linesOf(saved);
        const QByteArray credentials = "rtsp://admin:p%40ss%3Aw%2Frd@127.0.0.1:";
        QVERIFY2(lines[2].startsWith(credentials) && lines[2].endsWith("/cam3\r"), lines[2].constData());
        QVERIFY2(lines[33].startsWith(credentials) && lines[33].endsWith("/sub3\r"), lines[33].constData());
        for (const QByteArray &line : lines)
            QVERIFY2(!line.contains(Password.toLatin1()), line.constData());

        press(window(dialog).geometry, OpenButton);
        const QString chooser = waitForWindow(QStringLiteral("^Open$"));
        QVERIFY2(!chooser.isEmpty(), "the open dialog never appeared");
        type(chooser, QStringLiteral("cams.lst"));
        key(chooser, QStringLiteral("Return"));
        QTRY_VERIFY_WITH_TIMEOUT(findWindows(QStringLiteral("^Open$")).isEmpty(), 10000);
        QVERIFY2(!saveList(dialog, QStringLiteral("again")).isEmpty(), "the save dialog never came back");
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(program.path(QStringLiteral("again.lst"))), lines, 10000);
    }
};

QTEST_GUILESS_MAIN(E2eNetworkCameras)
#include "e2e_networkcameras.moc"
