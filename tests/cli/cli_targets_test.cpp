// SPDX-License-Identifier: Apache-2.0
// Searches aimed at targets and a fixed local port, against simulated devices that each answer from an address of their
// own: a sweep finds each device once and listens its wait after the last probe, and each device is sent its commands
// where it answered.

#include "clirun.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <set>

namespace {

// The index of the default LAN's device of `model`, and so its own address.
int indexOf(const char* model)
{
    const std::vector<lv::Device> devices = defaultDevices();
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].model == model)
            return static_cast<int>(i);
    return -1;
}

TEST(CliTargets, SweepFindsEveryDeviceOnceAndListensAfterItsLastProbe)
{
    DevsimProcess sim({QStringLiteral("--own-addresses"), QStringLiteral("--devices"), QStringLiteral("12")});
    ASSERT_TRUE(sim.started());
    // 12 + 62 swept addresses at 250 a second, the devices' addresses twice over and once more alone,
    // from a targets file.
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("targets"), "# the line device\n127.1.0.9 # its address\n\n");
    const CliRun run =
        runCli(at(sim, {QStringLiteral("--json"), QStringLiteral("--target"), QStringLiteral("127.1.0.1-127.1.0.12"),
                        QStringLiteral("--target"), QStringLiteral("127.1.0.0/26"), QStringLiteral("--targets-file"),
                        file, QStringLiteral("--rate"), QStringLiteral("250"), QStringLiteral("search")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::set<QString> macs;
    const QJsonArray devices = parseJson(run.out).array();
    for (const QJsonValue& device : devices)
        macs.insert(device.toObject()[QStringLiteral("mac")].toString());
    EXPECT_EQ(devices.size(), 12);
    EXPECT_EQ(macs.size(), 12u);
    EXPECT_GE(run.elapsedMs, 74 * 1000 / 250 + kTestWaitMs - 20);
    EXPECT_EQ(sim.waitForReceived("X ", 25, 2000).size(), 25) << "one probe to each device's address per target";
}

// diagnose per target: what each sent and what answered, and for one nothing answered, what to check.
TEST(CliTargets, DiagnoseTellsEachTargetsProbesAndAnswers)
{
    DevsimProcess sim({QStringLiteral("--own-addresses"), QStringLiteral("--devices"), QStringLiteral("12")});
    ASSERT_TRUE(sim.started());
    const CliRun run =
        runCli(at(sim, {QStringLiteral("--target"), QStringLiteral("127.1.0.1-127.1.0.12"), QStringLiteral("--target"),
                        QStringLiteral("127.9.0.1"), QStringLiteral("diagnose")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QString out = QString::fromLatin1(run.out);
    static const QRegularExpression range(
        QStringLiteral(R"(\n127\.1\.0\.1-127\.1\.0\.12 +range +12 sent +routing table +12 +12\n)"));
    EXPECT_TRUE(range.match(out).hasMatch()) << out;
    static const QRegularExpression silent(QStringLiteral(R"(\n127\.9\.0\.1 +address +1 sent +routing table +0 +0\n)"));
    EXPECT_TRUE(silent.match(out).hasMatch()) << out;
    EXPECT_TRUE(out.contains(QStringLiteral("No device answered at 127.9.0.1: check that a route leads there"))) << out;
}

// Where the configuration request, the set command, "U " and the check after it go: to the device's own
// address when a sweep found it, following it to the address the Update gave it; to the broadcast
// address when a broadcast found it.
struct AimCase {
    const char* name;
    const char* target;
    bool unicast; // else to the target itself
};

class CliTargetAim : public ::testing::TestWithParam<AimCase> {};

TEST_P(CliTargetAim, CommandsGoWhereTheDeviceAnsweredWithTheirBytesUnchanged)
{
    const AimCase& c = GetParam();
    DevsimProcess sim({QStringLiteral("--own-addresses")});
    ASSERT_TRUE(sim.started());
    const int index = indexOf("KR-700");
    const QString own = qs(lv::ownAddressForIndex(index));
    const QString mac = macTextOf(defaultDevices()[static_cast<std::size_t>(index)]);
    // The same change once found by the target, once by the loopback's broadcast without targets, then
    // back: the commands' bytes must be the same both times, only their address differs.
    const auto setIp = [&](const QStringList& targets, const char* ip) {
        return runCli(at(sim, targets + QStringList{QStringLiteral("--verbose"), QStringLiteral("set"), mac,
                                                    QStringLiteral("IPAddress=") + QLatin1String(ip),
                                                    QStringLiteral("--verify")}));
    };
    static const QRegularExpression tx(QStringLiteral(R"( TX port \d+ (?:to ([\d.]+):\d+ )?\d+ bytes: (([GSU]) .*)$)"));
    const auto commands = [](const CliRun& run, QStringList* aims) {
        QStringList bytes;
        for (const QString& line : QString::fromLatin1(run.err).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = tx.match(line); m.hasMatch()) {
                bytes << m.captured(2);
                if (aims)
                    *aims << m.captured(3) + QLatin1Char('>') + m.captured(1);
            }
        return bytes;
    };
    const CliRun run = setIp({QStringLiteral("--target"), QLatin1String(c.target)}, "127.1.7.7");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CliRun back = setIp({}, "127.1.0.1");
    ASSERT_EQ(back.exitCode, 0) << back.err;
    const CliRun again = setIp({}, "127.1.7.7");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(commands(run, nullptr), commands(again, nullptr)) << run.err << again.err;
    const QString before = c.unicast ? own : QLatin1String(c.target);
    const QString after = c.unicast ? QStringLiteral("127.1.7.7") : QLatin1String(c.target);
    QStringList aims;
    commands(run, &aims);
    const QString g = QStringLiteral("G>"), s = QStringLiteral("S>"), u = QStringLiteral("U>");
    EXPECT_EQ(aims, (QStringList{g + before, s + before, u + before, u + before, u + before, u + before, u + before,
                                 g + after}))
        << run.err;
}

INSTANTIATE_TEST_SUITE_P(Targets, CliTargetAim,
                         ::testing::Values(AimCase{"Sweep", "127.1.0.0/24", true},
                                           AimCase{"Range", "127.1.0.1-127.1.0.9", true},
                                           AimCase{"DirectedBroadcast", "127.255.255.255", false}),
                         [](const auto& p) { return std::string(p.param.name); });

} // namespace

// With --local-port every datagram of the run leaves from that port and every answer comes back to it.
// With `parallel` devices at once (each answering from its own address), each exchange takes only its
// own device's answers on the shared port and sets none aside.
void checkOneLocalPort(const QStringList& simArgs, const QStringList& targets, int parallel)
{
    DevsimProcess sim(simArgs);
    ASSERT_TRUE(sim.started());
    QUdpSocket probe;
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    const QString port = QString::number(probe.localPort());
    probe.close();
    const std::vector<lv::Device> devices = defaultDevices();
    QByteArray plan = "{\"devices\": [";
    for (const char* model : {"KR-700", "KR-770A", "KR-7800"}) {
        if (parallel-- <= 0)
            break;
        plan += (plan.endsWith('[') ? "" : ",") + QByteArray("{\"device\": \"") +
                macTextOf(deviceOfModel(devices, model)).toLatin1() + "\", \"set\": {\"deviceId\": \"V1\"}}";
    }
    QTemporaryDir dir;
    const CliRun run = runCli(
        at(sim, targets + QStringList{QStringLiteral("--verbose"), QStringLiteral("--local-port"), port,
                                      QStringLiteral("apply"), QStringLiteral("--verify"), QStringLiteral("--parallel"),
                                      QStringLiteral("3"), writeFile(dir, QStringLiteral("plan.json"), plan + "]}")}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    static const QRegularExpression wire(QStringLiteral(R"( (TX|RX) port (\d+) )"));
    int lines = 0;
    const QString log = QString::fromLatin1(run.err);
    // Each reply logged once, though the search's socket on the port hears it too.
    EXPECT_EQ(log.count(QLatin1String(" bytes: AG ")), log.count(QLatin1String(" bytes: G "))) << log;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        EXPECT_FALSE(line.contains(QLatin1String("set aside"))) << line;
        if (const QRegularExpressionMatch m = wire.match(line); m.hasMatch()) {
            ++lines;
            EXPECT_EQ(m.captured(2), port) << line;
        }
    }
    EXPECT_GE(lines, 6) << run.err; // per device at least G, its reply, S, U, its answer, G again
}

TEST(CliLocalPort, EveryDatagramOfAVerifiedUpdateUsesThePort)
{
    checkOneLocalPort({}, {}, 1);
}

// On a shared port the answers are told apart by their senders: devices behind one address (as the
// simulator's without own addresses) are updated one at a time there.
TEST(CliTargets, OneLocalPortCarriesParallelUpdatesOfSweptDevices)
{
    checkOneLocalPort({QStringLiteral("--own-addresses")}, {QStringLiteral("--target"), QStringLiteral("127.1.0.0/27")},
                      3);
}
