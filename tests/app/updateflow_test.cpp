// SPDX-License-Identifier: Apache-2.0
// One configuration change end to end through the main window: search, open a
// device, edit its window, Update, and the device list follows; the simulator
// shows what arrived on the wire.

#include "mainwindowfixture.h"

#include "devicelist.h"
#include "singleportwindow.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class UpdateFlowTest : public MainWindowFixture {
protected:
    explicit UpdateFlowTest(const QStringList& simArgs = {}) : MainWindowFixture(simArgs) { searchFor(); }

    static void choose(QWidget* w, const char* name, int index)
    {
        auto* combo = w->findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(combo, nullptr) << name;
        combo->setCurrentIndex(index);
    }

    static void click(QWidget* w, const char* name)
    {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    }

    QList<QByteArray> receivedSince(int before) { return sim.received().mid(before); }
};

// Per window family: the edit, and the items the set command must carry.
struct FamilyCase {
    const char* model;
    const char* window;
    int updateCount;
    const char* headerExtra; // after the password
};

class UpdateFamilyTest : public UpdateFlowTest, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(UpdateFamilyTest, UpdateSendsChangedItemsAndRewritesTheLine)
{
    const FamilyCase& c = GetParam();
    const int row = rowOfModel(QString::fromLatin1(c.model));
    ASSERT_GE(row, 0) << c.model;
    const QString lineBefore = line(row);
    lv::LoadedValues loaded;
    const int before = sim.received().size();
    openAndEdit<lv::SinglePortWindow>(row, [&](lv::SinglePortWindow* w) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QString::fromLatin1(c.window));
        loaded = w->loadedConfig();
        retype(w, "txtIP", QStringLiteral("10.9.8.7"));
        retype(w, "txtDeviceID", QStringLiteral("NEWNAME123"));
        // Edited last but sent before the device ID: items keep their fixed order.
        choose(w, "cmbDHCP", loaded["DHCPEnable"] == "1" ? 0 : 1);
        click(w, "cmdUpdate");
    });
    const std::string dhcp = loaded["DHCPEnable"] == "1" ? "0" : "1";
    // The simulator may still be logging the later "U " commands it received.
    EXPECT_TRUE(QTest::qWaitFor([&] { return receivedSince(before).count() >= 2 + c.updateCount; }, 2000));
    const QList<QByteArray> got = receivedSince(before);
    QList<QByteArray> sets, updates;
    for (const QByteArray& d : got) {
        if (d.startsWith("S "))
            sets << d;
        if (d.startsWith("U "))
            updates << d;
    }
    const std::string mac = loaded["MacAddress"], ip = loaded["IPAddress"], pw = loaded["SetupPassword"];
    ASSERT_EQ(sets.size(), 1);
    EXPECT_EQ(latin1(QString::fromLatin1(sets[0])), "S " + mac + "/" + ip + "/" + pw + c.headerExtra +
                                                        "/<IPAddress>10.9.8.7</IPAddress>" + "/<DHCPEnable>" + dhcp +
                                                        "</DHCPEnable>/<DeviceID>NEWNAME123</DeviceID>");
    ASSERT_EQ(updates.size(), c.updateCount);
    for (const QByteArray& u : updates)
        EXPECT_EQ(latin1(QString::fromLatin1(u)), "U " + mac + "/" + ip + "/" + pw);
    EXPECT_TRUE(lv::Dialogs::shownMessages().isEmpty());

    // The line: the new IP at character 44 with its filler, the ID cut to 8 and a blank.
    const std::string expected = lv::patchDeviceIdColumn(lv::patchIpColumn(latin1(lineBefore), ip, "10.9.8.7"),
                                                         loaded["DeviceID"], "NEWNAME123");
    EXPECT_EQ(latin1(line(row)), expected);
    EXPECT_EQ(line(row).mid(43, 8), QStringLiteral("10.9.8.7"));
    EXPECT_TRUE(line(row).endsWith(QStringLiteral("                  NEWNAME1 ")));

    // The device took the change: the next search lists it under its new address.
    searchFor();
    bool listed = false;
    for (int r = 0; r < rows(); ++r)
        listed = listed || raw(r).contains(QStringLiteral("/10.9.8.7/NEWNAME123"));
    EXPECT_TRUE(listed);
}

INSTANTIATE_TEST_SUITE_P(
    Families, UpdateFamilyTest,
    ::testing::Values(FamilyCase{"KR-700", "frmSetup", 5, ""}, FamilyCase{"PL-770A", "frmSetupPL700A", 5, ""},
                      FamilyCase{"KR-780A", "frmSetupPL780A", 3, ""}, FamilyCase{"PL-778A", "frmSetupPl778", 5, "/"},
                      FamilyCase{"DN-680A", "frmSetupDn680", 3, ""}, FamilyCase{"NDQ-770", "frmSetupNDQ770", 3, ""}),
    [](const ::testing::TestParamInfo<FamilyCase>& param) { return std::string(param.param.window); });

TEST_F(UpdateFlowTest, CancelSendsNothingAndKeepsTheLine)
{
    const int row = rowOfModel(QStringLiteral("KR-770A"));
    ASSERT_GE(row, 0);
    const QString lineBefore = line(row);
    const int before = sim.received().size();
    openAndEdit<lv::SinglePortWindow>(row, [&](lv::SinglePortWindow* w) {
        retype(w, "txtIP", QStringLiteral("10.1.1.1"));
        click(w, "cmdCancel");
    });
    for (const QByteArray& d : receivedSince(before))
        EXPECT_TRUE(d.startsWith("G ")) << escapeBytes(d);
    EXPECT_EQ(line(row), lineBefore);
}

TEST_F(UpdateFlowTest, WindowOfTheNextDeviceHoldsNothingOfTheFirst)
{
    const int a = rowOfModel(QStringLiteral("DN-680A"));
    const int b = rowOfModel(QStringLiteral("NDQ-770"));
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    lv::LoadedValues loadedA, loadedB;
    QString ipB;
    openAndEdit<lv::SinglePortWindow>(a, [&](lv::SinglePortWindow* w) {
        loadedA = w->loadedConfig();
        w->reject();
    });
    openAndEdit<lv::SinglePortWindow>(b, [&](lv::SinglePortWindow* w) {
        loadedB = w->loadedConfig();
        ipB = w->findChild<QLineEdit*>(QStringLiteral("txtIP"))->text();
        EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("PanID")), nullptr);
        w->reject();
    });
    EXPECT_FALSE(loadedA["PanId"].empty());
    EXPECT_EQ(loadedB.count("PanId") ? loadedB["PanId"] : std::string(), "");
    EXPECT_EQ(loadedB.count("SIOBaud") ? loadedB["SIOBaud"] : std::string(), "");
    EXPECT_NE(loadedA["MacAddress"], loadedB["MacAddress"]);
    EXPECT_EQ(latin1(ipB), loadedB["IPAddress"]);
    EXPECT_TRUE(raw(b).contains(QStringLiteral("/") + ipB + QStringLiteral("/")));
}

class NoAnswerFlowTest : public UpdateFlowTest {
protected:
    NoAnswerFlowTest() : UpdateFlowTest({QStringLiteral("--no-answer-after-set")}) {}
};

TEST_F(NoAnswerFlowTest, DeviceThatDoesNotAnswerLeavesWindowOpenWithEdits)
{
    const int row = rowOfModel(QStringLiteral("KR-770A"));
    ASSERT_GE(row, 0);
    const QString lineBefore = line(row);
    bool stillOpen = false;
    QString ipAfter;
    openAndEdit<lv::SinglePortWindow>(row, [&](lv::SinglePortWindow* w) {
        retype(w, "txtIP", QStringLiteral("10.2.2.2"));
        click(w, "cmdUpdate");
        stillOpen = w->isVisible();
        ipAfter = w->findChild<QLineEdit*>(QStringLiteral("txtIP"))->text();
        EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("cmdUpdate"))->isEnabled());
        w->reject();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ipAfter, QStringLiteral("10.2.2.2"));
    ASSERT_EQ(lv::Dialogs::shownMessages().size(), 1);
    EXPECT_EQ(line(row), lineBefore);
}

} // namespace

namespace {

class SlowAnswerFlowTest : public UpdateFlowTest {
protected:
    SlowAnswerFlowTest() : UpdateFlowTest({QStringLiteral("--delay"), QStringLiteral("400")}) {}
};

TEST_F(SlowAnswerFlowTest, LineOfTheOpenedDeviceIsPatchedEvenIfTheSelectionMovedDuringTheRequest)
{
    const int row = 0;
    const int other = 5;
    const QString otherBefore = line(other);
    // While the request waits, the operator clicks another line.
    QTimer::singleShot(150, [&] { selectRow(other); });
    openAndEdit<lv::SinglePortWindow>(row, [&](lv::SinglePortWindow* w) {
        retype(w, "txtDeviceID", QStringLiteral("MOVED"));
        click(w, "cmdUpdate");
    });
    EXPECT_TRUE(line(row).endsWith(QStringLiteral("                  MOVED ")));
    EXPECT_EQ(line(other), otherBefore);
    EXPECT_EQ(lstDev->currentIndex().row(), row);
}

// Two IP changes without a search, each device at its own address: the second Update's one "U " (a multi-port
// window's) is answered from the address the first gave, the next request from the second's.
class OwnAddressFlowTest : public UpdateFlowTest {
protected:
    OwnAddressFlowTest() : UpdateFlowTest({QStringLiteral("--own-addresses")}) {}
};

TEST_F(OwnAddressFlowTest, TwoIpChangesWithoutASearchAreEachAnswered)
{
    const int row = rowOfSimulated("KR-7800");
    ASSERT_GE(row, 0);
    const QStringList at{line(row).mid(43).section(QLatin1Char(' '), 0, 0), QStringLiteral("127.1.7.1"),
                         QStringLiteral("127.1.7.2")};
    for (int i = 0; i < at.size(); ++i) {
        QString shown;
        openAndEdit(row, [&](lv::SetupWindow* w) {
            shown = w->findChild<QLineEdit*>(QStringLiteral("IP"))->text();
            if (i + 1 < at.size()) {
                retype(w, "IP", at[i + 1]);
                click(w, "cmdUpdate");
            }
            if (w->isVisible())
                w->reject();
        });
        EXPECT_EQ(shown, at[i]);
        EXPECT_TRUE(lv::Dialogs::shownMessages().isEmpty()) << "no answer at " << latin1(at[i]);
    }
}

// Devices found by a sweep of the targets the operator listed: the status bar shows the sweep's
// progress, the list fills, and the first device (a KR-700) opens and takes an Update at its own
// address. On loopback the LAN broadcast reaches none of these devices, so only commands sent to the
// device's address can be answered. The routed network test runs it through a router, naming the
// target and the number of devices in LINKVANE_ROUTED_TARGET and LINKVANE_ROUTED_DEVICES.
class SweptFlowTest : public MainWindowDriver {
protected:
    SweptFlowTest()
    {
        if (routed) {
            openWindow(QHostAddress(QHostAddress::Broadcast), 65535);
        } else {
            sim = std::make_unique<DevsimProcess>(
                QStringList{QStringLiteral("--own-addresses"), QStringLiteral("--devices"), QStringLiteral("12")});
            openWindow(QHostAddress(QHostAddress::Broadcast), sim->port());
        }
    }
    const bool routed = qEnvironmentVariableIsSet("LINKVANE_ROUTED_TARGET");
    std::unique_ptr<DevsimProcess> sim;
};

TEST_F(SweptFlowTest, SweptDeviceOpensAndUpdatesAtItsOwnAddress)
{
    const QString target = routed ? qEnvironmentVariable("LINKVANE_ROUTED_TARGET") : QStringLiteral("127.1.0.0/26");
    const int devices = routed ? qEnvironmentVariableIntValue("LINKVANE_ROUTED_DEVICES") : 12;
    lv::Dialogs::queueInput(target);
    window->findChild<QAction*>(QStringLiteral("mnuTarget"))->trigger();
    QStringList progress;
    auto* statusBar = window->findChild<QStatusBar*>();
    QObject::connect(statusBar, &QStatusBar::messageChanged, statusBar, [&](const QString& text) {
        if (text.startsWith(QLatin1String("probing ")))
            progress << text;
    });
    // Pressed again while the sweep runs, Search Device starts over: one line a device in the end.
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    ASSERT_TRUE(searchFor(devices));
    QTest::qWait(routed ? 1200 : 400);
    EXPECT_EQ(rows(), devices);
    const QString addresses = routed ? QStringLiteral("254") : QStringLiteral("62");
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(progress.front().endsWith(QStringLiteral(" of %1 addresses").arg(addresses)))
        << latin1(progress.front());
    int row = -1;
    for (int r = 0; r < rows() && row < 0; ++r)
        if (line(r).contains(QLatin1String(routed ? "-10-01" : "-00-01")))
            row = r;
    ASSERT_GE(row, 0);
    const auto open = [&](const QString& retyped) {
        QString shown;
        QString shownWindow;
        lv::WindowHost::setObserver([&](QDialog* d) {
            shownWindow = d->objectName();
            QTimer::singleShot(0, d, [&, d] {
                shown = d->findChild<QLineEdit*>(QStringLiteral("txtDeviceID"))->text();
                if (!retyped.isEmpty()) {
                    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("txtDeviceID"));
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Delete);
                    QTest::keyClicks(edit, retyped);
                    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("cmdUpdate")), Qt::LeftButton);
                }
                if (d->isVisible())
                    d->reject();
            });
        });
        doubleClickRow(row);
        lv::WindowHost::setObserver({});
        EXPECT_FALSE(shownWindow.isEmpty()) << "no window opened";
        return shown;
    };
    open(QStringLiteral("SWEPT1"));
    EXPECT_TRUE(lv::Dialogs::shownMessages().isEmpty()) << latin1(lv::Dialogs::shownMessages().value(0).text);
    EXPECT_EQ(open({}), QStringLiteral("SWEPT1"));
}

} // namespace
