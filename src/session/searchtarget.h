// SPDX-License-Identifier: Apache-2.0
#pragma once

// Where a search sends its probe when the operator names more than the LAN broadcast: the LAN
// broadcast itself, a directed broadcast or one address (one probe each), or a range or network of
// addresses, swept by unicast, one probe to each address at a paced rate. A router forwards none of
// the broadcasts, so devices behind one are reached by sweeping their subnet; each such device is
// then sent its commands at the address it answered from.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace lv {

// Probes a second of a sweep unless the operator says otherwise. Each probe to an address of a
// subnet makes the host (or the router before a far subnet) look the address up; a lookup that gets
// no answer stays in the neighbour table for about three seconds, and a Linux table holds 1,024 by
// default. Faster, the table fills and the lookups of devices that are there fail: measured through
// a Linux router, 250 and 300 a second found every device of a far subnet, 500 lost two of thirteen
// and 1,000 lost more than half. A /24 takes one second, a /16 about four and a half minutes.
inline constexpr int kDefaultProbeRate = 250;
inline constexpr int kMaxProbeRate = 100000;
// How many addresses the targets of one search may sweep in all, unless the operator says otherwise,
// and the most the operator may allow (a /8).
inline constexpr std::uint64_t kDefaultSweepLimit = 65536;
inline constexpr std::uint64_t kMaxSweepLimit = 16777216;
// The largest targets file read, and its longest line.
inline constexpr qint64 kMaxTargetsFileBytes = 1024 * 1024;

struct SearchTarget {
    enum class Kind {
        Broadcast, // 255.255.255.255: through every card, as a search without targets
        Address,   // one address: a directed broadcast (10.20.0.255) or one host (10.20.0.17)
        Range,     // first..last, every address swept
        Network,   // every host address of a network, swept
    };
    Kind kind = Kind::Broadcast;
    std::uint32_t first = 0xFFFFFFFFu; // host byte order
    std::uint32_t last = 0xFFFFFFFFu;
    QString text; // as the operator wrote it, trimmed

    // Whether its addresses are probed one by one, paced.
    bool swept() const { return kind == Kind::Range || kind == Kind::Network; }
    // How many probes it sends.
    std::uint64_t addresses() const { return std::uint64_t(last) - first + 1; }
    // Whether `ipv4` is one of the addresses it probes.
    bool holds(std::uint32_t ipv4) const { return kind != Kind::Broadcast && ipv4 >= first && ipv4 <= last; }
    // "broadcast", "directed broadcast", "address", "range" or "network", for people and JSON.
    QString kindName() const;
};

// One SPEC: "255.255.255.255", "10.20.0.255", "10.20.0.17", "10.20.0.10-10.20.0.99" or "10.20.0.0/24".
// Nothing, and `error` says why, for anything else or a range that ends before it starts.
std::optional<SearchTarget> parseSearchTarget(const QString& spec, QString* error);

// SPECs one a line, as a targets file or the window's list holds them: '#' starts a comment, blank
// lines are skipped. `origin` names the source in messages ("targets.txt"); an error names the line.
std::optional<std::vector<SearchTarget>> parseSearchTargetLines(const QString& text, const QString& origin,
                                                                QString* error);

// Why the targets cannot be searched together: more addresses to sweep than `limit`. Nothing when they can.
std::optional<QString> sweepRefusal(const std::vector<SearchTarget>& targets, std::uint64_t limit);

// The probes the targets send in all.
std::uint64_t probeCount(const std::vector<SearchTarget>& targets);

// The targets written back, one SPEC each, as the window shows and keeps them.
QStringList targetTexts(const std::vector<SearchTarget>& targets);

} // namespace lv
