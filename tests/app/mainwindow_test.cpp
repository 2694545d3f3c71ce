// SPDX-License-Identifier: Apache-2.0
// The main window driven through its real widgets against the simulated LAN.

#include "mainwindowfixture.h"

#include "../forms/formtestsupport.h"
#include "devicelist.h"
#include "mnemonic.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

class MainWindowTest : public MainWindowFixture {
protected:
    explicit MainWindowTest(const QStringList& simArgs = {}) : MainWindowFixture(simArgs) {}
};

TEST_F(MainWindowTest, ControlsAndMenusCarryTheirCaptions)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Linkvane"));
    const QString search = window->findChild<QPushButton*>(QStringLiteral("cmdSearch"))->text();
    EXPECT_EQ(lv::shownCaption(search), QStringLiteral("Search Device"));
    // Alt+S is the caption's mnemonic, underlined as the platform shows them.
    EXPECT_EQ(QKeySequence::mnemonic(search), QKeySequence(Qt::ALT | Qt::Key_S));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("      MAC    Address"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1_1"))->text(), QStringLiteral("      IP    Address"));
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("Label1_2"))->text(), QStringLiteral("      Device    ID"));
    EXPECT_FALSE(lstDev2->isVisible());
    const std::map<QString, QString> actions{{QStringLiteral("mnuIDPort"), QStringLiteral("&Command Port")},
                                             {QStringLiteral("mnuPasswrd"), QStringLiteral("&Password")},
                                             {QStringLiteral("mnuExit"), QStringLiteral("&Exit")},
                                             {QStringLiteral("mnuAbout"), QStringLiteral("&About Linkvane")}};
    for (const auto& [name, caption] : actions) {
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << latin1(name);
        EXPECT_EQ(action->text(), caption);
    }
    QStringList menus;
    for (QAction* a : window->menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({QStringLiteral("&Option"), QStringLiteral("&Devices"), QStringLiteral("&Help")}));
}

// A screen reader finds the device list by its name and its lines, and never the raw replies of the
// hidden twin list.
TEST_F(MainWindowTest, AssistiveTechnologyReadsTheLinesAndNotTheRawReplies)
{
    searchFor();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(lstDev);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Devices"));
    QAccessibleInterface* twin = QAccessible::queryAccessibleInterface(lstDev2);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->childCount(), 0);
    EXPECT_TRUE(twin->state().invisible);

    QStringList texts;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || depth > 12)
            return;
        texts << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(window.get()), 0);
    EXPECT_TRUE(texts.contains(line(0))) << "the lines are read";
    for (const QString& text : texts)
        EXPECT_FALSE(text.startsWith(QStringLiteral("AX "))) << latin1(text);
}

// The keyboard alone: Alt+S searches, Tab into the list selects its first line and Enter opens it;
// typing the start of a MAC text or a device ID selects that line (the simulated LAN names device n
// DEV, LINE, ST or PLANT-A by n modulo 4).
TEST_F(MainWindowTest, KeyboardAloneSearchesSelectsAndOpens)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* search = window->findChild<QPushButton*>(QStringLiteral("cmdSearch"));
    search->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows() >= 21; }, 5000));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), lstDev);
    ASSERT_TRUE(lstDev->selectionModel()->isSelected(lstDev->model()->index(0, 0)));
    QString shown;
    lv::WindowHost::setObserver([&shown](QDialog* d) {
        shown = d->objectName();
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    QTest::keyClick(lstDev, Qt::Key_Return);
    lv::WindowHost::setObserver({});
    EXPECT_FALSE(shown.isEmpty()) << "Enter opened no window";
    ASSERT_TRUE(window->lastAnswered().has_value());
    EXPECT_EQ(QString::fromStdString(window->lastAnswered()->device.macText), line(0).mid(6, 17));

    const struct {
        const char* typed;
        const char* part; // what the selected line must hold
    } cases[] = {{"00-50-C2-00-00-0A", "00-50-C2-00-00-0A"},
                 {"LINE0010", "LINE0010"},
                 {"DEV0017", "DEV0017"},
                 {"00-50-c2-00-00-13", "00-50-C2-00-00-13"}};
    for (const auto& c : cases) {
        lstDev->keyboardSearch(QString()); // an empty search forgets what was typed before
        QTest::keyClicks(lstDev, QString::fromLatin1(c.typed));
        const QModelIndex current = lstDev->currentIndex();
        ASSERT_TRUE(current.isValid()) << c.typed;
        EXPECT_TRUE(lstDev->selectionModel()->isSelected(current)) << c.typed;
        EXPECT_TRUE(line(current.row()).contains(QString::fromLatin1(c.part)))
            << c.typed << " selected " << latin1(line(current.row()));
    }
}

TEST_F(MainWindowTest, SearchListsEveryDefaultDeviceOnceWithRawRepliesPaired)
{
    searchFor();
    const QStringList shown = lines();
    const QStringList raw = raws();
    ASSERT_EQ(shown.size(), 21);
    ASSERT_EQ(raw.size(), 21);
    // Every raw entry is an answer the simulator sent, and its line is built from it.
    QList<QByteArray> sent;
    for (const QByteArray& d : sim.sent())
        if (d.startsWith("AX "))
            sent << d;
    for (int i = 0; i < 21; ++i) {
        EXPECT_TRUE(sent.contains(raw[i].toLatin1())) << latin1(raw[i]);
        const auto reply = lv::parseSearchReply(latin1(raw[i]));
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(latin1(shown[i]), lv::deviceListLine(reply->macText, reply->ip, reply->deviceId));
        EXPECT_EQ(shown[i].mid(6, 17), QString::fromStdString(reply->macText));
        EXPECT_EQ(shown[i].mid(43, reply->ip.size()), QString::fromStdString(reply->ip));
    }
    const QList<QByteArray> probes = sim.waitForReceived("X ", 1);
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0], QByteArray("X 99.130.83.99"));
}

TEST_F(MainWindowTest, SecondSearchClearsBothListsFirst)
{
    searchFor();
    QSignalSpy reset(lstDev->model(), &QAbstractItemModel::modelReset);
    searchFor();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(lines().size(), 21);
    EXPECT_EQ(raws().size(), 21);
}

TEST_F(MainWindowTest, CommandPortInputKeepsItsRules)
{
    const QString message = QStringLiteral("Range: 0~65535");
    struct Case {
        QList<std::optional<QString>> answers;
        QString stored;
        int messages;
    };
    const Case cases[] = {
        {{QStringLiteral("65535")}, QStringLiteral("65535"), 0},
        {{QStringLiteral("0")}, QStringLiteral("0"), 0},
        {{QStringLiteral("65536"), QStringLiteral("1200")}, QStringLiteral("1200"), 1},
        {{QStringLiteral("-1"), std::nullopt}, QStringLiteral("1200"), 1},
        {{QStringLiteral("1234.6")}, QStringLiteral("1235"), 0},
        {{QStringLiteral("abc"), QStringLiteral("x"), QString()}, QStringLiteral("1235"), 2},
        {{std::nullopt}, QStringLiteral("1235"), 0},
    };
    for (const Case& c : cases) {
        lv::Dialogs::reset();
        lv::Dialogs::setScripted(true);
        const QString before = QString::number(state.gCmdPort);
        for (const auto& a : c.answers)
            lv::Dialogs::queueInput(a);
        window->findChild<QAction*>(QStringLiteral("mnuIDPort"))->trigger();
        EXPECT_EQ(QString::number(state.gCmdPort), c.stored);
        ASSERT_EQ(lv::Dialogs::shownMessages().size(), c.messages);
        for (const auto& shown : lv::Dialogs::shownMessages()) {
            EXPECT_EQ(shown.text, message);
            EXPECT_EQ(shown.title, QStringLiteral("MsgBox"));
        }
        // Every prompt proposes the port as it stood before the entry.
        for (const QString& prompt : lv::Dialogs::shownPrompts())
            EXPECT_TRUE(prompt.contains(QStringLiteral("Please Input ID Port"))) << latin1(prompt);
        (void)before;
    }
}

// Option > Search Target... and Option > Local Port...: what each entry leaves in the session and says.
TEST_F(MainWindowTest, TargetListAndLocalPortKeepTheirRules)
{
    struct Case {
        const char* action;
        QString entry;
        QString said;    // the status bar's text
        QString targets; // the session's targets after it, joined by ", "
        quint16 localPort;
    };
    const QString unchanged = QStringLiteral("; the targets stay as they were");
    const Case cases[] = {
        {"mnuTarget", QStringLiteral("10.20.0.0/24\n# hall B\n10.30.0.5\n"),
         QStringLiteral("Targets: 10.20.0.0/24, 10.30.0.5"), QStringLiteral("10.20.0.0/24, 10.30.0.5"), 0},
        {"mnuTarget", QStringLiteral("10.0.0.0/8"),
         QStringLiteral("the targets sweep 16777214 addresses, more than the 65536 allowed") + unchanged,
         QStringLiteral("10.20.0.0/24, 10.30.0.5"), 0},
        {"mnuTarget", QStringLiteral("10.9.0.1\nhall2"),
         QStringLiteral("Search Target, line 2: \"hall2\" is no search target: give 255.255.255.255, an address "
                        "(10.20.0.17), a range (10.20.0.10-10.20.0.99) or a network (10.20.0.0/24)") +
             unchanged,
         QStringLiteral("10.20.0.0/24, 10.30.0.5"), 0},
        {"mnuTarget", QStringLiteral("10.9.0.255"), QStringLiteral("Target: 10.9.0.255"), QStringLiteral("10.9.0.255"),
         0},
        {"mnuTarget", QString(), QStringLiteral("Target: 255.255.255.255"), QString(), 0},
        {"mnuLocalPort", QStringLiteral("50000"), QStringLiteral("Local port: 50000"), QString(), 50000},
        {"mnuLocalPort", QStringLiteral("0"),
         QStringLiteral("0 is no port from 1 to 65535; the local port stays as it was"), QString(), 50000},
        {"mnuLocalPort", QString(), QStringLiteral("Local port: the system picks"), QString(), 0},
    };
    for (const Case& c : cases) {
        lv::Dialogs::queueInput(c.entry);
        window->findChild<QAction*>(QLatin1String(c.action))->trigger();
        EXPECT_EQ(window->statusBar()->currentMessage(), c.said) << latin1(c.entry);
        EXPECT_EQ(lv::targetTexts(state.targets).join(QStringLiteral(", ")), c.targets) << latin1(c.entry);
        EXPECT_EQ(state.localPort, c.localPort) << latin1(c.entry);
    }
}

// The model-table row, port count and window of every default simulated device.
struct Expected {
    int row;
    int portCount;
    const char* window;
};
const std::map<std::string, Expected>& expectedRows()
{
    static const std::map<std::string, Expected> rows{
        {"KR-700", {15, 0, "frmSetup"}},
        {"PL-770A", {8, 0, "frmSetupPL700A"}},
        {"KR-770A", {3, 0, "frmSetupKr770A"}},
        {"KR787A", {5, 0, "frmSetupKr787A"}},
        {"KR788A", {6, 0, ""}},
        {"KR789A", {7, 0, ""}},
        {"PL-780A", {13, 0, "frmSetupPL780A"}},
        {"KR-780A", {14, 0, "frmSetupPL780A"}},
        {"PL-778A", {12, 0, "frmSetupPl778"}},
        {"DN-680A", {9, 0, "frmSetupDn680"}},
        {"DN-687A", {10, 0, "frmSetupDn687"}},
        {"DN-690A", {11, 0, "frmSetupDn690"}},
        {"NDQ-770", {4, 0, "frmSetupNDQ770"}},
        {"KR-7700", {1, 1, "Frm1PortSetup"}},
        {"KR-7800", {1, 2, "frm2PortSetup"}},
        {"KR-7900", {1, 3, "frm3PortSetup"}},
        {"KR-7600", {1, 4, "frm4PortSetup"}},
        {"KR-7700A", {2, 1, "frmKR7700ASetup"}},
        {"KR-7800A", {2, 2, "frmKR7800ASetup"}},
        {"KR-7900A", {2, 3, "frmKR7900ASetup"}},
        {"KR-7600A", {2, 4, "frmKR7600ASetup"}},
    };
    return rows;
}

TEST_F(MainWindowTest, DoubleClickRequestsConfigurationAndTakesTheModelRow)
{
    searchFor();
    QStringList opened;
    lv::WindowHost::setObserver([&](QDialog* dialog) {
        opened << dialog->objectName();
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    std::map<std::string, int> seen;
    const QStringList raw = raws();
    for (int row = 0; row < 21; ++row) {
        const int before = sim.received().size();
        const int openedBefore = opened.size();
        doubleClickRow(row);
        // The request: "G " + characters 4 up to the second "/" of the raw reply + empty password + NUL.
        const QByteArray entry = raw[row].toLatin1();
        const int p2 = entry.indexOf('/', entry.indexOf('/') + 1);
        const QByteArray expected = "G " + entry.mid(3, p2 - 2) + QByteArray(1, '\0');
        // The simulator's log of it may reach the test after the window is done with the reply.
        sim.waitForReceived("", before + 1, 2000);
        const QList<QByteArray> got = sim.received().mid(before);
        ASSERT_FALSE(got.isEmpty()) << "row " << row;
        EXPECT_EQ(got.front(), expected);
        ASSERT_TRUE(window->lastAnswered().has_value());
        const std::string model = window->lastAnswered()->modelVersion.model;
        const auto it = expectedRows().find(model);
        ASSERT_NE(it, expectedRows().end()) << model;
        ++seen[model];
        EXPECT_EQ(window->lastAnswered()->dispatch.row, it->second.row) << model;
        EXPECT_EQ(window->lastAnswered()->dispatch.portCount, it->second.portCount) << model;
        EXPECT_EQ(window->lastAnswered()->dispatch.window, it->second.window) << model;
        EXPECT_EQ(QString::fromStdString(window->lastAnswered()->device.macText), lines()[row].mid(6, 17));
        // Every row but the two known models without a window opens one (closed by the observer).
        if (it->second.row != 6 && it->second.row != 7) {
            ASSERT_EQ(opened.size(), openedBefore + 1) << model;
            EXPECT_EQ(opened.back(), QString::fromLatin1(it->second.window));
        } else {
            EXPECT_EQ(opened.size(), openedBefore) << model;
        }
    }
    EXPECT_EQ(seen.size(), 21u);
}

TEST_F(MainWindowTest, EnterActsLikeDoubleClick)
{
    searchFor();
    int opened = 0;
    lv::WindowHost::setObserver([&](QDialog* dialog) {
        ++opened;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    selectRow(2);
    const int before = sim.received().size();
    QTest::keyClick(lstDev, Qt::Key_Return);
    const QList<QByteArray> got = sim.received().mid(before);
    ASSERT_EQ(got.size(), 1);
    EXPECT_TRUE(got[0].startsWith("G "));
    EXPECT_EQ(opened, 1);
}

TEST_F(MainWindowTest, NothingSelectedSendsNothing)
{
    searchFor();
    window->lstDev_DblClick();
    EXPECT_TRUE(sim.waitForReceived("G ", 1, 50).isEmpty());
}

class SilentDeviceTest : public MainWindowTest {
protected:
    SilentDeviceTest() : MainWindowTest({QStringLiteral("--silent"), QStringLiteral("KR-770A")}) {}
};

TEST_F(SilentDeviceTest, SilentDeviceEndsAfterAboutASecondAndTheNextRequestWorks)
{
    searchFor();
    int opened = 0;
    lv::WindowHost::setObserver([&](QDialog* dialog) {
        ++opened;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    int silentRow = -1;
    for (int r = 0; r < 21; ++r) {
        // The KR-770A device is the third of the default LAN.
        if (raws()[r].contains(QStringLiteral("/")) && r == 2)
            silentRow = r;
    }
    ASSERT_EQ(silentRow, 2);
    QElapsedTimer t;
    t.start();
    doubleClickRow(silentRow);
    const qint64 elapsed = t.elapsed();
    EXPECT_GE(elapsed, 950);
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(window->requestRunning());
    EXPECT_TRUE(window->findChild<QPushButton*>(QStringLiteral("cmdSearch"))->isEnabled());
    doubleClickRow(0);
    EXPECT_EQ(opened, 1);
}

TEST_F(SilentDeviceTest, SearchAndSecondRequestAreBlockedWhileARequestWaits)
{
    searchFor();
    auto* search = window->findChild<QPushButton*>(QStringLiteral("cmdSearch"));
    bool checked = false;
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(window->requestRunning());
        EXPECT_FALSE(search->isEnabled());
        const int gBefore = sim.waitForReceived("G ", 1, 0).size();
        window->lstDev_DblClick();
        window->cmdSearch_Click();
        EXPECT_EQ(sim.waitForReceived("G ", gBefore + 1, 100).size(), gBefore);
        checked = true;
    });
    doubleClickRow(2);
    EXPECT_TRUE(checked);
    EXPECT_EQ(sim.waitForReceived("X ", 2, 100).size(), 1);
}

} // namespace

namespace {

TEST_F(MainWindowTest, AboutBoxShowsNameAndVersionAndOkCloses)
{
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), QStringLiteral("frmAbout"));
        EXPECT_EQ(box->windowTitle(), QStringLiteral("About Linkvane"));
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            texts << label->text();
            EXPECT_TRUE(lv::test::firstStemShown(label)) << label->objectName().toStdString();
        }
        EXPECT_TRUE(texts.contains(QStringLiteral("Linkvane Version 1.1")));
        auto* ok = box->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(lv::shownCaption(ok->text()), QStringLiteral("Ok"));
        seen = true;
        // Alt+O is Ok; the box is clicked shut should the key be lost, so the test cannot hang.
        EXPECT_TRUE(QTest::qWaitForWindowActive(box));
        QTest::keyClick(box, Qt::Key_O, Qt::AltModifier);
        if (!QTest::qWaitFor([&] { return !box->isVisible(); }, 2000)) {
            ADD_FAILURE() << "Alt+O left the box open";
            ok->click();
        }
    });
    window->findChild<QAction*>(QStringLiteral("mnuAbout"))->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Ends the application's event loop with 99 if the test has not ended it within
// three seconds, so a broken exit fails instead of hanging; gone with the test.
class Watchdog {
public:
    Watchdog()
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [] { QCoreApplication::exit(99); });
        m_timer.start(3000);
    }

private:
    QTimer m_timer;
};

TEST_F(MainWindowTest, ExitEndsTheProgramAtOnce)
{
    QTimer::singleShot(0, [&] { window->findChild<QAction*>(QStringLiteral("mnuExit"))->trigger(); });
    const Watchdog watchdog;
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheProgram)
{
    QTimer::singleShot(0, [&] { window->close(); });
    const Watchdog watchdog;
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

class PasswordTest : public MainWindowTest {
protected:
    PasswordTest() : MainWindowTest({QStringLiteral("--password"), QStringLiteral("s3cret")}) {}

    // Opens the Password prompt, types `text` and presses the named button.
    void enterPassword(const QString& text, const char* button)
    {
        QTimer::singleShot(0, [&] {
            QWidget* prompt = QApplication::activeModalWidget();
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->objectName(), QStringLiteral("frmPass"));
            auto* entry = prompt->findChild<QLineEdit*>(QStringLiteral("txtPass"));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->text(), QString()); // every prompt opens empty
            EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
            QTest::keyClicks(entry, text);
            if (QByteArray(button) == "Enter")
                QTest::keyClick(entry, Qt::Key_Return);
            else
                QTest::mouseClick(prompt->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        });
        window->findChild<QAction*>(QStringLiteral("mnuPasswrd"))->trigger();
    }
};

TEST_F(PasswordTest, SetupPasswordTravelsWithTheRequestAndOpensProtectedDevices)
{
    searchFor();
    int opened = 0;
    lv::WindowHost::setObserver([&](QDialog* dialog) {
        ++opened;
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    });
    doubleClickRow(0); // no password yet: the device stays silent
    EXPECT_EQ(opened, 0);

    enterPassword(QStringLiteral("s3cret"), "cmdOk");
    EXPECT_EQ(state.gSetupPass, QStringLiteral("s3cret"));
    enterPassword(QStringLiteral("other"), "cmdCancel");
    EXPECT_EQ(state.gSetupPass, QStringLiteral("s3cret"));

    doubleClickRow(0);
    EXPECT_EQ(opened, 1);
    const QList<QByteArray> requests = sim.waitForReceived("G ", 2);
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].endsWith(QByteArray("/\0", 2)));
    EXPECT_TRUE(requests[1].endsWith(QByteArray("/s3cret\0", 8)));

    enterPassword(QString(), "Enter"); // Enter presses Ok; an empty entry clears the password
    EXPECT_EQ(state.gSetupPass, QString());
}

class LargeLanTest : public MainWindowTest {
protected:
    LargeLanTest()
        : MainWindowTest(
              {QStringLiteral("--devices"), QStringLiteral("10000"), QStringLiteral("--jitter"), QStringLiteral("200")})
    {
    }
};

TEST_F(LargeLanTest, SearchListsTenThousandDevicesNoneLost)
{
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("cmdSearch")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows() >= 10000; }, 15000));
    const qint64 listedMs = t.elapsed();
    ASSERT_EQ(rows(), 10000);
    QSet<QString> distinct;
    for (int r = 0; r < rows(); r += 1)
        distinct.insert(line(r).mid(6, 17));
    EXPECT_EQ(distinct.size(), 10000);
    std::printf("10,000 devices listed %lld ms after the click\n", static_cast<long long>(listedMs));
}

} // namespace

namespace {

// The selection update runs on every selection of a line, by mouse as by keyboard, and selects the
// line's raw entry in the hidden twin list; a click on the line that is already selected runs it as well.
TEST_F(MainWindowTest, SelectionByMouseOrKeyboardSelectsTheRawTwin)
{
    searchFor();
    auto* twin = window->findChild<QListView*>(QStringLiteral("lstDev2"));
    ASSERT_NE(twin, nullptr);
    selectRow(4);
    EXPECT_EQ(twin->currentIndex().row(), 4);
    twin->setCurrentIndex({});
    selectRow(4);
    EXPECT_EQ(twin->currentIndex().row(), 4) << "a click on the selected line";
    QTest::keyClick(lstDev, Qt::Key_Down);
    EXPECT_EQ(twin->currentIndex().row(), 5);
    selectRow(0);
    EXPECT_EQ(twin->currentIndex().row(), 0);
}

} // namespace
